// One MFT file record on a small synthetic volume: load with fix-ups, parse every attribute
// type, then use what the scans and the writer use (names, parent, times, streams, index lookups).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "NTFSLib/FileRecord.h"
#include "NTFSLib/NTFSVolume.h"
#include "platform/RawDevice.h"
#include "testsupport/SyntheticNTFS.h"
#include "FuzzImages.h"

namespace {
CNTFSVolume& volume()
{
    static std::unique_ptr<CNTFSVolume> v = [] {
        const std::string path = "/tmp/fuzz_ntfs_file_record." + std::to_string(::getpid()) + ".img";
        { testsupport::SyntheticNTFS image(path, 32, 64); }
        platform::setDevicePathOverride("fuzzntfs", path);
        auto made = std::make_unique<CNTFSVolume>("fuzzntfs", L"/");
        ::unlink(path.c_str()); // the open descriptor keeps it readable
        return made;
    }();
    return *v;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        const std::vector<uint8_t>& image = fuzzimages::committed("ntfs_basic");
        for (const fuzzimages::Range& record : fuzzimages::ntfsRecords(image))
            seeds.add(image, record);
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CNTFSVolume& ntfs = volume();
    if (!ntfs.IsVersion3())
        __builtin_trap();
    std::vector<uint8_t> raw(ntfs.GetFileRecordSize(), 0);
    std::copy(data, data + std::min(size, raw.size()), raw.begin());
    CFileRecord record(&ntfs);
    record.SetAttrMask(size ? 0xFFFFFFFF : 0x87);
    if (!record.LoadRecordFromBuffer(20, raw.data()))
        return 0;
    record.ParseAttrs();
    (void)record.GetFileName();
    (void)record.ParentRecordNumber();
    int64_t t = 0;
    record.RecordTimes(&t);
    if (const CAttrBase* stream = record.FindDataAttribute()) {
        uint8_t buf[4096];
        uint64_t got = 0;
        const uint64_t length = stream->QueryDataLength();
        stream->ReadValue(0, buf, sizeof buf, &got);
        if (got > sizeof buf)
            __builtin_trap();
        if (length > 100)
            stream->ReadValue(length - 100, buf, sizeof buf, &got);
    }
    for (const auto& attr : record.getAttrList(ATTR_TYPE_DATA))
        (void)attr->GetAttrName();
    CIndexEntry entry;
    record.LookupIndexName(L"file.txt", entry);
    return 0;
}
