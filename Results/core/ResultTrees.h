// The three root lists (path, type and time trees) that a running scan or a scan-record import
// fills. Not safe for concurrent use: the scan controller holds its one lock while it files an
// entry, hands the lists to the result page or replaces them.
#pragma once

#include <string>
#include <vector>

#include "Results/core/NSTreeListFile.h"

using TreeRoots = std::vector<NSTreeListFilePtr>;

// The root of that name in the list (the last one where several bear it), made with the icon
// and mode and appended when there is none.
NSTreeListFile& findOrMakeRoot(std::vector<NSTreeListFilePtr>& roots, const std::string& name, int64_t mode,
                               const std::string& icon);

// The extension a deep hit is named and filed by: "." and its Extname, at most 23 bytes, never
// ending inside a UTF-8 character.
std::string DeepEntryExtension(const std::string& extname);

class ResultTrees {
public:
    std::vector<NSTreeListFilePtr> FilePathData;
    std::vector<NSTreeListFilePtr> FileTypeData;
    std::vector<NSTreeListFilePtr> FileTimeData;

    NSTreeListFile& pathRoot(const std::string& volumeName); // icon "v6-treepath_disk.png", mode 1
    NSTreeListFile& typeRoot();                              // "All", "v6-treetype_all_ico.png", mode 0
    NSTreeListFile& timeRoot();                              // "All Time", "v6-treetime_all.png", mode 2

    // A deleted-file entry into all three trees: by its record's Path as it stands, by the known
    // type of the entry's FileName and by the record's WriteTime.
    void fileDeletedEntry(const NSFileDataPtr& entry, const std::string& volumeName);
    // A deep-scan entry into the type tree only, named first "F", one more than the entries
    // already filed under the type root's children (at least 7 digits), and the extension text.
    void fileDeepEntry(const NSFileDataPtr& entry, const std::string& extension);

    void clear();
};
