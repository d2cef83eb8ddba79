#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_support/common/FileSupportManager.h"
#include "platform/InterfaceHooks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Decodes every picture as one of 160 x 120 pixels, handing back the bytes it was given.
struct PictureHooks : platform::RecordingHooks {
    int lastEdge = -1;
    bool decodePicture(const uint8_t* data, size_t size, int maxEdge, platform::EncodedPicture& out) override
    {
        lastEdge = maxEdge;
        out.png.assign(data, data + size);
        out.width = 160;
        out.height = 120;
        return true;
    }
};

TEST(FileSupportManager, ExtensionTables)
{
    using M = FileSupportManager;
    struct {
        const char* ext;
        bool image, text, package, video, audio, none, preview;
    } cases[] = {
        {".jpg", true, false, false, false, false, false, true},
        {".JPG", true, false, false, false, false, false, true},
        {".nef", true, false, false, false, false, false, true},
        {".TXT", false, true, false, false, false, false, true},
        {".zip", false, false, true, false, false, false, true},
        {".Jar", false, false, true, false, false, false, true},
        {".sketch", false, false, true, false, false, false, false},
        {".mp3", false, false, false, false, true, false, true},
        {".dwg", false, false, true, false, false, false, true},
        {".mov", false, false, false, true, false, false, false},
        {".MOV", false, false, false, false, false, false, false},
        {".swf", false, false, false, true, false, true, false},
        {".mkv", false, false, false, true, false, true, false},
        {".ogg", false, false, false, false, true, true, false},
        {".exe", false, false, false, false, false, true, false},
        {".EXE", false, false, false, false, false, false, false},
        {".xyz", false, false, false, false, false, false, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(M::isPreviewImage(c.ext), c.image) << c.ext;
        EXPECT_EQ(M::isPreviewText(c.ext), c.text) << c.ext;
        EXPECT_EQ(M::isPreviewPackge(c.ext), c.package) << c.ext;
        EXPECT_EQ(M::isPreviewVideo(c.ext), c.video) << c.ext;
        EXPECT_EQ(M::isPreviewAudio(c.ext), c.audio) << c.ext;
        EXPECT_EQ(M::isNoPreView(c.ext), c.none) << c.ext;
        EXPECT_EQ(M::isPreview(c.ext), c.preview) << c.ext;
    }
}

TEST(FileSupportManager, PicturesTextsAndNothing)
{
    PictureHooks hooks;
    platform::setHooks(&hooks);
    FileSupportManager m;
    const Bytes bytes = {1, 2, 3, 4};
    const PreviewPtr nef = m.getPreviewData(bytes, ".NEF");
    ASSERT_TRUE(nef);
    EXPECT_EQ(nef->kind, PreviewObject::Kind::Picture);
    EXPECT_EQ(nef->width * nef->displayScale, 480);
    EXPECT_EQ(nef->height * nef->displayScale, 360);
    const PreviewPtr png = m.getPreviewData(bytes, ".png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->displayScale, 1);
    EXPECT_EQ(hooks.lastEdge, 0);
    EXPECT_TRUE(m.getPreviewThumbnailData(bytes, ".png"));
    EXPECT_EQ(hooks.lastEdge, FileSupportManager::kThumbnailEdge);
    const PreviewPtr txt = m.getPreviewData(bytes, ".log");
    ASSERT_TRUE(txt);
    EXPECT_EQ(txt->kind, PreviewObject::Kind::Text);
    EXPECT_EQ(txt->bytes, bytes);
    for (const char* none : {".sketch", ".xyz", ".mov", ""})
        EXPECT_FALSE(m.getPreviewData(bytes, none)) << none;
    // Bytes that are no picture give none.
    platform::setHooks(nullptr);
    EXPECT_FALSE(m.getPreviewData(bytes, ".jpg"));
    EXPECT_FALSE(m.getPreviewThumbnailData(bytes, ".jpg"));
}

TEST(FileSupportManager, ListingsAreUtf8)
{
    // A stored ZIP entry whose name holds a Latin-1 byte and a well-formed UTF-8 name.
    auto zip = [](const std::vector<std::string>& names) {
        Bytes b;
        for (const auto& n : names) {
            const uint8_t head[] = {'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    1, 0, 0, 0, 1, 0, 0, 0, static_cast<uint8_t>(n.size()), 0, 0, 0};
            b.insert(b.end(), head, head + sizeof head);
            b.insert(b.end(), n.begin(), n.end());
            b.push_back('x');
        }
        return b;
    };
    FileSupportManager m;
    const PreviewPtr p = m.getPreviewData(zip({"caf\xE9.txt", "na\xC3\xAFve.txt"}), ".zip");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, PreviewObject::Kind::Text);
    EXPECT_EQ(std::string(p->bytes.begin(), p->bytes.end()), "caf\xEF\xBF\xBD.txt\nna\xC3\xAFve.txt\n");
    EXPECT_FALSE(m.getPreviewData(Bytes(100, 0), ".zip"));
}

} // namespace
