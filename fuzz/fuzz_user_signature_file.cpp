// The parser of the user signature file: any text, no read or write past its buffers, and every
// signature fits the bytes a header check may read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "file_support/file_other/CFileOtherSupport.h"
#include "file_support/file_other/file_user_signatures.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        const std::string_view text = "# user signatures\njpg 0 0xFFD8FF\ndoc 0x200 \"PK\" 0x0304\n"
                                      "abc 10 'a', '\\n' \"x\\ty\"\r\nbad 0 0xFFF\n";
        seeds.add(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const custom_signature& s : custom_parse(std::string_view(reinterpret_cast<const char*>(data), size)))
        if (s.value.empty() || s.offset + s.value.size() > CFileOtherSupport::kReadable || s.extension.size() > 20)
            std::abort();
    return 0;
}
