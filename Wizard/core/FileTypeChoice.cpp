#include "Wizard/core/FileTypeChoice.h"

#include <algorithm>

#include "Wizard/core/FileCategories.h"

void FileTypeChoice::reloadData()
{
    setAll(true);
}

bool FileTypeChoice::isTicked(const std::string& key) const
{
    return std::find(m_ticked.begin(), m_ticked.end(), key) != m_ticked.end();
}

void FileTypeChoice::setAll(bool ticked)
{
    m_all = ticked;
    m_ticked = ticked ? FileCategoryNames() : std::vector<std::string>();
    m_list = m_ticked;
}

void FileTypeChoice::setCategory(const std::string& key, bool ticked)
{
    if (ticked) {
        if (!isTicked(key))
            m_ticked.push_back(key);
        if (m_ticked.size() == FileCategoryNames().size())
            m_all = true; // the All box is ticked here, never unticked
        m_list.push_back(key);
    } else {
        m_all = false;
        std::erase(m_ticked, key);
        std::erase(m_list, key);
    }
}
