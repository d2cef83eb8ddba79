// The signature records carried beside the format list, through the adapter over an index of
// their own, and the header checks of signatures past the looked-up offsets (PICT, WinSpec,
// Nikon), run directly on the input.
#include <algorithm>
#include <memory>

#include "file_support/common/filegen.h"
#include "file_support/file_other/format_list.h"
#include "SignatureFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return signaturefuzz::initialize(carried_format_list,
                                     {"video/movie.mov", "video/movie.3gp", "documents/table.xls", "documents/notes.doc",
                                      "picture.pct", "text/page.html"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    signaturefuzz::analyse(data, size);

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
