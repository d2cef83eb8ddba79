#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Results/core/FileTypeIcons.h"
#include "Results/core/ThumbnailPlan.h"

namespace {

NSFileDataPtr deleted(const std::string& name, uint64_t size)
{
    auto f = std::make_shared<NSFileData>();
    f->_DeletedFile = std::make_shared<DeletedFile>();
    f->_DeletedFile->FileSize = size;
    f->FileName = name;
    return f;
}

NSFileDataPtr deep(const std::string& name, uint64_t size)
{
    auto f = std::make_shared<NSFileData>();
    f->_DeepScanFile = std::make_shared<DeepScanFile>();
    f->_DeepScanFile->FileSize = size;
    f->FileName = name;
    return f;
}

ThumbnailBytes bytes(const std::string& s)
{
    return std::make_shared<const std::vector<uint8_t>>(s.begin(), s.end());
}

} // namespace

TEST(ThumbnailPlan, WhichTilesGetAJob)
{
    auto cached = deleted("a.jpg", 10);
    cached->thumbnail = bytes("x");
    auto cachedSong = deleted("a.MP3", 10);
    cachedSong->thumbnail = bytes("x");
    struct Case {
        NSFileDataPtr entry;
        ThumbnailAction action;
    } cases[] = {
        {deleted("a.jpg", 1000), ThumbnailAction::Load},
        {deleted("a.JPG", 1000), ThumbnailAction::Load},
        {deleted("a.txt", 1000), ThumbnailAction::Load},
        {deleted("a.jpg", 50'000'000), ThumbnailAction::Load},
        {deleted("a.jpg", 50'000'001), ThumbnailAction::KeepIcon},
        {deep("F0000001.jpg", 90'000'000), ThumbnailAction::Load},
        {deleted("a.docx", 1000), ThumbnailAction::KeepIcon},
        {deleted("a.ZIP", 1000), ThumbnailAction::Load},
        {deep("F0000002.iso", 90'000'000), ThumbnailAction::Load},
        {deleted("noextension", 1000), ThumbnailAction::KeepIcon},
        {deleted("a.mp3", 1000), ThumbnailAction::PlayButton},
        {cachedSong, ThumbnailAction::PlayButton},
        {deleted("a.mov", 1000), ThumbnailAction::PlayButton},
        {cached, ThumbnailAction::ShowCached},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanThumbnail(*c.entry), c.action) << c.entry->FileName;
}

TEST(ThumbnailPlan, JobsReadDeletedFilesCappedAtTheirSizeAndCacheFailuresAsEmpty)
{
    uint64_t asked = 0;
    int reads = 0;
    ThumbnailReaders readers;
    readers.deleted = [&](const DeletedFilePtr&, uint64_t limit) -> FileBytes {
        asked = limit;
        ++reads;
        return std::vector<uint8_t>{'h', 'i'};
    };
    readers.convert = [](const std::vector<uint8_t>& data, const std::string& ext) -> ThumbnailBytes {
        return ext == ".txt" ? std::make_shared<const std::vector<uint8_t>>(data) : nullptr;
    };
    auto text = MakeThumbnailBytes(*deleted("a.txt", 2), readers);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->begin(), text->end()), "hi");
    EXPECT_EQ(asked, 2u);

    auto broken = MakeThumbnailBytes(*deleted("a.jpg", 2), readers);
    ASSERT_TRUE(broken); // empty bytes: not read again
    EXPECT_TRUE(broken->empty());

    readers.deleted = [&](const DeletedFilePtr&, uint64_t) -> FileBytes { return std::nullopt; };
    auto unreadable = MakeThumbnailBytes(*deleted("a.txt", 2), readers);
    ASSERT_TRUE(unreadable);
    EXPECT_TRUE(unreadable->empty());

    reads = 0;
    readers.deleted = [&](const DeletedFilePtr&, uint64_t) -> FileBytes {
        ++reads;
        return std::vector<uint8_t>{};
    };
    auto big = MakeThumbnailBytes(*deleted("a.txt", 50'000'001), readers);
    EXPECT_EQ(reads, 0);
    ASSERT_TRUE(big);
    EXPECT_TRUE(big->empty());
}

TEST(ThumbnailPlan, DeepHitsThatGiveNothingStayUncached)
{
    ThumbnailReaders readers;
    readers.deep = [](const DeepScanFilePtr&) -> ThumbnailBytes { return nullptr; };
    EXPECT_FALSE(MakeThumbnailBytes(*deep("F0000001.jpg", 10), readers));
    readers.deep = [](const DeepScanFilePtr&) { return bytes("png"); };
    EXPECT_TRUE(MakeThumbnailBytes(*deep("F0000001.jpg", 10), readers));
    EXPECT_FALSE(MakeThumbnailBytes(*deep("F0000001.docx", 10), readers));
    EXPECT_TRUE(MakeThumbnailBytes(*deep("F0000001.zip", 10), readers)); // its listing
}

TEST(ThumbnailPlan, AudioAndVideoExtensions)
{
    EXPECT_TRUE(isAudioFileType(".mp3"));
    EXPECT_TRUE(isVideoFileType(".mp4"));
    EXPECT_FALSE(isAudioFileType(".jpg"));
    EXPECT_FALSE(isVideoFileType(".MP4")); // callers lower-case first
}

TEST(ThumbnailPlan, PictureDocumentAndArchiveExtensions)
{
    struct Case {
        const char* ext;
        bool image, document, package;
    } cases[] = {
        {".jpg", true, false, false}, {".pdf", true, true, false}, {".ai", true, false, false},
        {".docx", false, true, false}, {".txt", false, true, false}, {".zip", false, false, true},
        {".7z", false, false, true}, {".mp3", false, false, false}, {".JPG", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isImageFileType(c.ext), c.image) << c.ext;
        EXPECT_EQ(isDocumentFileType(c.ext), c.document) << c.ext;
        EXPECT_EQ(isPackageFileType(c.ext), c.package) << c.ext;
    }
}

TEST(TileClickTimer, DoubleClicksWithin500msOfTheFirstClick)
{
    TileClickTimer t;
    EXPECT_FALSE(t.click(10000));
    EXPECT_TRUE(t.click(10400));
    EXPECT_TRUE(t.click(10450));
    EXPECT_FALSE(t.click(11100));
    EXPECT_FALSE(t.click(11700));
}

TEST(FileLogoName, ByLowerCasedExtension)
{
    struct Case {
        const char* name;
        const char* icon;
    } cases[] = {{"a.JPEG", "jpg.png"}, {"a.md", "v6-fileico.png"}, {"noextension", "v6-fileico.png"},
                 {"b.tar.7z", "7z.png"}, {"x.Key", "keynote.png"}, {"", "v6-fileico.png"}};
    for (const auto& c : cases)
        EXPECT_EQ(FileLogoName(c.name), c.icon) << c.name;
}
