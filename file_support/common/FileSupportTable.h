// The file-type handlers of the deep scan in the order the driver creates and tries them.
#pragma once

#include <memory>
#include <vector>

#include "file_support/common/CFileSupport.h"
#include "file_support/common/ClusterPrefixFilter.h"

struct FileSupportEntry {
    // The sweep's helper threads make handlers of their own through create alone, and ask their
    // header tests, header sizes and (unless analysed at once) analyses on several threads at
    // once: those answer from the bytes, and prepare sets up only state shared by every object.
    std::unique_ptr<CFileSupport> (*create)();
    // Run right after creation, before the handler is offered to the type filter; the
    // signature-module adapter rebuilds its engine here, kept or not.
    void (*prepare)(CFileSupport& handler) = nullptr;
    // For a handler with a header test: declares the bytes a cluster must hold for the test to
    // answer true (called on the kept handler, after prepare). The sweep then offers the test
    // only such clusters; without a declaration the test sees every cluster. A handler with a
    // declaration is asked through its header test even when it has a tree signature.
    void (*headerBytes)(CFileSupport& handler, ClusterPrefixFilter& out) = nullptr;
};

const std::vector<FileSupportEntry>& fileSupportTable();

template <class H>
std::unique_ptr<CFileSupport> createFileSupport()
{
    return std::make_unique<H>();
}
