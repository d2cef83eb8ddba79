// Byte helpers beside ModuleCases.h: 2-byte numbers written at an offset, and the samples
// committed gzip'd (disk images of mostly zeros).
#pragma once

#include <zlib.h>

#include "ModuleCases.h"

namespace moduletest {

inline Bytes gzSample(const std::string& name)
{
    const std::string path = testsupport::testdataDir() + "/signature_samples/" + name;
    gzFile f = gzopen(path.c_str(), "rb");
    EXPECT_TRUE(f) << name;
    Bytes out;
    if (!f)
        return out;
    uint8_t chunk[65536];
    for (int n; (n = gzread(f, chunk, sizeof chunk)) > 0;)
        out.insert(out.end(), chunk, chunk + n);
    gzclose(f);
    return out;
}

inline void atBe16(Bytes& b, size_t offset, uint32_t v) { atNumber(b, offset, be16, v); }

} // namespace moduletest
