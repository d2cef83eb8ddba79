// A journaled HFS+ volume whose journal remembers live, deleted and expired files, with the
// recording delegates the HFS+ scan and writer tests share.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/RawDevice.h"
#include "ScanLib/ScanDelegates.h"
#include "testsupport/HFSImageBuilder.h"
#include "testsupport/TestImages.h"

namespace hfstest {

using testsupport::HFSFileSpec;
using testsupport::HFSImageBuilder;
using testsupport::HFSJournalPiece;

inline std::vector<uint8_t> content(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed * 31 + i * 13 + (i >> 8));
    return v;
}

// Everything the scan sends, in order.
class Recorder : public DeletedFileDelegate {
public:
    void scanProgress(uint64_t done, uint64_t total, const std::string& dir) override
    {
        progress.push_back(done);
        events.push_back("progress");
        EXPECT_EQ(total, 100u);
        EXPECT_EQ(dir, "正在扫描日志...");
    }
    void addDeletedFile(const DeletedFilePtr& file) override
    {
        files.push_back(file);
        events.push_back("file " + file->FileName);
    }
    void scanComplete() override { events.push_back("complete"); }
    void Abort() override { events.push_back("abort"); }

    int count(const std::string& event) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == event;
        return n;
    }
    DeletedFilePtr named(const std::string& name) const
    {
        for (const auto& f : files)
            if (f->FileName == name)
                return f;
        return nullptr;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& f : files)
            out.push_back(f->FileName);
        return out;
    }

    std::vector<uint64_t> progress;
    std::vector<DeletedFilePtr> files;
    std::vector<std::string> events;
};

class ProgressLog : public RecoverFileDataSource {
public:
    void RecoverProgress(uint64_t total, uint64_t curr, const std::string&) override { steps.emplace_back(total, curr); }
    std::vector<std::pair<uint64_t, uint64_t>> steps;
};

class StopAt : public ScanManagerDelegate {
public:
    bool stop = false;
    bool isStop() override { return stop; }
    bool isPause() override { return false; }
};

struct ExpectedFile {
    std::string name;
    std::string path;
    uint32_t id = 0;
    uint32_t date = 0;
    std::vector<uint8_t> data;
    HFSPlusForkData fork;
};

// Root with Docs, Photos and a Spotlight folder. The live journal area holds two pieces: one with
// a catalog node of report.doc (still in the catalog), lost.jpg (deleted, two extents) and the
// files the scan must leave out; one with notes.txt, a killed block and a block of the
// allocation file. The expired area holds old.png and lost.jpg again.
struct Scenario {
    explicit Scenario(testsupport::HFSImageOptions o = {}, uint64_t liveStart = 0) : b(o)
    {
        docs = b.addFolder(2, "Docs");
        photos = b.addFolder(2, "Photos");
        spotlight = b.addFolder(2, ".Spotlight-V100");
        report = file("report.doc", "/Docs", docs, content(10000, 1), 1, true, 0xB492F400 + 3600);
        lost = file("lost.jpg", "/Photos", photos, content(20000, 2), 2, false, 0xD5F1EC00);
        notes = file("notes.txt", "/", 2, content(4096, 3), 1, false, 0xC0000000);
        old = file("old.png", "/Photos", photos, content(6000, 4), 1, false, 0xD0000000);

        const HFSPlusForkData some = b.writeData(content(100, 9), 1, false);
        std::vector<HFSFileSpec> left = {fileSpec(report), fileSpec(lost)};
        left.push_back({docs, ".DS_Store", b.newID(), 0xC0000000, some});
        left.push_back({spotlight, "store.db", b.newID(), 0xC0000000, some});
        left.push_back({docs, "nodate.txt", b.newID(), 0, some});
        left.push_back({docs, "empty.txt", b.newID(), 0xC0000000, HFSPlusForkData()});

        const HFSJournalPiece first = {{b.catalogNodeOffset(1), b.leafNode(left)}};
        const HFSJournalPiece second = {{b.catalogNodeOffset(2), b.leafNode({fileSpec(notes)})},
                                        {b.catalogNodeOffset(3), std::vector<uint8_t>(8192, 0x11), true},
                                        {uint64_t(b.allocStart) * b.opt.blockSize, b.leafNode({fileSpec(old)})}};
        const HFSJournalPiece expired1 = {{b.catalogNodeOffset(4), b.leafNode({fileSpec(old), fileSpec(lost)})}};
        const HFSJournalPiece expired2 = {{b.catalogNodeOffset(5), b.leafNode({fileSpec(lost)})}};
        b.setJournal(liveStart, {first, second}, {expired1, expired2});
        b.build();
    }

    ExpectedFile file(const std::string& name, const std::string& path, uint32_t parent, std::vector<uint8_t> data,
                      unsigned fragments, bool inCatalog, uint32_t date)
    {
        ExpectedFile f;
        f.name = name;
        f.path = path;
        f.date = date;
        f.fork = b.writeData(data, fragments, inCatalog);
        f.id = inCatalog ? b.addFile(parent, name, f.fork, date) : b.newID();
        f.data = std::move(data);
        parents.emplace_back(f.id, parent);
        return f;
    }

    HFSFileSpec fileSpec(const ExpectedFile& f) const
    {
        uint32_t parent = 2;
        for (const auto& [id, p] : parents)
            if (id == f.id)
                parent = p;
        return {parent, f.name, f.id, f.date, f.fork};
    }

    // Offsets inside the journal of the live pieces (their sizes are known from the layout).
    uint64_t firstPiece() const { return b.journalStartOffset(); }
    static constexpr uint64_t kFirstPieceBytes = 4096 + 8192;

    std::string serve(testsupport::TempDir& dir, const std::string& name = "hfsscan0")
    {
        const std::string path = dir.file(name + ".img");
        EXPECT_TRUE(b.write(path));
        platform::setDevicePathOverride(name, path);
        return path;
    }

    HFSImageBuilder b;
    uint32_t docs = 0, photos = 0, spotlight = 0;
    std::vector<std::pair<uint32_t, uint32_t>> parents;
    ExpectedFile report, lost, notes, old;
};

inline DiskItemPtr hfsDisk(const std::string& bsdName, const std::string& kind = "hfs+")
{
    auto disk = std::make_shared<DiskItem>();
    disk->BsdName = bsdName;
    disk->VolumeKind = kind;
    return disk;
}

} // namespace hfstest
