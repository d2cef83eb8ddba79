#include "DiskLib/HFSType.h"

#include <cstdio>
#include <unistd.h>

#include "platform/RawDevice.h"

std::string hfsKindOfHeader(const platform::ByteView& header)
{
    if (header.size() != 512)
        return {};
    if (header.equals(0, "H+", 2))
        return "hfs+";
    if (header.equals(0, "HX", 2))
        return "hfsx";
    return {};
}

std::string getHFSType(const std::string& bsdName)
{
    platform::FileDescriptor fd(platform::openDeviceReadOnly(bsdName));
    if (!fd.valid()) {
        std::printf("【日志】[getHFSType]open return %d  disk name:%s\n", -1, bsdName.c_str());
        return {};
    }
    unsigned char header[512];
    if (platform::preadFull(fd.get(), header, sizeof header, 1024) != static_cast<ssize_t>(sizeof header))
        return {};
    return hfsKindOfHeader(platform::ByteView(header, sizeof header));
}
