// Images as the program's disks in the shell's end-to-end tests: a record made as disk detection
// makes one, with the device name pointed at the image file, and the files a recovery wrote.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "ScanLib/VolumeProbe.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

// The record of an image read through bsdName; its kind and type from what it holds.
inline DiskItemPtr imageDiskRecord(const std::string& bsdName, const std::string& path, const std::string& volumeName,
                                   const std::string& mediaName)
{
    platform::setDevicePathOverride(bsdName, path);
    auto d = std::make_shared<DiskItem>();
    d->BsdName = bsdName;
    d->VolumeName = volumeName;
    d->MediaName = mediaName;
    d->MediaBlockSize = 512;
    d->MediaByteSize = std::filesystem::file_size(path);
    platform::FileDescriptor fd(platform::openDeviceReadOnly(bsdName));
    std::vector<uint8_t> head(kVolumeProbeBytes);
    const ssize_t n = platform::preadFull(fd.get(), head.data(), head.size(), 0);
    const VolumeProbe probe = probeVolume(head.data(), n > 0 ? static_cast<size_t>(n) : 0);
    d->VolumeKind = probe.VolumeKind;
    d->VolumeType = probe.VolumeType;
    return d;
}

// (size, crc32) of every file below a folder.
inline std::multiset<std::pair<uint64_t, uint32_t>> filesBelow(const std::string& folder)
{
    std::multiset<std::pair<uint64_t, uint32_t>> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) {
            uint64_t size = 0;
            const uint32_t crc = testsupport::crc32OfFile(e.path().string(), &size);
            out.insert({size, crc});
        }
    return out;
}

// The deleted files of an image's manifest that are whole on it: an empty file has no clusters
// to find, and fragmented, overwritten and sparse ones are not whole.
inline std::vector<testsupport::ManifestEntry> intactDeletedFiles(const std::string& image)
{
    std::vector<testsupport::ManifestEntry> out;
    for (const auto& e : testsupport::readManifest(image))
        if (e.state == "deleted" && !e.hasFlag("fragmented") && !e.hasFlag("overwritten") && !e.hasFlag("sparse") &&
            !e.hasFlag("empty"))
            out.push_back(e);
    return out;
}
