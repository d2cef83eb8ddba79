// The mount table and the udev and sysfs texts that disk detection parses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DiskLib/DiskRecordRules.h"
#include "DiskLib/MountInfo.h"
#include "DiskLib/SysfsBlock.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        // No image holds a mount table: this machine's own.
        if (FILE* f = std::fopen("/proc/self/mountinfo", "r")) {
            std::vector<uint8_t> text(1 << 16);
            text.resize(std::fread(text.data(), 1, text.size(), f));
            std::fclose(f);
            seeds.add(text);
        }
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto table = parseMountInfo(text);
    for (const auto& e : table) {
        pathWithin("/media/user/USB/x", e.mountPoint);
        (void)e.readOnly();
    }
    mountHoldingPath(table, "/media/user/USB/x");
    mountOfDevice(table, 8, 17);
    decodeUdevText(text);
    safeFileName(text);
    uint64_t v = 0;
    parseSysfsUnsigned(text, v);
    unsigned a = 0, b = 0;
    parseDevNumber(text, a, b);
    parentFromDevicePath(text);
    DiskDescription d;
    d.name = "sdb1";
    d.parentName = "sdb";
    d.properties["ID_FS_LABEL_ENC"] = text;
    d.properties["ID_MODEL_ENC"] = text;
    const std::string name = mediaNameOf(d);
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        __builtin_trap();
    return 0;
}
