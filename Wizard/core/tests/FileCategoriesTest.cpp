#include <gtest/gtest.h>

#include <set>

#include "App/core/StringHelpers.h"
#include "Wizard/core/FileCategories.h"

namespace {
ScanFileTypeFilter filterFor(const std::vector<std::string>& categories)
{
    ScanFileTypeFilter f;
    f.SaveScanAllFileTypeDictionary();
    f.SaveScanAllFileTypeDictionary(categories);
    return f;
}

const std::vector<std::string> kImage = {"FILE_TYPE_PNG", "FILE_TYPE_GIF", "FILE_TYPE_JPG", "FILE_TYPE_BMP",
                                         "FILE_TYPE_ICON", "FILE_TYPE_CAD", "FILE_TYPE_CAMERA"};
} // namespace

TEST(FileCategories, CategoryListsAreTheFirstFiveKnownExtensionLists)
{
    struct Case {
        const char* category;
        ExtensionList list;
        size_t entries, distinct;
    } cases[] = {
        {"IMAGE", ExtensionList::Picture, 60, 53}, {"DOCUMENT", ExtensionList::Document, 63, 63},
        {"EMAIL", ExtensionList::Archive, 62, 62}, {"AUDIO", ExtensionList::Audio, 23, 23},
        {"VIDEO", ExtensionList::Video, 30, 30},
    };
    for (const auto& c : cases) {
        const auto* list = CategoryExtensions(c.category);
        ASSERT_NE(list, nullptr) << c.category;
        EXPECT_EQ(list, &KnownExtensions(c.list)) << c.category;
        EXPECT_EQ(list->size(), c.entries) << c.category;
        EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), c.distinct) << c.category;
    }
    EXPECT_EQ(CategoryExtensions("OTHER"), nullptr);
    EXPECT_EQ(CategoryExtensions("image"), nullptr);
    EXPECT_EQ(FileCategoryNames(), (std::vector<std::string>{"IMAGE", "DOCUMENT", "EMAIL", "AUDIO", "VIDEO", "OTHER"}));

    ScanFileTypeFilter f;
    f.SaveScanAllFileTypeDictionary();
    EXPECT_EQ(f.ScanAllFileTypeDictionary().size(), 230u);
}

TEST(FileCategories, FilterAcceptsByChosenCategories)
{
    struct Case {
        std::vector<std::string> categories;
        std::string extension;
        bool accepted;
    } cases[] = {
        {{"OTHER"}, ".iso", true},
        {{"OTHER"}, ".dll", true},
        {{"OTHER"}, Suffix("README"), true}, // no extension: the whole lower-cased name
        {{"OTHER"}, ".jpg", false},
        {{"OTHER"}, ".pdf", false},
        {{"OTHER"}, ".exe", false},
        {{"IMAGE"}, ".pdf", true},
        {{"DOCUMENT"}, ".pdf", true},
        {{"IMAGE"}, ".tcw", true},
        {{"DOCUMENT"}, ".com", true},
        {{"EMAIL"}, ".exe", true},
        {{"EMAIL"}, ".iso", false},
        {{"IMAGE"}, ".JPG", false}, // exact comparison: deep-scan extensions are not lower-cased
        {{"IMAGE", "IMAGE"}, ".png", true},
        {{"AUDIO", "VIDEO"}, ".mp4", true},
        {{"AUDIO", "VIDEO"}, ".mp3", true},
        {{"AUDIO", "VIDEO"}, ".jpg", false},
        {{"NOTHING"}, ".jpg", false},
        {{}, ".jpg", false},
        {{}, ".iso", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterFor(c.categories).isScanFileType(c.extension), c.accepted)
            << c.extension << " with " << c.categories.size() << " categories";
}

TEST(FileCategories, RepeatedCategoriesBuildTheSameSets)
{
    auto once = filterFor({"IMAGE"}), twice = filterFor({"IMAGE", "IMAGE"});
    EXPECT_EQ(once.ScanFileTypeDictionary(), twice.ScanFileTypeDictionary());
    EXPECT_EQ(once.ScanFileTypeDictionary().size(), 53u);
    EXPECT_EQ(getDepthScanFileType({"IMAGE", "IMAGE"}, true), getDepthScanFileType({"IMAGE"}, true));
}

TEST(FileCategories, MissingSetsRefuseEveryExtension)
{
    auto f = filterFor({"OTHER"});
    f.ClearData();
    EXPECT_FALSE(f.isScanFileType(".iso"));
    ScanFileTypeFilter chosenOnly;
    chosenOnly.SaveScanAllFileTypeDictionary(std::vector<std::string>{"IMAGE"});
    EXPECT_FALSE(chosenOnly.isScanFileType(".jpg"));

    // Rebuilding the chosen set replaces what it held.
    auto g = filterFor({"IMAGE"});
    g.SaveScanAllFileTypeDictionary(std::vector<std::string>{"AUDIO"});
    EXPECT_FALSE(g.isScanFileType(".jpg"));
    EXPECT_TRUE(g.isScanFileType(".mp3"));
}

TEST(FileCategories, DeepScanGroupsInCategoryOrderWithoutRepeats)
{
    const auto& all = FileCategoryNames();
    auto groups = getDepthScanFileType(all, true);
    std::vector<std::string> expected = kImage;
    for (const char* g : {"FILE_TYPE_OFFICE", "FILE_TYPE_ZIP", "FILE_TYPE_RIFF", "FILE_TYPE_SQLite", "FILE_TYPE_TEXT",
                          "FILE_TYPE_PDF", "FILE_TYPE_PSD", "FILE_TYPE_CAB", "FILE_TYPE_RAR", "FILE_TYPE_GZIP",
                          "FILE_TYPE_7Z", "FILE_TYPE_ISO", "FILE_TYPE_MP3", "FILE_TYPE_AMR", "FILE_TYPE_OGG",
                          "FILE_TYPE_MOV", "FILE_TYPE_OUTLOOK", "FILE_TYPE_PE", "FILE_TYPE_SWF6", "FILE_TYPE_COMMON"})
        expected.push_back(g);
    EXPECT_EQ(groups, expected);
    EXPECT_EQ(groups.size(), 27u);

    expected.pop_back();
    EXPECT_EQ(getDepthScanFileType(all, false), expected);

    struct Case {
        std::vector<std::string> categories;
        bool other;
        std::vector<std::string> groups;
    } cases[] = {
        {{}, true, {}},
        {{"OTHER"}, false, {"FILE_TYPE_OUTLOOK", "FILE_TYPE_PE", "FILE_TYPE_SWF6"}},
        {{"OTHER"}, true, {"FILE_TYPE_OUTLOOK", "FILE_TYPE_PE", "FILE_TYPE_SWF6", "FILE_TYPE_COMMON"}},
        {{"whatever"}, true, {"FILE_TYPE_OUTLOOK", "FILE_TYPE_PE", "FILE_TYPE_SWF6", "FILE_TYPE_COMMON"}},
        {{"EMAIL", "DOCUMENT"}, true,
         {"FILE_TYPE_CAB", "FILE_TYPE_RAR", "FILE_TYPE_GZIP", "FILE_TYPE_7Z", "FILE_TYPE_ZIP", "FILE_TYPE_ISO",
          "FILE_TYPE_OFFICE", "FILE_TYPE_RIFF", "FILE_TYPE_SQLite", "FILE_TYPE_TEXT", "FILE_TYPE_PDF", "FILE_TYPE_PSD"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getDepthScanFileType(c.categories, c.other), c.groups);

    auto videoFirst = getDepthScanFileType({"VIDEO", "IMAGE"}, true);
    ASSERT_EQ(videoFirst.size(), 8u);
    EXPECT_EQ(videoFirst.front(), "FILE_TYPE_MOV");
    EXPECT_EQ(std::vector<std::string>(videoFirst.begin() + 1, videoFirst.end()), kImage);
}
