// What the signature-module fuzz targets share: seeds from the committed signature samples, and
// the adapter's analysis of the input through both readers from the same engine state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "file_support/file_other/CFileOtherSupport.h"
#include "FuzzImages.h"
#include "HandlerFuzz.h"

namespace signaturefuzz {

// Builds the engine of the list and offers the named samples (testdata/signature_samples) as
// seeds.
inline int initialize(const format_list_entry* list, std::initializer_list<const char*> samples)
{
    CFileOtherSupport::Init(list);
    return fuzzimages::Seeds::offer([&](fuzzimages::Seeds& seeds) {
        for (const char* name : samples) {
            std::ifstream in(std::string(VELMOR_TESTDATA_DIR) + "/signature_samples/" + name, std::ios::binary);
            seeds.add(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    });
}

// The input as a hit at its first byte, through a window reader and an on-demand reader, which
// must agree. Each starts from the same engine state: the adapter carries the last reported file
// to the next analysis, inside which a module may refuse its own header.
inline void analyse(const uint8_t* data, size_t size)
{
    CFileOtherSupport handler;
    const int fd = fuzzsupport::medium(data, size);
    CFileOtherSupport::ForgetLastFile();
    const int64_t whole = fuzzsupport::analyseWith(handler, fd, data, size, CDiskMappingPointer::Reading::Window,
                                                   fuzzsupport::kWindow, 0);
    CFileOtherSupport::ForgetLastFile();
    if (fuzzsupport::analyseWith(handler, fd, data, size, CDiskMappingPointer::Reading::OnDemand,
                                 fuzzsupport::kWindow, 0) != whole)
        std::abort();
}

} // namespace signaturefuzz
