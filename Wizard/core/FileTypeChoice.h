// The categories ticked on the file-type step: the All box stands for all six; single ticks
// keep the order in which they were made.
#pragma once

#include <string>
#include <vector>

class FileTypeChoice {
public:
    FileTypeChoice() { reloadData(); }
    // All boxes ticked, the six keys in their fixed order.
    void reloadData();
    void setCategory(const std::string& key, bool ticked);
    void setAll(bool ticked);

    bool isAllTicked() const { return m_all; }
    bool isTicked(const std::string& key) const;
    const std::vector<std::string>& getSelectFileType() const { return m_list; }

private:
    bool m_all = true;
    std::vector<std::string> m_ticked; // boxes ticked, by key
    std::vector<std::string> m_list;   // FileTypeArray
};
