// The six file categories of the wizard and what a scan makes of them: an extension filter for
// every found file and, for a deep scan, the ordered list of handler type groups to run.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

// Category names as the wizard hands them over, in its order.
const std::vector<std::string>& FileCategoryNames();

// The extension list of one of the five named categories ("IMAGE" to "VIDEO"), entries with
// their dot, duplicates kept; nullptr for "OTHER" and any other name.
const std::vector<std::string>* CategoryExtensions(const std::string& category);

// Accepts or rejects found files by their extension for the chosen categories. Built on the main
// thread at a scan start, then read by the scan thread; the owner keeps the two apart.
class ScanFileTypeFilter {
public:
    // The known-extension set: every entry of the five category lists.
    void SaveScanAllFileTypeDictionary();
    // The chosen-extension set: the lists of the chosen categories, plus "OTHER" when chosen.
    void SaveScanAllFileTypeDictionary(const std::vector<std::string>& categories);
    // Both sets dropped: every extension is refused until they are built again.
    void ClearData();

    // Whether a found file with this extension (with its dot, compared exactly) is accepted.
    bool isScanFileType(const std::string& extension) const;

    bool hasKnownSet() const { return m_hasAll; }
    bool hasChosenSet() const { return m_hasChosen; }
    const std::unordered_set<std::string>& ScanAllFileTypeDictionary() const { return m_all; }
    const std::unordered_set<std::string>& ScanFileTypeDictionary() const { return m_chosen; }

private:
    std::unordered_set<std::string> m_all;
    std::unordered_set<std::string> m_chosen;
    bool m_hasAll = false;
    bool m_hasChosen = false;
};

// The handler type groups a deep scan of these categories runs, in category order, each name
// once; "FILE_TYPE_COMMON" only when the settings let the generic group run.
std::vector<std::string> getDepthScanFileType(const std::vector<std::string>& categories, bool isScanOtherType);
