/*
 * Sweeps a disk image and small synthetic media with SuperRecover and checks what is reported,
 * where, and in which order. Each medium is an ordinary file registered under a device name, which
 * the sweep then opens by that name. Hits reach a delegate as DeepScanFile records, and other
 * SuperRecover objects read those back or write them out. Delegates, volume type, cluster size,
 * handlers and window are set before scan, which returns once the sweep has ended. Device
 * overrides and hooks outlive a single test, so the fixtures clear them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "file_support/common/FileSupportTable.h"
#include "file_support/common/SuperRecover.h"
#include "platform/InterfaceHooks.h"
#include "platform/RawDevice.h"
#include "testsupport/HFSImageBuilder.h"
#include "testsupport/TestImages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both flags are atomic because a test sets them from its own thread, or from a callback, while
// the sweep polls them.
struct Flags : ScanManagerDelegate {
    std::atomic<bool> stop{false};
    std::atomic<bool> pause{false};
    bool isStop() override { return stop; }
    bool isPause() override { return pause; }
};

// Collects what a sweep sends. The lock guards the two vectors, while the counters are atomic so
// that a test can poll them from another thread during the sweep.
struct Recorder : SuperRecoverDelegate {
    std::mutex lock;
    std::vector<DeepScanFilePtr> files;
    std::vector<std::pair<uint64_t, uint64_t>> progress; // done, total
    std::atomic<int> refreshes{0}, completes{0}, errors{0};
    // Counts progress, file and refresh messages but not completion or errors, so a test can
    // require zero messages and still expect one completion.
    std::atomic<size_t> messages{0};
    std::function<void(Recorder&)> onFile, onRefresh;

    void deepScanBytes(uint64_t done, uint64_t total, uint64_t) override
    {
        std::lock_guard<std::mutex> g(lock);
        progress.emplace_back(done, total);
        ++messages;
    }
    void deepScanFile(const DeepScanFilePtr& file) override
    {
        {
            std::lock_guard<std::mutex> g(lock);
            files.push_back(file);
            ++messages;
        }
        // Called after the lock is released: std::mutex is not recursive, so a callback that
        // called hits() under the lock would deadlock.
        if (onFile)
            onFile(*this);
    }
    void deepScanRefresh() override
    {
        ++refreshes;
        ++messages;
        if (onRefresh)
            onRefresh(*this);
    }
    void deepScanDiskComplete() override { ++completes; }
    void deepError() override { ++errors; }
    // start offset -> (size, extension)
    std::map<uint64_t, std::pair<uint64_t, std::string>> hits()
    {
        std::lock_guard<std::mutex> g(lock);
        std::map<uint64_t, std::pair<uint64_t, std::string>> m;
        // The key is the absolute offset, so two hits at one place would fold into one entry.
        // Tests that must notice duplicates compare files.size() as well.
        for (auto& f : files)
            m[f->Base + f->Offset] = {f->FileSize, f->Extname};
        return m;
    }
};

struct Expected {
    uint64_t offset, size;
    std::string ext;
    uint32_t crc;
    std::vector<std::string> flags;
};

// A manifest name carries the picture's offset and extension: "8192.png" would mean a PNG that
// starts at byte 8192. The split is at the first dot, and std::stoull throws if the part before it
// is not a number.
std::vector<Expected> manifest()
{
    std::vector<Expected> out;
    for (const auto& e : testsupport::readManifest("deepscan")) {
        const std::string name = e.name();
        const auto dot = name.find('.');
        out.push_back({std::stoull(name.substr(0, dot)), e.size, name.substr(dot + 1), e.crc32, e.flags});
    }
    return out;
}

// Reads the image directly, without SuperRecover, so that the expected bytes do not come from the
// code under test. A short read fails the expectation.
Bytes fileBytes(const std::string& path, uint64_t at, uint64_t len)
{
    Bytes b(static_cast<size_t>(len));
    platform::FileDescriptor fd(platform::openPathReadOnly(path));
    EXPECT_EQ(platform::preadFull(fd.get(), b.data(), b.size(), static_cast<int64_t>(at)), static_cast<ssize_t>(len));
    return b;
}

// Runs one sweep of a device name with every picture handler.
void sweep(Recorder& rec, Flags* flags, const std::string& name, int64_t window, uint64_t volumeType = 0,
           int64_t start = 0, int64_t end = 0, const std::vector<std::string>* types = nullptr)
{
    // The defaults sweep the whole medium: start and end of 0 set no limits, and null types keep
    // the full handler table. The call blocks until the sweep is over, so a test that wants to act
    // during it runs this on a thread of its own.
    SuperRecover s;
    s.setDelegate(&rec);
    s.setScanManagerDelegate(flags);
    s.setVolumeType(volumeType);
    s.setClusterSize(512);
    s.initFileSupport(types);
    s.setBlock(512);
    s.setMaxWindowSize(window);
    s.scan(name, start, end, 0);
}

// The parameter is the largest window size. The TEST_F cases share this fixture without having a
// parameter, so they must not call GetParam().
class DeepScanImage : public ::testing::TestWithParam<int64_t> {
protected:
    void SetUp() override
    {
        m_path = testsupport::unpackImage("deepscan");
        ASSERT_FALSE(m_path.empty());
        platform::setDevicePathOverride("deepscanimg", m_path);
        m_expected = manifest();
        // A floor on the manifest's size: with an empty or truncated list, the comparisons against
        // it would prove little.
        ASSERT_GE(m_expected.size(), 40u);
    }
    void TearDown() override { platform::clearDevicePathOverrides(); }

    std::string m_path;
    std::vector<Expected> m_expected;
};

TEST_P(DeepScanImage, FindsExactlyTheManifestsPictures)
{
    Recorder rec;
    sweep(rec, nullptr, "deepscanimg", GetParam());
    EXPECT_EQ(rec.completes, 1);
    EXPECT_EQ(rec.errors, 0);
    // Compared in both directions: each manifest entry must be hit with the right size and
    // extension, and no hit may lie outside the manifest.
    std::map<uint64_t, std::pair<uint64_t, std::string>> want;
    for (const auto& e : m_expected)
        want[e.offset] = {e.size, e.ext};
    const auto got = rec.hits();
    for (const auto& [at, v] : want) {
        auto it = got.find(at);
        if (it == got.end()) {
            ADD_FAILURE() << "missed " << at << "." << v.second;
            continue;
        }
        EXPECT_EQ(it->second, v) << "at " << at;
    }
    for (const auto& [at, v] : got)
        EXPECT_TRUE(want.count(at)) << "unexpected hit at " << at << " size " << v.first << " " << v.second;
    for (const auto& f : rec.files) {
        // The sweep was given the bare name; the records carry it with "/dev/" in front, the form
        // that reading back expects.
        EXPECT_EQ(f->VolumeName, "/dev/deepscanimg");
        EXPECT_EQ(f->ReadBlockSize, 512u);
        EXPECT_FALSE(f->isAPFS);
    }
    // One refresh per window.
    struct stat st {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    const int64_t window = SuperRecover::windowSizeFor(512, GetParam());
    // Rounded up, since a partial last window sends a refresh too. An image of 2,500,000 bytes in
    // windows of 1,048,576 gives (2,500,000 + 1,048,575) / 1,048,576 = 3.
    EXPECT_EQ(rec.refreshes, (st.st_size + window - 1) / window);
}

// The small window puts many window borders into the image; the large one is the biggest the sweep
// allows.
INSTANTIATE_TEST_SUITE_P(Windows, DeepScanImage, ::testing::Values(int64_t(1) << 20, SuperRecover::kMaxWindowSize));

TEST_F(DeepScanImage, ReadBacksAreByteIdentical)
{
    Recorder rec;
    sweep(rec, nullptr, "deepscanimg", 1 << 20);
    // Sizes are compared here because the loop below visits just the reported files, and a missing
    // or doubled hit would otherwise pass.
    ASSERT_EQ(rec.files.size(), m_expected.size());
    testsupport::TempDir out;
    int n = 0;
    for (const auto& f : rec.files) {
        const uint64_t at = f->Base + f->Offset;
        const Bytes want = fileBytes(m_path, at, f->FileSize);
        // A fresh object with no setup does the reading, which shows that the record alone holds
        // what is needed to find the bytes again.
        SuperRecover reader;
        const FileBytes data = reader.getFileData(*f);
        ASSERT_TRUE(data.has_value()) << at;
        EXPECT_TRUE(*data == want) << at;
        // The running number keeps the output names apart; RecoveryFile refuses a path that
        // already exists.
        const std::string path = out.file("F" + std::to_string(n++) + "." + f->Extname);
        SuperRecover writer;
        ASSERT_TRUE(writer.RecoveryFile(*f, "x", path)) << at;
        uint64_t size = 0;
        EXPECT_EQ(testsupport::crc32OfFile(path, &size), testsupport::crc32Of(want.data(), want.size())) << at;
        EXPECT_EQ(size, f->FileSize);
    }
    // Ties the image to the manifest's checksums. Without this the loop above would show only that
    // the read-backs agree with the image, whatever it contains.
    for (const auto& e : m_expected) {
        const Bytes b = fileBytes(m_path, e.offset, e.size);
        EXPECT_EQ(testsupport::crc32Of(b.data(), b.size()), e.crc) << e.offset;
    }
}

TEST_F(DeepScanImage, StopEndsTheSweepAndStillCompletes)
{
    Flags flags;
    Recorder rec;
    rec.onFile = [&](Recorder& r) {
        // The flag is raised from inside the fifth file's message, so the sweep has to look at it
        // before it sends a sixth.
        if (r.files.size() == 5)
            flags.stop = true;
    };
    sweep(rec, &flags, "deepscanimg", 1 << 20);
    EXPECT_EQ(rec.files.size(), 5u);
    EXPECT_EQ(rec.completes, 1);
    // The stop comes within the first window, and that window still sends its refresh before the
    // completion.
    EXPECT_EQ(rec.refreshes, 1);
}

TEST_F(DeepScanImage, PauseHoldsTheSweepUntilResumed)
{
    Flags flags;
    Recorder rec;
    rec.onRefresh = [&](Recorder& r) {
        // Pausing from the first refresh holds the sweep between two windows, with files still to
        // come in the later ones.
        if (r.refreshes == 1)
            flags.pause = true;
    };
    // Up to the join, checks use EXPECT and not ASSERT: an early return would destroy a joinable
    // std::thread, and that terminates the program.
    std::thread scan([&] { sweep(rec, &flags, "deepscanimg", 1 << 20); });
    while (rec.refreshes < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Gives the scan thread time to reach its pause test, so that a message already under way
    // arrives before the count is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const size_t held = rec.messages;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(rec.messages, held); // nothing moves while paused
    EXPECT_EQ(rec.completes, 0);
    flags.pause = false;
    scan.join();
    EXPECT_EQ(rec.completes, 1);
    // The sweep goes on where it was held: nothing is lost, and nothing is reported a second time.
    EXPECT_EQ(rec.files.size(), m_expected.size());
}

TEST_F(DeepScanImage, StopDuringAPauseEndsTheWait)
{
    Flags flags;
    // Set before the thread starts, so the sweep is held before it can report a file.
    flags.pause = true;
    Recorder rec;
    std::thread scan([&] { sweep(rec, &flags, "deepscanimg", 1 << 20); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The pause flag stays set, so join returns only if the waiting loop looks at the stop flag as
    // well.
    flags.stop = true;
    scan.join();
    EXPECT_EQ(rec.completes, 1);
    EXPECT_TRUE(rec.files.empty());
}

TEST_F(DeepScanImage, ARangeFindsOnlyItsPictures)
{
    Recorder rec;
    // The range runs from 1 MiB to 1.5 MiB, since 3 << 19 is 1,572,864. Both ends count as inside:
    // a picture that starts exactly at the end offset is expected too.
    const int64_t from = 1 << 20, to = 3 << 19;
    sweep(rec, nullptr, "deepscanimg", 1 << 20, 0, from, to);
    size_t inside = 0;
    for (const auto& e : m_expected)
        inside += e.offset >= uint64_t(from) && e.offset <= uint64_t(to);
    ASSERT_GT(inside, 0u);
    EXPECT_EQ(rec.files.size(), inside);
    for (const auto& f : rec.files) {
        EXPECT_GE(f->Base + f->Offset, uint64_t(from));
        EXPECT_LE(f->Base + f->Offset, uint64_t(to));
    }
    ASSERT_FALSE(rec.progress.empty());
    // Progress is measured from the start of the range, not of the medium: it begins at 0 and its
    // total is the range's 524,288 bytes.
    EXPECT_EQ(rec.progress.front().first, 0u);
    EXPECT_EQ(rec.progress.front().second, uint64_t(to - from));
}

// Small synthetic media.
class SyntheticMedium : public ::testing::Test {
protected:
    // Tests register hooks that live on their own stack, so the pointer must not stay behind for
    // the next test.
    void TearDown() override
    {
        platform::clearDevicePathOverrides();
        platform::setHooks(nullptr);
    }
    // Writes pieces at their offsets into a medium of the given size, named name.
    void medium(const std::string& name, uint64_t size, const std::vector<std::pair<uint64_t, Bytes>>& pieces)
    {
        // The name serves both as the file in the temporary folder and as the device name to
        // sweep. ASSERT leaves just this helper when it fails, not the calling test.
        const std::string path = m_dir.file(name);
        platform::FileDescriptor w(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
        ASSERT_TRUE(w.valid());
        // Growing the file this way fills it with zeros without writing them, so an 81 MiB medium
        // costs little and the gaps between pieces hold no signature.
        ASSERT_EQ(::ftruncate(w.get(), static_cast<off_t>(size)), 0);
        for (const auto& [at, b] : pieces)
            ASSERT_TRUE(platform::pwriteFull(w.get(), b.data(), b.size(), static_cast<int64_t>(at)));
        platform::setDevicePathOverride(name, path);
    }
    // Builds "BM" and four little-endian 32-bit fields, the declared size first: 512 becomes 00 02
    // 00 00. The bytes stop at 4096 even when more is declared, so bmp(100000) promises far more
    // than it holds.
    static Bytes bmp(uint32_t fileSize)
    {
        Bytes b = {'B', 'M'};
        for (uint32_t v : {fileSize, 0u, 54u, 40u})
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        b.resize(std::min<uint32_t>(fileSize, 4096), 0x11);
        return b;
    }
    // Builds a PNG of 2057 bytes: 8 of signature, then chunks of 25, 2012 and 12, each with 12
    // bytes around its data. The four checksum bytes are 0x99 whatever the data, so a finder that
    // verified checksums would miss these files.
    static Bytes png()
    {
        Bytes b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
        auto chunk = [&](const char* type, uint32_t len) {
            // PNG lengths are big-endian, highest byte first: 2000 becomes 00 00 07 D0.
            for (int i = 3; i >= 0; --i)
                b.push_back(static_cast<uint8_t>(len >> (8 * i)));
            b.insert(b.end(), type, type + 4);
            b.insert(b.end(), len, 0x42);
            b.insert(b.end(), 4, 0x99);
        };
        chunk("IHDR", 13);
        chunk("IDAT", 2000);
        chunk("IEND", 0);
        return b;
    }
    testsupport::TempDir m_dir;
};

TEST_F(SyntheticMedium, DeviceThatCannotBeOpenedSendsOnlyDeepError)
{
    Recorder rec;
    sweep(rec, nullptr, "no-such-device-here", 1 << 20);
    EXPECT_EQ(rec.errors, 1);
    // An error takes the place of the completion; a listener that waits for the completion alone
    // would wait forever.
    EXPECT_EQ(rec.completes, 0);
    EXPECT_EQ(rec.messages, 0u);
}

TEST_F(SyntheticMedium, EmptyMediumCompletes)
{
    // A medium of no bytes has no window, so neither progress nor a refresh is sent, yet the sweep
    // completes normally.
    medium("empty", 0, {});
    Recorder rec;
    sweep(rec, nullptr, "empty", 1 << 20);
    EXPECT_EQ(rec.completes, 1);
    EXPECT_EQ(rec.errors, 0);
    EXPECT_EQ(rec.messages, 0u);
}

TEST_F(SyntheticMedium, TypeNamesChooseTheHandlers)
{
    // The kept names come out in the order of the handler table, not of the request: FILE_TYPE_CAB
    // is asked for last and listed first. Names must match exactly, case included, and unknown
    // ones are dropped without an error.
    struct {
        std::vector<std::string> types;
        std::vector<std::string> kept;
    } cases[] = {
        {{"FILE_TYPE_JPG"}, {"FILE_TYPE_JPG"}},
        {{"FILE_TYPE_GIF", "FILE_TYPE_PNG"}, {"FILE_TYPE_PNG", "FILE_TYPE_GIF"}},
        {{"FILE_TYPE_OFFICE", "FILE_TYPE_ZIP", "FILE_TYPE_SQLite", "FILE_TYPE_CAB"},
         {"FILE_TYPE_CAB", "FILE_TYPE_ZIP", "FILE_TYPE_SQLite", "FILE_TYPE_OFFICE"}},
        {{"FILE_TYPE_TEXT", "file_type_jpg", "FILE_TYPE_JP"}, {}},
    };
    for (auto& c : cases) {
        SuperRecover s;
        s.initFileSupport(&c.types);
        EXPECT_EQ(s.getSupportFileExtension(), c.kept);
    }
    SuperRecover all;
    // Null selects the full table, unlike a list without a known name, which leaves no handler at
    // all.
    all.initFileSupport(nullptr);
    EXPECT_EQ(all.getSupportFileExtension(),
              (std::vector<std::string>{"FILE_TYPE_CAB",  "FILE_TYPE_PNG",     "FILE_TYPE_ISO",  "FILE_TYPE_JPG",
                                        "FILE_TYPE_AMR",  "FILE_TYPE_CAD",     "FILE_TYPE_RAR",  "FILE_TYPE_ZIP",
                                        "FILE_TYPE_BMP",  "FILE_TYPE_GZIP",    "FILE_TYPE_7Z",   "FILE_TYPE_MP3",
                                        "FILE_TYPE_MOV",  "FILE_TYPE_PSD",     "FILE_TYPE_GIF",  "FILE_TYPE_SWF6",
                                        "FILE_TYPE_CAMERA", "FILE_TYPE_ICON",  "FILE_TYPE_SQLite", "FILE_TYPE_RIFF",
                                        "FILE_TYPE_OGG",  "FILE_TYPE_OUTLOOK", "FILE_TYPE_PDF",  "FILE_TYPE_PE",
                                        "FILE_TYPE_OFFICE", "FILE_TYPE_COMMON"}));
    // Only the JPEG signature in the tree, at index 0.
    SuperRecover jpg;
    std::vector<std::string> only = {"FILE_TYPE_JPG"};
    jpg.initFileSupport(&only);
    // The kept handlers are numbered from 0, so the lone JPEG handler answers 0. "BM" gives -1, no
    // match, because the bitmap handler was not kept.
    Bytes data(256, 0);
    data[0] = 0xFF, data[1] = 0xD8, data[2] = 0xFF;
    EXPECT_EQ(jpg.signTree().FindSignature(platform::ByteView(data.data(), data.size())), 0);
    data[0] = 'B', data[1] = 'M';
    EXPECT_EQ(jpg.signTree().FindSignature(platform::ByteView(data.data(), data.size())), -1);
}

TEST_F(SyntheticMedium, OnlyTheKeptTypesAreFound)
{
    // Both files are whole and start on a cluster, so the bitmap goes unreported solely because
    // its handler is not in the list.
    medium("mixed", 64 * 1024, {{4096, bmp(2000)}, {16384, png()}});
    Recorder rec;
    std::vector<std::string> types = {"FILE_TYPE_PNG"};
    sweep(rec, nullptr, "mixed", 1 << 20, 0, 0, 0, &types);
    ASSERT_EQ(rec.files.size(), 1u);
    EXPECT_EQ(rec.files[0]->Extname, "png");
}

TEST_F(SyntheticMedium, WindowSizes)
{
    // The size is rounded down to whole clusters: 65,536,000 / 3000 is 21,845 and a rest, and
    // 21,845 * 3000 = 65,535,000. Sizes 512 and 4096 divide it evenly. A cluster size of 0 skips
    // the rounding, and the second argument lowers the limit.
    EXPECT_EQ(SuperRecover::windowSizeFor(512), 65536000);
    EXPECT_EQ(SuperRecover::windowSizeFor(4096), 65536000);
    EXPECT_EQ(SuperRecover::windowSizeFor(3000), 65535000);
    EXPECT_EQ(SuperRecover::windowSizeFor(0), 65536000);
    EXPECT_EQ(SuperRecover::windowSizeFor(512, 1 << 20), 1 << 20);
}

TEST_F(SyntheticMedium, ProgressEveryFortyClusters)
{
    medium("plain", 200 * 1024, {});
    Recorder rec;
    sweep(rec, nullptr, "plain", 1 << 20);
    ASSERT_GE(rec.progress.size(), 2u);
    // Forty clusters of 512 bytes are 20,480 bytes. The 204,800 bytes of this medium give ten
    // messages, at 0, 20,480 and so on up to 184,320; the end itself sends none.
    EXPECT_EQ(rec.progress[0], std::make_pair(uint64_t(0), uint64_t(200 * 1024)));
    EXPECT_EQ(rec.progress[1].first, 20480u);
    EXPECT_EQ(rec.progress.size(), (200u * 1024 + 20479) / 20480);
}

TEST_F(SyntheticMedium, SizeWindowAndEndOfMedium)
{
    // A bitmap is sized by its header: 511 is too small, 512 is reported; one whose header runs
    // past the end of the medium is cut there.
    medium("sizes", 64 * 1024, {{4096, bmp(511)}, {8192, bmp(512)}, {60 * 1024, bmp(100000)}});
    Recorder rec;
    sweep(rec, nullptr, "sizes", 1 << 20);
    const auto hits = rec.hits();
    EXPECT_EQ(hits.count(4096), 0u);
    ASSERT_EQ(hits.count(8192), 1u);
    EXPECT_EQ(hits.at(8192).first, 512u);
    ASSERT_EQ(hits.count(60 * 1024), 1u);
    // The medium ends at 65,536 and the bitmap starts at 61,440, so 4096 of its declared 100,000
    // bytes are left.
    EXPECT_EQ(hits.at(60 * 1024).first, 4096u);
    EXPECT_EQ(hits.size(), 2u);
}

TEST_F(SyntheticMedium, SignatureAcrossTheWindowsEnd)
{
    // The sweep starts 508 bytes into the medium, so one cluster begins 4 bytes before the end of
    // the first 1 MiB window: its signature continues in the next window.
    const uint64_t at = (1 << 20) - 4;
    medium("seam", 3 << 20, {{at, png()}});
    Recorder rec;
    // From 508 the clusters reach the PNG exactly: 1,048,572 - 508 = 1,048,064, which is 2047 *
    // 512. Its eight signature bytes lie four on each side of the 1 MiB mark. The end of 0 still
    // means the end of the medium, although the start is not 0.
    sweep(rec, nullptr, "seam", 1 << 20, 0, 508);
    const auto hits = rec.hits();
    ASSERT_EQ(hits.count(at), 1u);
    EXPECT_EQ(hits.at(at).first, png().size());
    EXPECT_EQ(rec.files[0]->Base + rec.files[0]->Offset, at);
}

TEST_F(SyntheticMedium, AnalysesThatMoveAwayLeaveTheWindowAsItWas)
{
    // A PNG whose chunk walk leaves the first half of the 1 MiB window; the bitmaps after it, in
    // the same window and the next, must still be analysed on the right bytes.
    Bytes big = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Appends a chunk's length and type to big, whichever bytes big holds at that moment; the
    // swaps further down rely on this.
    auto head = [&](uint32_t len, const char* type) {
        for (int i = 3; i >= 0; --i)
            big.push_back(static_cast<uint8_t>(len >> (8 * i)));
        big.insert(big.end(), type, type + 4);
    };
    head(13, "IHDR");
    // The 13 data bytes and the 4 checksum bytes of the IHDR chunk.
    big.insert(big.end(), 17, 0x42);
    head(600000, "IDAT"); // its data is not looked at: other files may lie inside it
    // The signature, IHDR and the IDAT head take 41 bytes, so the IEND chunk starts at 41 +
    // 600,000 + 4 = 600,045, in the second half of the first window.
    const uint64_t iend = big.size() + 600000 + 4;
    Bytes end;
    // The empty vector changes places with the PNG's beginning, so that head builds the closing
    // chunk apart from it; the second swap puts both back. The 600,000 data bytes are thus never
    // held in memory.
    std::swap(big, end);
    head(0, "IEND");
    big.insert(big.end(), 4, 0x99);
    std::swap(big, end);
    medium("moving", 3 << 20,
           {{0, big}, {200 * 1024, bmp(3000)}, {iend, end}, {700 * 1024, bmp(5000)}, {(1 << 20) + 8192, png()}});
    Recorder rec;
    // The bitmap at 204,800 lies inside the PNG's data and the one at 716,800 behind its end at
    // 600,057. An analysis that left the reader somewhere else would spoil one or both.
    sweep(rec, nullptr, "moving", 1 << 20);
    const auto hits = rec.hits();
    const std::map<uint64_t, std::pair<uint64_t, std::string>> want = {
        {0, {iend + 12, "png"}},
        {200 * 1024, {3000, "bmp"}},
        {700 * 1024, {5000, "bmp"}},
        {(1 << 20) + 8192, {png().size(), "png"}},
    };
    EXPECT_EQ(hits, want);
}

TEST_F(SyntheticMedium, HfsVolumeIsSearchedInItsBlocks)
{
    testsupport::HFSImageBuilder volume;
    volume.build();
    const uint64_t block = uint64_t(volume.dataNext) * 4096;
    // Pieces are written in list order, so the pictures go on top of the volume's image. The
    // second starts 512 bytes into a 4096-byte block: a sweep in 512-byte steps would find it, one
    // in the volume's blocks must not.
    medium("hfsvol", volume.image.size(), {{0, volume.image}, {block, png()}, {block + 4096 + 512, png()}});
    Recorder rec;
    SuperRecover s;
    s.setDelegate(&rec);
    s.setVolumeType(6);
    s.setClusterSize(512);
    s.initFileSupport(nullptr);
    s.setBlock(512);
    s.setMaxWindowSize(1 << 20);
    s.scan("hfsvol", 0, 0, 0);
    // The cluster size of 512 set above gives way to the block size of the HFS+ volume.
    EXPECT_EQ(s.clusterSize(), 4096u);
    const auto hits = rec.hits();
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits.count(block), 1u);
    // Without an HFS+ header the volume is swept in 512-byte steps.
    medium("rawhfs", 256 * 1024, {{8192, png()}, {8192 + 4096 + 512, png()}});
    Recorder raw;
    sweep(raw, nullptr, "rawhfs", 1 << 20, 5);
    // The second picture is at 12,800, which is 25 * 512 but no multiple of 4096, so finding both
    // shows the smaller step.
    EXPECT_EQ(raw.files.size(), 2u);
}

TEST_F(SyntheticMedium, ApfsOpensTheWholeDiskOfTheRecords)
{
    // The offset 4608 is a multiple of the 512-byte cluster but not of the 4096-byte block set
    // below. Reading the file back therefore starts in the middle of a block.
    medium("wholedisk", 128 * 1024, {{4608, png()}});
    Recorder rec;
    SuperRecover s;
    s.setDelegate(&rec);
    s.setVolumeType(8);
    s.setClusterSize(512);
    s.initFileSupport(nullptr);
    s.setBlock(4096);
    s.setWholeDiskName("wholedisk");
    // No medium is registered under this name, so the sweep can succeed only by opening the whole
    // disk named above.
    s.scan("wholedisk12s1", 0, 0, 0);
    EXPECT_EQ(rec.errors, 0);
    ASSERT_EQ(rec.files.size(), 1u);
    const DeepScanFile& f = *rec.files[0];
    EXPECT_TRUE(f.isAPFS);
    // The record names the disk that was really read, so its offsets count from the start of that
    // disk.
    EXPECT_EQ(f.VolumeName, "/dev/wholedisk");
    EXPECT_EQ(f.ReadBlockSize, 4096u);
    SuperRecover reader;
    const FileBytes data = reader.getFileData(f);
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(*data == png());
}

// Keeps just the current position of each progress call; the total and the name are ignored.
struct Progress : RecoverFileDataSource {
    std::vector<uint64_t> curr;
    void RecoverProgress(uint64_t total, uint64_t c, const std::string&) override { curr.push_back(c); }
};

TEST_F(SyntheticMedium, RecoveryWritesInPiecesAndNeverReplacesAFile)
{
    const uint64_t mib = 1 << 20;
    // The file to recover covers bytes 512 to 80 MiB + 512. The marks fill its first 4096 and last
    // 512 bytes, so a shifted start or a missing tail changes the checksum.
    medium("big", 81 * mib, {{512, Bytes(4096, 0x5A)}, {80 * mib, Bytes(512, 0x7E)}});
    DeepScanFile f;
    f.Base = 0;
    f.Offset = 512;
    f.FileSize = 80 * mib;
    f.ReadBlockSize = 512;
    f.Extname = "bin";
    f.VolumeName = "/dev/big";
    Progress progress;
    SuperRecover s;
    s.setRecoverFileDataSource(&progress);
    const std::string out = m_dir.file("out.bin");
    ASSERT_TRUE(s.RecoveryFile(f, "F0000001.bin", out));
    // The copy moves 32 MiB at a time, with one call at the start and one after each piece. The
    // last piece is the remaining 16 MiB.
    EXPECT_EQ(progress.curr, (std::vector<uint64_t>{0, 32 * mib, 64 * mib, 80 * mib}));
    uint64_t size = 0;
    const Bytes want = fileBytes(m_dir.file("big"), 512, 80 * mib);
    EXPECT_EQ(testsupport::crc32OfFile(out, &size), testsupport::crc32Of(want.data(), want.size()));
    EXPECT_EQ(size, 80 * mib);

    // An existing output is left as it is.
    const std::string existing = m_dir.file("existing");
    { std::ofstream(existing) << "keep"; }
    // The record stays valid and is merely shorter, so the refusal below is due to the existing
    // output. Its four bytes "keep" must still be there.
    f.FileSize = 4096;
    SuperRecover again;
    EXPECT_FALSE(again.RecoveryFile(f, "F0000001.bin", existing));
    uint64_t keptSize = 0;
    testsupport::crc32OfFile(existing, &keptSize);
    EXPECT_EQ(keptSize, 4u);
}

TEST_F(SyntheticMedium, HitsOffTheMediumAreRefusedWithTheAlert)
{
    platform::RecordingHooks hooks;
    platform::setHooks(&hooks);
    medium("small", 64 * 1024, {});
    // The first hit ends at 61,440 + 8192 = 69,632, past the medium's 65,536 bytes. In the second,
    // base plus offset wraps round to 89, which would look like a good position unless the
    // overflow is noticed. The last two names are turned down before any device is opened.
    struct {
        uint64_t base, offset, size;
        const char* volume;
    } cases[] = {
        {0, 60 * 1024, 8192, "/dev/small"},          // runs past the end
        {UINT64_MAX - 10, 100, 10, "/dev/small"},    // the start overflows
        {0, 0, 512, "/dev/../small"},                // not a plain device name
        {0, 0, 512, "small"},
    };
    for (auto& c : cases) {
        DeepScanFile f;
        f.Base = c.base;
        f.Offset = c.offset;
        f.FileSize = c.size;
        f.VolumeName = c.volume;
        f.Extname = "jpg";
        SuperRecover s;
        EXPECT_FALSE(s.getFileData(f).has_value()) << c.offset;
        EXPECT_FALSE(s.RecoveryFile(f, "x", m_dir.file("never")));
        // A refused recovery must not leave an empty or partial output behind.
        EXPECT_EQ(::access(m_dir.file("never").c_str(), F_OK), -1);
    }
    const auto alerts = hooks.alerts();
    // The two opened cases make four calls between them, a read and a recovery each, but the user
    // is to see two alerts and not four.
    ASSERT_EQ(alerts.size(), 2u); // the two that could be opened
    EXPECT_EQ(alerts[0].informative, "WrongDisk");
    EXPECT_EQ(alerts[0].message, "");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
}

// Takes the place of the picture decoder: it notes the requested edge length and returns the first
// 8 bytes it was given, so a test can tell which data arrived.
struct DecodingHooks : platform::RecordingHooks {
    std::atomic<int> lastEdge{-1};
    bool decodePicture(const uint8_t* data, size_t size, int maxEdge, platform::EncodedPicture& out) override
    {
        lastEdge = maxEdge;
        out.png.assign(data, data + std::min<size_t>(size, 8));
        return true;
    }
};

TEST_F(SyntheticMedium, PreviewsAndThumbnailsOfPictures)
{
    DecodingHooks hooks;
    platform::setHooks(&hooks);
    medium("pics", 64 * 1024, {{4096, png()}});
    DeepScanFile f;
    f.Offset = 4096;
    f.FileSize = png().size();
    f.Extname = "png";
    f.VolumeName = "/dev/pics";
    SuperRecover s;
    PreviewBytes thumb = s.getPreviewThumbnail(f);
    ASSERT_TRUE(thumb);
    // A thumbnail asks for a longest edge of 92. The full preview further down passes 0 instead.
    EXPECT_EQ(hooks.lastEdge, 92);
    const Bytes p = png();
    // The eight bytes are the PNG signature, which shows that decoding began at the hit's first
    // byte.
    EXPECT_TRUE(*thumb == Bytes(p.begin(), p.begin() + 8));
    ASSERT_TRUE(s.getPreview(f));
    EXPECT_EQ(hooks.lastEdge, 0);
    // The data is unchanged and the hooks would accept it, so the missing preview follows from the
    // extension alone.
    f.Extname = "bin";
    EXPECT_FALSE(s.getPreview(f));
}

// Every message of a sweep in the order sent, to compare sweeps made in different ways.
struct Transcript : SuperRecoverDelegate {
    // Not guarded by a lock, unlike the Recorder's lists: the messages must come one at a time,
    // and tests read the lines from the callback or after the sweep.
    std::vector<std::string> lines;
    std::function<void(Transcript&)> onProgress;
    void deepScanBytes(uint64_t done, uint64_t total, uint64_t waiting) override
    {
        lines.push_back("bytes " + std::to_string(done) + "/" + std::to_string(total) + " " + std::to_string(waiting));
        // Called after the line was added, so a callback that counts lines includes the current
        // message.
        if (onProgress)
            onProgress(*this);
    }
    void deepScanFile(const DeepScanFilePtr& f) override
    {
        lines.push_back("file " + std::to_string(f->Base) + "+" + std::to_string(f->Offset) + " " +
                        std::to_string(f->FileSize) + " " + f->Extname);
    }
    void deepScanRefresh() override { lines.push_back("refresh"); }
    void deepScanDiskComplete() override { lines.push_back("complete"); }
    void deepError() override { lines.push_back("error"); }
    size_t count(const std::string& prefix) const
    {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // "begins with" test.
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

// One way of running a sweep: how many threads, how many bytes a thread takes at a time, and the
// window size.
struct SweepWay {
    unsigned threads;
    int64_t piece, window;
};

// Runs a sweep and returns its messages as text, so two runs can be compared with ==. A null table
// stands for the built-in handlers. The volume type keeps its default.
std::vector<std::string> transcript(const std::string& name, const SweepWay& way, int64_t start = 0, int64_t end = 0,
                                    const std::vector<FileSupportEntry>* table = nullptr, ScanManagerDelegate* flags = nullptr)
{
    Transcript t;
    SuperRecover s;
    s.setDelegate(&t);
    s.setScanManagerDelegate(flags);
    s.setClusterSize(512);
    if (table)
        s.initFileSupport(*table, nullptr);
    else
        s.initFileSupport(nullptr);
    s.setBlock(512);
    s.setMaxWindowSize(way.window);
    s.setSweepThreads(way.threads);
    s.setSweepPieceBytes(way.piece);
    s.scan(name, start, end, 0);
    return t.lines;
}

// Helper threads, stretch sizes and window sizes change how a medium is read, never what is
// reported or in which order: the same messages with one thread in whole windows.
TEST_F(DeepScanImage, ThreadsAndStretchesReportTheSameAsOneThread)
{
    // Stretches range from a few clusters to a whole window. One of 5 * 512 bytes does not divide
    // the window evenly, so its last stretch is shorter.
    const SweepWay ways[] = {
        {1, 1 << 20, 1 << 20}, {8, 1 << 20, 1 << 20}, {4, 4096, 1 << 20},
        {3, 5 * 512, 1 << 20}, {6, 64 << 10, 3 << 19}, {2, 1 << 20, SuperRecover::kMaxWindowSize},
    };
    // From the start, and from inside a sector (whose clusters meet no picture's first byte).
    for (const int64_t start : {int64_t(0), int64_t(1000)}) {
        const std::vector<std::string> one = transcript("deepscanimg", {1, 1 << 20, 1 << 20}, start);
        // Checks the run that serves as the yardstick: two sweeps that both broke off early would
        // otherwise compare as equal.
        ASSERT_EQ(std::count(one.begin(), one.end(), "complete"), 1);
        size_t files = 0;
        for (const auto& l : one)
            files += l.rfind("file ", 0) == 0;
        // From 1000 the clusters begin at 1000, 1512, 2024 and so on, always 488 bytes into a
        // sector, so no picture is expected.
        EXPECT_EQ(files, start ? 0 : m_expected.size());
        for (const SweepWay& way : ways) {
            // Progress and refreshes depend on the window, so just the ways with the same window
            // as the yardstick can match it line by line.
            if (way.window != 1 << 20)
                continue;
            EXPECT_EQ(transcript("deepscanimg", way, start), one) << way.threads << " threads, stretch " << way.piece;
        }
    }
    // Other windows send other progress and refreshes, but every way of one window agrees.
    for (const int64_t window : {int64_t(3) << 19, SuperRecover::kMaxWindowSize}) {
        const std::vector<std::string> one = transcript("deepscanimg", {1, 1 << 20, window});
        // The way's own window is ignored here: its threads and stretch are combined with the
        // window of the outer loop.
        for (const SweepWay& way : ways)
            EXPECT_EQ(transcript("deepscanimg", {way.threads, way.piece, window}), one) << way.threads << " threads";
    }
}

TEST_F(DeepScanImage, StopWithHelperThreadsEndsWithinAStretch)
{
    Flags flags;
    Transcript t;
    size_t stoppedAt = 0;
    t.onProgress = [&](Transcript& tr) {
        // The third progress message comes at 40,960 bytes, well inside the first 64 KiB stretch.
        // Testing the flag as well makes stoppedAt keep its first value.
        if (tr.count("bytes") == 3 && !flags.stop) {
            flags.stop = true;
            stoppedAt = tr.lines.size();
        }
    };
    SuperRecover s;
    s.setDelegate(&t);
    s.setScanManagerDelegate(&flags);
    s.setClusterSize(512);
    s.initFileSupport(nullptr);
    s.setBlock(512);
    s.setMaxWindowSize(1 << 20);
    s.setSweepThreads(4);
    s.setSweepPieceBytes(64 << 10);
    s.scan("deepscanimg", 0, 0, 0);
    ASSERT_GT(stoppedAt, 0u);
    // The stretch being reported is finished (64 KiB: at most four progress messages), then the
    // window's waiting hits are dropped and the sweep ends.
    const std::vector<std::string> after(t.lines.begin() + long(stoppedAt), t.lines.end());
    EXPECT_EQ(after.back(), "complete");
    EXPECT_EQ(std::count(after.begin(), after.end(), "refresh"), 1);
    EXPECT_LE(t.count("bytes"), 3u + 4u);
    // Hits wait for the end of their window before they are reported, so a stop in the first
    // window leaves none, not even for pictures that lie before the stop.
    EXPECT_EQ(t.count("file"), 0u);
}

// Handlers of a test table, to see what the sweep asks of whom.
struct Calls {
    static inline std::atomic<int> anyTests{0}, declaredTests{0};
    static inline std::mutex lock;
    static inline std::vector<std::pair<std::thread::id, uint8_t>> atOnceAnalyses;
    // Neither atomic nor locked: it relies on analyses at once running one after another on the
    // scan thread, the rule the test below checks.
    static inline int lastAccepted = 0;
    // Needed before each sweep. With the last number of an earlier run, 12, still in place, the
    // next run would take no "STAT" file at all.
    static void reset()
    {
        anyTests = 0;
        declaredTests = 0;
        std::lock_guard<std::mutex> g(lock);
        atOnceAnalyses.clear();
        lastAccepted = 0;
    }
};

// Answers no to every question about itself, so each handler below overrides only what the sweep
// should see in it.
class FakeHandler : public CFileSupport {
public:
    bool HasHeaderSize() override { return false; }
    bool HasSignature() override { return false; }
    bool QueryFlagA() override { return false; }
    bool QueryFlagB() override { return false; }
    int64_t GetSizeFromHeader(platform::ByteView) override { return 0; }
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>&) override { return false; }
    bool AnalyseAtOnce() override { return false; }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override
    {
        const platform::ByteView v = viewedBytes(reader, 8);
        // The byte after the four letters sets the size: "TREE" followed by 1 gives 513. Adding
        // 512 keeps it at or above the smallest size that is reported, and makes the file reach
        // into the next cluster.
        return accept(info, 512 + v.u8(4), ext());
    }
    void GetTypeName(char name[21]) override { copyName(name, type()); }
    virtual const char* type() = 0;
    virtual const char* ext() = 0;
};

// Found by its signature alone, so it has no header test to count.
struct TreeHandler : FakeHandler {
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& s) override
    {
        std::memcpy(s.Signature, "TREE", 4);
        s.Length = 4;
        return true;
    }
    const char* type() override { return "T_TREE"; }
    const char* ext() override { return "tree"; }
};

// A header test that declares its first bytes: it is asked only where a cluster begins "HD".
struct DeclaredHandler : FakeHandler {
    bool CheckHeader(platform::ByteView h) override
    {
        ++Calls::declaredTests;
        return h.equals(0, "HDRT", 4);
    }
    // The declared bytes must cover everything CheckHeader accepts. "HD" is wider than "HDRT", so
    // the filter lets some clusters through in vain but hides no hit; a narrower or different
    // prefix would lose files.
    static void bytes(CFileSupport&, ClusterPrefixFilter& out) { out.add(0, "HD", 2); }
    const char* type() override { return "T_DECL"; }
    const char* ext() override { return "decl"; }
};

// A header test that declares nothing: it sees every cluster the tree leaves.
struct AnyHandler : FakeHandler {
    bool CheckHeader(platform::ByteView h) override
    {
        // The text is expected at offset 1 and the first byte is free. Because this test sees each
        // cluster left over, its count shows how many the others took.
        ++Calls::anyTests;
        return h.equals(1, "ANY", 3);
    }
    const char* type() override { return "T_ANY"; }
    const char* ext() override { return "any"; }
};

// Analysed at once, and its analysis depends on the last hit it took, as the signature-module
// adapter's does: it takes a "STAT" cluster only when the number after it is larger.
struct StatefulHandler : FakeHandler {
    bool AnalyseAtOnce() override { return true; }
    bool CheckHeader(platform::ByteView h) override { return h.equals(0, "STAT", 4); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override
    {
        const uint8_t n = viewedBytes(reader, 8).u8(4);
        {
            // The thread is noted with the number, and before the number is judged, so refused
            // analyses appear in the record too.
            std::lock_guard<std::mutex> g(Calls::lock);
            Calls::atOnceAnalyses.emplace_back(std::this_thread::get_id(), n);
        }
        // An equal number is refused as well as a smaller one. This makes the result depend on
        // order: 3 then 2 takes one file, 2 then 3 takes both.
        if (n <= Calls::lastAccepted)
            return false;
        Calls::lastAccepted = n;
        return FakeHandler::AnalyseFile(reader, info);
    }
    static void bytes(CFileSupport&, ClusterPrefixFilter& out) { out.add(0, "ST", 2); }
    const char* type() override { return "T_STATE"; }
    const char* ext() override { return "state"; }
};

// The order matters: the handler without declared bytes comes last, so it sees just what the three
// before it left. The table is static and so outlives the sweeps that refer to it.
const std::vector<FileSupportEntry>& fakeTable()
{
    static const std::vector<FileSupportEntry> table = {
        {createFileSupport<TreeHandler>},
        {createFileSupport<DeclaredHandler>, nullptr, DeclaredHandler::bytes},
        {createFileSupport<StatefulHandler>, nullptr, StatefulHandler::bytes},
        {createFileSupport<AnyHandler>},
    };
    return table;
}

TEST_F(SyntheticMedium, EveryHandlerSeesItsCandidatesAndHitsAnalysedAtOnceRunInOrderOnTheScanThread)
{
    // Files of each fake kind, decoys that pass the filter but not the tests, and "STAT" numbers
    // that an analysis out of order would take differently.
    std::vector<std::pair<uint64_t, Bytes>> pieces;
    // Places the text and its number at the start of the given cluster; the rest of the cluster
    // stays zero.
    auto put = [&](uint64_t cluster, std::string text, uint8_t n) {
        Bytes b(text.begin(), text.end());
        b.push_back(n);
        pieces.emplace_back(cluster * 512, b);
    };
    // Neither rising nor falling, so that taking the hits in another order would accept other
    // files.
    const uint8_t numbers[] = {1, 3, 2, 4, 9, 5, 10, 11, 7, 12};
    for (int i = 0; i < 10; ++i) {
        put(10 + 300 * i, "TREE", 1);
        put(20 + 300 * i, "HDRT", 2);
        put(30 + 300 * i, "HDxx", 3);
        put(40 + 300 * i, "xANY", 4);
        put(50 + 300 * i, "STAT", numbers[i]);
        put(60 + 300 * i, "STxx", 5);
        // The second series starts five places further on. By offset the numbers run 1, 5, 3, 10,
        // 2, 11, 4, 7, 9, 12 and on, of which 1, 5, 10, 11 and 12 are each larger than the ones
        // before.
        put(127 + 300 * i, "STAT", numbers[(i + 5) % 10]); // at the end of a 64 KiB stretch
        put(128 + 300 * i, "TREE", 6);                     // at the start of the next
    }
    const uint64_t clusters = 3000;
    medium("fakes", clusters * 512, pieces);
    std::vector<std::pair<uint64_t, uint8_t>> stats;
    // Collects the "STAT" numbers by offset, which is the order in which their analyses must run
    // whatever the number of threads.
    for (const auto& [at, b] : pieces)
        if (std::string(b.begin(), b.begin() + 4) == "STAT")
            stats.emplace_back(at, b[4]);
    std::sort(stats.begin(), stats.end());
    std::vector<uint8_t> statOrder;
    for (const auto& st : stats)
        statOrder.push_back(st.second);
    // The first way, one thread in whole windows, is the yardstick. The others go down to
    // stretches of a single cluster and include one of nine clusters, which fits neither the
    // window nor 64 KiB.
    const SweepWay ways[] = {{1, 1 << 20, 1 << 20}, {4, 64 << 10, 1 << 20}, {8, 512, 512 << 10}, {3, 4608, 1 << 20}};
    std::vector<std::string> first;
    std::thread::id scanThread;
    for (const SweepWay& way : ways) {
        Calls::reset();
        std::vector<std::string> lines;
        std::thread scan([&] {
            // The sweep runs on a thread made for it, and its id is noted from inside. The join
            // makes the id and the lines visible here before they are read.
            scanThread = std::this_thread::get_id();
            lines = transcript("fakes", way, 0, 0, &fakeTable());
        });
        scan.join();
        std::vector<std::string> files;
        // The extension is the last word of a file line, so the text after the last space tells
        // which handler took the hit.
        for (const auto& l : lines)
            if (l.rfind("file ", 0) == 0)
                files.push_back(l.substr(l.rfind(' ') + 1));
        EXPECT_EQ(std::count(files.begin(), files.end(), "tree"), 20);
        EXPECT_EQ(std::count(files.begin(), files.end(), "decl"), 10);
        EXPECT_EQ(std::count(files.begin(), files.end(), "any"), 10);
        // Taken in offset order: numbers larger than every earlier one taken (1, 5, 10, 11, 12).
        EXPECT_EQ(std::count(files.begin(), files.end(), "state"), 5) << way.threads;
        // The declared test sees only clusters beginning "HD"; the undeclared one every cluster
        // the tree and the tests before it left.
        EXPECT_EQ(Calls::declaredTests, 20);
        // 3000 clusters less 20 "TREE", 10 "HDRT" and 20 "STAT" leave 2950. All 20 "STAT" are
        // subtracted though five are accepted: a cluster whose analysis refuses it is not offered
        // to later handlers, while "HDxx" and "STxx", refused by the header test, are. Clusters
        // inside a found file are still tested.
        EXPECT_EQ(Calls::anyTests, int(clusters - 20 - 10 - 20));
        // The analyses at once: every "STAT" cluster, on the scan thread, in offset order.
        std::lock_guard<std::mutex> g(Calls::lock);
        std::vector<uint8_t> order;
        for (const auto& [thread, n] : Calls::atOnceAnalyses) {
            EXPECT_EQ(thread, scanThread);
            order.push_back(n);
        }
        EXPECT_EQ(order, statOrder);
        if (first.empty()) {
            first = lines;
        } else if (way.window == 1 << 20) {
            // The way with 512 KiB windows is left out, since it sends other refreshes and so
            // cannot match line by line.
            EXPECT_EQ(lines, first) << way.threads << " threads, stretch " << way.piece;
        }
    }
}

} // namespace
