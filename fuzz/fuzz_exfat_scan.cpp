// Both exFAT scans and the writer's read over a small sound volume whose FAT and folder clusters
// (the root and what follows it) are replaced by the input: whatever the entry sets, chains and
// sizes claim, the walks end and stay inside their buffers.
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "ExFATLib/tests/ExFATImageBuilder.h"
#include "ScanLib/RecoverFileExFAT.h"
#include "ScanLib/ScanExFAT.h"
#include "platform/RawDevice.h"

namespace {

class Collect : public DeletedFileDelegate {
public:
    void scanProgress(uint64_t, uint64_t, const std::string&) override {}
    void addDeletedFile(const DeletedFilePtr& file) override { files.push_back(file); }
    std::vector<DeletedFilePtr> files;
};

struct Volume {
    std::string path;
    uint64_t fatAt = 0;
    uint64_t rootAt = 0;
};

const Volume& volume()
{
    static const Volume v = [] {
        Volume v;
        char tmpl[] = "/tmp/fuzz-exfat-XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd >= 0)
            ::close(fd);
        v.path = tmpl;
        exfattest::ExFATImageBuilder b(1u << 20, 3);
        b.save(v.path);
        v.fatAt = 128 * 512;
        v.rootAt = b.clusterOffset(b.rootCluster());
        platform::setDevicePathOverride("fuzzexfat", v.path);
        return v;
    }();
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Volume& v = volume();
    const int fd = ::open(v.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // The first 512 bytes go to the FAT, the rest over the root and the clusters after it.
    const size_t fat = size < 512 ? size : 512;
    if (::pwrite(fd, data, fat, off_t(v.fatAt)) < 0 ||
        ::pwrite(fd, data + fat, size - fat, off_t(v.rootAt)) < 0) {
        ::close(fd);
        return 0;
    }
    ::close(fd);

    auto disk = std::make_shared<DiskItem>();
    disk->BsdName = "fuzzexfat";
    for (int mode = 0; mode < 2; ++mode) {
        Collect collect;
        ScanExFAT scanner;
        scanner.delegate = &collect;
        if (mode == 0)
            scanner.scan("fuzzexfat", "/", "/");
        else
            scanner.formattedScan("fuzzexfat", "/");
        RecoverFileExFAT reader;
        for (const auto& f : collect.files)
            (void)reader.getData(f, disk, 2, 65536);
    }
    // Put the sound volume back for the next input.
    exfattest::ExFATImageBuilder(1u << 20, 3).save(v.path);
    return 0;
}
