// Fake scan results for the page tests: deleted files filed into the three trees as a scan
// would, with names, folders, sizes and dates that vary.
#pragma once

#include <memory>
#include <string>

#include "Results/core/ResultTrees.h"

inline NSFileDataPtr fakeDeleted(const std::string& name, const std::string& path, uint64_t size,
                                 const std::string& time = "2019-10-01 10:00:00")
{
    auto d = std::make_shared<DeletedFile>();
    d->FileName = name;
    d->Path = path;
    d->FileSize = size;
    d->WriteTime = time;
    auto f = std::make_shared<NSFileData>();
    f->_DeletedFile = d;
    f->FileName = name;
    return f;
}

// count files over a few folders, types and days, filed into trees.
inline void fileFakeResults(ResultTrees& trees, int count, int first = 0)
{
    const char* exts[] = {".jpg", ".png", ".txt", ".mp3", ".docx", ".mov", ".pdf", ".zip"};
    const char* folders[] = {"/Users/ann/Pictures", "/Users/ann/Documents", "/Users/ann/Music", "/tmp", ""};
    for (int i = first; i < first + count; ++i) {
        std::string name = "file " + std::to_string(i) + exts[i % 8];
        std::string path = folders[i % 5];
        std::string day = "2020-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + " 12:00:00";
        auto f = fakeDeleted(name, path, 1000 + 137 * static_cast<uint64_t>(i), day);
        trees.fileDeletedEntry(f, "Disk");
    }
}
