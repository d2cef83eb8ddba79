// The deep scan over sample files of every handler's formats beyond pictures, made by the tools
// that write them (testdata/make_deepscan_types_image.sh): each is found at its offset with its
// size and extension, read back byte for byte, and previewed.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "file_support/common/FileSupportManager.h"
#include "file_support/common/SuperRecover.h"
#include "platform/InterfaceHooks.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sample {
    uint64_t offset = 0, size = 0;
    std::string ext, name;
    uint32_t crc = 0;
    bool largeWindowOnly = false;
};

struct Collector : SuperRecoverDelegate {
    std::mutex lock;
    std::vector<DeepScanFilePtr> files;
    void deepScanBytes(uint64_t, uint64_t, uint64_t) override {}
    void deepScanFile(const DeepScanFilePtr& f) override
    {
        std::lock_guard<std::mutex> g(lock);
        files.push_back(f);
    }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override {}
    void deepError() override {}
};

// Hands back what it is asked to decode, and the box it was asked for.
struct EchoHooks : platform::RecordingHooks {
    Bytes last;
    int lastEdge = -1;
    bool decodePicture(const uint8_t* data, size_t size, int maxEdge, platform::EncodedPicture& out) override
    {
        last.assign(data, data + size);
        lastEdge = maxEdge;
        out.png = last;
        out.width = 160;
        out.height = 120;
        return true;
    }
};

std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

class DeepScanTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = testsupport::unpackImage("deepscan_types");
        ASSERT_FALSE(m_path.empty());
        platform::setDevicePathOverride("typesimg", m_path);
        for (const auto& e : testsupport::readManifest("deepscan_types")) {
            Sample s;
            const std::string name = e.name();
            const auto dot = name.find('.');
            s.offset = std::stoull(name.substr(0, dot));
            s.ext = name.substr(dot + 1);
            s.size = e.size;
            s.crc = e.crc32;
            s.largeWindowOnly = e.hasFlag("large-window");
            for (const auto& f : e.flags)
                if (f.find('.') != std::string::npos)
                    s.name = f;
            m_samples[s.offset] = s;
        }
        ASSERT_GE(m_samples.size(), 40u);
        std::ifstream listings(testsupport::testdataDir() + "/images/deepscan_types.listings");
        for (std::string line; std::getline(listings, line);) {
            const auto tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string::npos)
                continue;
            m_listings[std::stoull(line.substr(0, tab))] = unescape(line.substr(tab + 1));
        }
        ASSERT_GE(m_listings.size(), 5u);
    }
    void TearDown() override
    {
        platform::clearDevicePathOverrides();
        platform::setHooks(nullptr);
    }

    std::vector<DeepScanFilePtr> sweep(int64_t window)
    {
        Collector c;
        SuperRecover s;
        s.setDelegate(&c);
        s.setClusterSize(512);
        s.initFileSupport(nullptr);
        s.setBlock(512);
        s.setMaxWindowSize(window);
        s.scan("typesimg", 0, 0, 0);
        return c.files;
    }
    Bytes bytesAt(uint64_t at, uint64_t len)
    {
        Bytes b(static_cast<size_t>(len));
        platform::FileDescriptor fd(platform::openPathReadOnly(m_path));
        EXPECT_EQ(platform::preadFull(fd.get(), b.data(), b.size(), static_cast<int64_t>(at)), static_cast<ssize_t>(len));
        return b;
    }
    DeepScanFile hitOf(const Sample& s)
    {
        DeepScanFile f;
        f.Offset = s.offset;
        f.FileSize = s.size;
        f.ReadBlockSize = 512;
        f.Extname = s.ext;
        f.VolumeName = "/dev/typesimg";
        return f;
    }
    const Sample& named(const std::string& name)
    {
        for (const auto& [at, s] : m_samples)
            if (s.name == name)
                return s;
        ADD_FAILURE() << "no sample " << name;
        static const Sample none;
        return none;
    }

    std::string m_path;
    std::map<uint64_t, Sample> m_samples;
    std::map<uint64_t, std::string> m_listings;
};

TEST_F(DeepScanTypes, EverySampleIsFoundWithItsSizeAndExtension)
{
    for (const int64_t window : {int64_t(1) << 20, SuperRecover::kMaxWindowSize}) {
        std::map<uint64_t, std::pair<uint64_t, std::string>> got;
        for (const auto& f : sweep(window))
            got[f->Base + f->Offset] = {f->FileSize, f->Extname};
        for (const auto& [at, s] : m_samples) {
            if (s.largeWindowOnly && window < SuperRecover::kMaxWindowSize) {
                EXPECT_EQ(got.count(at), 0u) << s.name << " found with a small window";
                continue;
            }
            const auto it = got.find(at);
            if (it == got.end()) {
                ADD_FAILURE() << "missed " << s.name << " at " << at << " (window " << window << ")";
                continue;
            }
            EXPECT_EQ(it->second, std::make_pair(s.size, s.ext)) << s.name << " (window " << window << ")";
        }
        // Text stored uncompressed inside an archive or a document is found again as text.
        auto insideASample = [&](uint64_t at, uint64_t size) {
            for (const auto& [start, s] : m_samples)
                if (at > start && at + size <= start + s.size)
                    return true;
            return false;
        };
        for (const auto& [at, v] : got)
            EXPECT_TRUE(m_samples.count(at) || (v.second == "txt" && insideASample(at, v.first)))
                << "unexpected " << v.second << " of " << v.first << " at " << at << " (window " << window << ")";
    }
}

TEST_F(DeepScanTypes, ReadBacksAreByteIdentical)
{
    testsupport::TempDir out;
    int n = 0;
    for (const auto& f : sweep(SuperRecover::kMaxWindowSize)) {
        const uint64_t at = f->Base + f->Offset;
        if (!m_samples.count(at) && f->Extname == "txt")
            continue; // text inside a sample, weighed by the test above
        ASSERT_TRUE(m_samples.count(at)) << at;
        const Sample& s = m_samples[at];
        SuperRecover reader;
        const FileBytes data = reader.getFileData(*f);
        ASSERT_TRUE(data.has_value()) << s.name;
        EXPECT_EQ(testsupport::crc32Of(data->data(), data->size()), s.crc) << s.name;
        const std::string path = out.file("F" + std::to_string(n++) + "." + f->Extname);
        SuperRecover writer;
        ASSERT_TRUE(writer.RecoveryFile(*f, "x", path)) << s.name;
        uint64_t size = 0;
        EXPECT_EQ(testsupport::crc32OfFile(path, &size), s.crc) << s.name;
        EXPECT_EQ(size, s.size) << s.name;
    }
}

TEST_F(DeepScanTypes, ArchiveAndDiscListings)
{
    for (const auto& [at, listing] : m_listings) {
        ASSERT_TRUE(m_samples.count(at)) << at;
        const Sample& s = m_samples[at];
        // Through the device, as a found hit is previewed.
        SuperRecover reader;
        const PreviewPtr deep = reader.getPreview(hitOf(s));
        ASSERT_TRUE(deep) << s.name;
        EXPECT_EQ(deep->kind, PreviewObject::Kind::Text) << s.name;
        EXPECT_EQ(std::string(deep->bytes.begin(), deep->bytes.end()), listing) << s.name;
        // From the whole file in memory, as a deleted file is previewed.
        FileSupportManager manager;
        const PreviewPtr memory = manager.getPreviewData(bytesAt(s.offset, s.size), "." + s.ext);
        ASSERT_TRUE(memory) << s.name;
        EXPECT_EQ(std::string(memory->bytes.begin(), memory->bytes.end()), listing) << s.name;
    }
}

TEST_F(DeepScanTypes, EmbeddedPictures)
{
    EchoHooks hooks;
    platform::setHooks(&hooks);
    FileSupportManager manager;
    // Cover pictures of ID3v2.3 and ID3v2.4 tags: the JPEG bytes to the end of their frames.
    for (const char* name : {"cover23.mp3", "cover24.mp3"}) {
        const Sample& s = named(name);
        const PreviewPtr p = manager.getPreviewData(bytesAt(s.offset, s.size), ".mp3");
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(p->kind, PreviewObject::Kind::Picture);
        ASSERT_GE(hooks.last.size(), 4u);
        EXPECT_EQ(hooks.last[0], 0xFF);
        EXPECT_EQ(hooks.last[1], 0xD8);
        EXPECT_EQ(hooks.last[hooks.last.size() - 2], 0xFF) << name;
        EXPECT_EQ(hooks.last.back(), 0xD9) << name;
    }
    EXPECT_FALSE(manager.getPreviewData(bytesAt(named("tone.mp3").offset, named("tone.mp3").size), ".mp3"));

    // The drawing's preview bitmap, given a file header.
    const Sample& dwg = named("plan.dwg");
    SuperRecover reader;
    const PreviewPtr plan = reader.getPreview(hitOf(dwg));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->kind, PreviewObject::Kind::Picture);
    ASSERT_EQ(hooks.last.size(), 14u + 4136u);
    EXPECT_EQ(hooks.last[0], 'B');
    EXPECT_EQ(hooks.last[1], 'M');
    EXPECT_EQ(hooks.last[14], 40); // the bitmap's info header follows

    // A NEF picture is shown at three times its size; its thumbnail is scaled to 92.
    const Sample& nef = named("camera.nef");
    const PreviewPtr shown = reader.getPreview(hitOf(nef));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->displayScale, 3);
    EXPECT_EQ(hooks.lastEdge, 0);
    EXPECT_TRUE(reader.getPreviewThumbnail(hitOf(nef)));
    EXPECT_EQ(hooks.lastEdge, 92);
}

TEST_F(DeepScanTypes, OnlyHandlersWithoutATreeSignatureHaveHeaderTests)
{
    // The sweep asks header tests only of the handlers that entered no signature into the tree,
    // which holds while the others answer every header false.
    SuperRecover s;
    s.initFileSupport(nullptr);
    std::vector<Bytes> heads;
    for (const auto& [at, sample] : m_samples)
        heads.push_back(bytesAt(at, 512));
    int inTree = 0;
    for (size_t i = 0; i < s.fileInfo().size(); ++i) {
        CFileSupport& h = *s.fileInfo()[i];
        SignatureData sig{};
        if (!h.HasSignature() || !h.GetSignature(sig))
            continue;
        ++inTree;
        Bytes own(sig.Signature, sig.Signature + 256);
        heads.push_back(own);
        EXPECT_EQ(s.signTree().FindSignature(platform::ByteView(own.data(), own.size())), int32_t(i));
        for (const Bytes& head : heads)
            EXPECT_FALSE(h.CheckHeader(platform::ByteView(head.data(), head.size()))) << i;
    }
    EXPECT_EQ(inTree, 20);
}

} // namespace
