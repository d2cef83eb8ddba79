// The parser of the user signature file: any text, no read or write past its buffers, and every
// signature fits the bytes a header check may read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "file_support/file_other/CFileOtherSupport.h"
#include "file_support/file_other/file_user_signatures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const custom_signature& s : custom_parse(std::string_view(reinterpret_cast<const char*>(data), size)))
        if (s.value.empty() || s.offset + s.value.size() > CFileOtherSupport::kReadable || s.extension.size() > 20)
            std::abort();
    return 0;
}
