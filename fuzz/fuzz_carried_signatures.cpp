// The signature records carried beside the format list, through the adapter over an index of
// their own, and the header checks of signatures past the looked-up offsets (PICT, WinSpec,
// Nikon), run directly on the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "file_support/common/filegen.h"
#include "file_support/file_other/CFileOtherSupport.h"
#include "file_support/file_other/format_list.h"
#include "FuzzImages.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CFileOtherSupport::Init(carried_format_list);
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        for (const char* name : {"video/movie.mov", "video/movie.3gp", "documents/table.xls", "documents/notes.doc",
                                 "picture.pct", "text/page.html"}) {
            std::ifstream in(std::string(VELMOR_TESTDATA_DIR) + "/signature_samples/" + name, std::ios::binary);
            seeds.add(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both readers from the same engine state: the adapter carries the last reported file to the
    // next analysis, inside which a module may refuse its own header.
    CFileOtherSupport handler;
    const int fd = fuzzsupport::medium(data, size);
    CFileOtherSupport::ForgetLastFile();
    const int64_t whole = fuzzsupport::analyseWith(handler, fd, data, size, CDiskMappingPointer::Reading::Window,
                                                   fuzzsupport::kWindow, 0);
    CFileOtherSupport::ForgetLastFile();
    if (fuzzsupport::analyseWith(handler, fd, data, size, CDiskMappingPointer::Reading::OnDemand,
                                 fuzzsupport::kWindow, 0) != whole)
        std::abort();

    // Exactly the input's bytes, so a read past them is caught.
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    std::copy(data, data + size, copy.get());
    const platform::ByteView bytes(copy.get(), size);
    const file_recovery cleared;
    for (const format_hint* hint : {&file_hint_pct, &file_hint_spe, &file_hint_dsc}) {
        const format_stat stat{0, hint};
        for (const carve_signature& row : hint->signatures) {
            file_recovery rec;
            const header_check_input in{bytes, CFileOtherSupport::kHeaderBufferSize, cleared, &row, &stat};
            (void)header_check_signature_row(in, rec);
        }
    }
    return 0;
}
