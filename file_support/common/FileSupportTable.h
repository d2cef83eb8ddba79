// The file-type handlers of the deep scan in the order the driver creates and tries them.
#pragma once

#include <memory>
#include <vector>

#include "file_support/common/CFileSupport.h"

struct FileSupportEntry {
    std::unique_ptr<CFileSupport> (*create)();
    // Run right after creation, before the handler is offered to the type filter; the
    // signature-module adapter rebuilds its engine here, kept or not.
    void (*prepare)(CFileSupport& handler) = nullptr;
};

const std::vector<FileSupportEntry>& fileSupportTable();

template <class H>
std::unique_ptr<CFileSupport> createFileSupport()
{
    return std::make_unique<H>();
}
