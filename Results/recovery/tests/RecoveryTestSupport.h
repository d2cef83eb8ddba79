// Shared pieces of the recovery tests: entries made from plain records and a fake writer that
// writes each file's name as its bytes through the shared output.
#pragma once

#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Results/recovery/RecoveryJob.h"
#include "ScanLib/RecoveryOutput.h"

namespace recoverytest {

inline NSFileDataPtr deletedEntry(const std::string& name, const std::string& path)
{
    auto f = std::make_shared<DeletedFile>();
    f->FileName = name;
    f->Path = path;
    auto e = std::make_shared<NSFileData>();
    e->_DeletedFile = f;
    e->FileName = name;
    return e;
}

inline NSFileDataPtr deepEntry(const std::string& name)
{
    auto h = std::make_shared<DeepScanFile>();
    auto e = std::make_shared<NSFileData>();
    e->_DeepScanFile = h;
    e->FileName = name;
    return e;
}

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes "<entry name>" as the file's bytes; onWrite runs before each file and may fail it with
// an errno.
class FakeWriters : public RecoveryWriters {
public:
    std::function<int(size_t index)> onWrite;
    std::vector<std::string> names; // the output names, in order
    size_t calls = 0;

    bool writeDeleted(const DeletedFilePtr& file, const DiskItemPtr&, int folderFd, const std::string& name,
                      int& error) override
    {
        return write(file->FileName, folderFd, name, error);
    }
    bool writeDeep(const DeepScanFilePtr&, const std::string& fileName, int folderFd, const std::string& name,
                   int& error) override
    {
        return write(fileName, folderFd, name, error);
    }

private:
    bool write(const std::string& content, int folderFd, const std::string& name, int& error)
    {
        const size_t index = calls++;
        names.push_back(name);
        if (onWrite) {
            error = onWrite(index);
            if (error != 0)
                return false;
        }
        RecoveryOutput out(nullptr, content.size(), content);
        if (!out.createAt(folderFd, name)) {
            error = errno;
            return false;
        }
        return out.writePiece(content.data(), content.size());
    }
};

} // namespace recoverytest
