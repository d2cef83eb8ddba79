#include "Results/core/ResultTrees.h"

#include "App/core/StringHelpers.h"

NSTreeListFile& findOrMakeRoot(std::vector<NSTreeListFilePtr>& roots, const std::string& name, int64_t mode,
                               const std::string& icon)
{
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if ((*it)->Name() == name)
            return **it;
    auto root = NSTreeListFile::initHead(name);
    root->SetTreeMode(mode);
    root->SetIco(icon);
    roots.push_back(root);
    return *root;
}

std::string DeepEntryExtension(const std::string& extname)
{
    std::string ext = "." + extname;
    if (ext.size() > 23) {
        size_t cut = 23;
        while (cut > 1 && (static_cast<unsigned char>(ext[cut]) & 0xC0) == 0x80)
            --cut;
        ext.resize(cut);
    }
    return ext;
}

NSTreeListFile& ResultTrees::pathRoot(const std::string& volumeName)
{
    return findOrMakeRoot(FilePathData, volumeName, NSTreeListFile::PathTree, "v6-treepath_disk.png");
}

NSTreeListFile& ResultTrees::typeRoot()
{
    return findOrMakeRoot(FileTypeData, "All", NSTreeListFile::TypeTree, "v6-treetype_all_ico.png");
}

NSTreeListFile& ResultTrees::timeRoot()
{
    return findOrMakeRoot(FileTimeData, "All Time", NSTreeListFile::TimeTree, "v6-treetime_all.png");
}

void ResultTrees::fileDeletedEntry(const NSFileDataPtr& entry, const std::string& volumeName)
{
    const DeletedFile* record = entry->_DeletedFile.get();
    static const std::string none;
    pathRoot(volumeName).AddPathFile(entry, record ? record->Path : none, nullptr);
    typeRoot().AddTypeFile(entry, VerifyFileType(entry->FileName), nullptr);
    timeRoot().AddTimeFile(entry, record ? record->WriteTime : none, nullptr);
}

void ResultTrees::fileDeepEntry(const NSFileDataPtr& entry, const std::string& extension)
{
    NSTreeListFile& root = typeRoot();
    entry->FileName = CreateFileName(extension, static_cast<int64_t>(root.childFileCount()) + 1);
    root.AddTypeFile(entry, VerifyFileType(entry->FileName), nullptr);
}

void ResultTrees::clear()
{
    FilePathData.clear();
    FileTypeData.clear();
    FileTimeData.clear();
}
