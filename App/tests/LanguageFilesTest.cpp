// The twelve language files made from App/languages/texts.tsv: every key the interface looks up
// is there in every language, and format texts take the same arguments in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "NSLanguageText.h"
#include "PropertyList.h"
#include "ResourcePaths.h"
#include "TextFormat.h"

namespace {

// The keys the windows look up, by section. A window that looks up a new key adds it here.
const std::map<std::string, std::vector<std::string>> kLookedUp = {
    {"UI",
     {"NextBt", "ScanBt", "StopScanBt", "RecoveryBt", "QQBt", "QQBtImage", "MobileBt",
      "SaveScanBt", "ImportScanBt", "BackHomeBt", "BackBt", "HelpBt", "CancelBt", "OKBt",
      "HighSierraTitle", "SelectDiskTitle", "ScanModeTitle", "SelectFileTypeTitle",
      "DiskListName", "DiskListType", "DiskListAllSpace", "DiskListCanSpace", "DiskListPos",
      "SelectDisk2", "SelectScanMode1", "SelectScanModeImageType", "ReSelectBt", "ContinueBt",
      "OpenBt", "Loading", "HexBt", "GuideTitle", "GuidePCTitle", "GuidePCText", "GuideIOSTitle",
      "GuideIOSText", "OpenWithDefaultApp"}},
    {"Title",
     {"SelectRecoverType", "SelectRecoverFile", "SavePathDiskTitle", "SavePathTitle",
      "RecoveredCount", "InRecovering", "RecoverFailedCount", "RecoverWrittenCount", "RecoverDiskFull", "ErrWhenOpenHistoryObject",
      "ErrHistoryDiskAmbiguous", "ErrWhenReadHistoryObject", "ErrWhenSaveHistoryObject"}},
    {"DiskScanModeView",
     {"Mode1Name", "Mode1Time", "Mode1Title", "Mode2Name", "Mode2Time", "Mode2Title", "Mode3Name",
      "Mode3Time", "Mode3Title", "SelectDiskPosImage", "SelectScanModeImage",
      "SelectScanFileTypeImage"}},
    {"SelectFileTypeView",
     {"AllTypeText", "AllTypeTitleText", "ImageTypeText", "ImageTypeTitleText",
      "DocumentTypeText", "DocumentTypeTitleText", "EmailTypeText", "EmailTypeTitleText",
      "AudioTypeText", "AudioTypeTitleText", "VideoTypeText", "VideoTypeTitleText",
      "OtheTypeText", "OtheTypeTitleText", "SelectDiskPosImage", "ShowScanModeImage",
      "ShowScanFileTypeImage"}},
    {"ScanFileView",
     {"ScanTimeText2", "ScanTitle", "ScanText", "LoadText", "ScanText2", "ScanText3", "ScanText4",
      "FindText", "ScanText5", "FindText2", "ScanTimeText", "ScanPausedText"}},
    {"RecoveryView",
     {"ScanProgressText", "RecoveryText2", "OKBt", "CancelBt", "StopSave", "CreateChildFileTitle",
      "isCreateChildFileBt", "SelectRecoveryPrompt", "Search", "TypeBt", "PathBt", "TimeBt",
      "SelecAllNameBt", "SelecAllBt", "ListSizeTitle", "ListTypeTitle", "ListTimeTitle",
      "ListPreviewTitle", "PreviewPrompt", "PreviewMode", "ListMode", "SwitchDeepScanBt"}},
    {"Menu",
     {"AboutMenu", "UpdateMenu", "OutApp", "Feedback", "HelpMenu", "LanguageMenu"}},
    {"AboutView",
     {"ShowVersion", "Official", "CompanyTitle"}},
    {"CheckUpdateView",
     {"UpdateAppBt", "CloesBt"}},
    {"FeedbackView",
     {"TitleText", "ContentTitleText", "ContactTitleText", "Contact", "SubmitBt", "CloesBt"}},
    {"DownloadPackageView",
     {"Check", "UpLoading", "Downlaoding", "OpenInstall", "Downloadfailed", "Run",
      "iPhoenRecoveryTitle", "iPhoneRecoveryInstructions"}},
    {"URL",
     {"ServiceURL", "HelpUrl", "HighSierraHelpUrl", "NewVersioneURL", "OpenAppName",
      "DownloadPackageURL", "OfficialButton"}},
    {"Message",
     {"WrongDisk", "DiskScanLogError", "ReadDataErr", "GoHomeWhenScanning", "ScanRangeInvalid", "RecoverWhenScanning",
      "NtfsNotWrite", "SavePathNotWritable", "SaveScanWhenScanning", "Continue", "RetScan", "IsContinue", "Prompt",
      "FileIsNoExists", "HasUpdate", "NotUpdate", "inputSuggest", "suggestOK", "suggestFail",
      "SelectPhotoNum", "ErrNetworkLost", "OK", "OpenFolderFailed", "OpenWithDefaultAppAsk",
      "OpenWithDefaultAppRefused"}},
    {"RangeSetWindow",
     {"Title", "OKBt", "CancelBt"}},
};

enum Kind { T, I, D }; // text, integer, decimal argument

// Format texts and the arguments their callers pass, in order; every other text takes none.
const std::map<std::pair<std::string, std::string>, std::vector<Kind>> kFormats = {
    {{"Title", "SavePathTitle"}, {T}},
    {{"Title", "RecoveredCount"}, {I, I}},
    {{"Title", "InRecovering"}, {T}},
    {{"Title", "RecoverFailedCount"}, {I}},
    {{"Title", "RecoverWrittenCount"}, {I}},
    {{"Message", "OpenFolderFailed"}, {T}},
    {{"ScanFileView", "ScanTimeText2"}, {T, T, T}},
    {{"ScanFileView", "ScanTitle"}, {T}},
    {{"ScanFileView", "ScanText2"}, {T, I, I}},
    {{"ScanFileView", "ScanText3"}, {T, I, I}},
    {{"ScanFileView", "ScanText4"}, {T, T}},
    {{"ScanFileView", "ScanText5"}, {T, T}},
    {{"ScanFileView", "FindText"}, {I}},
    {{"ScanFileView", "FindText2"}, {I}},
    {{"RecoveryView", "ScanProgressText"}, {T, D}},
    {{"RecoveryView", "RecoveryText2"}, {T, T, T, T, I}},
    {{"RecoveryView", "CreateChildFileTitle"}, {T}},
    {{"RecoveryView", "SelectRecoveryPrompt"}, {T, T}},
    {{"AboutView", "ShowVersion"}, {T}},
    {{"AboutView", "Official"}, {T}},
    {{"Message", "SelectPhotoNum"}, {I}},
    {{"Message", "OpenWithDefaultAppAsk"}, {T}},
    {{"Message", "OpenWithDefaultAppRefused"}, {T}},
};

Kind kindOf(const std::string& placeholder)
{
    if (placeholder == "@")
        return T;
    return placeholder.back() == 'f' ? D : I;
}

std::string fileOf(const std::string& code) { return std::string(VELMOR_LANGUAGE_DIR) + "/" + code + ".plist"; }

class LanguageFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (int n = 0; n < NSLanguageText::kLanguageCount; ++n) {
            const std::string code = NSLanguageText::languageCode(n);
            ASSERT_EQ(readTextSections(fileOf(code), s_files[code]), PlistRead::Ok) << code;
        }
    }
    static std::map<std::string, TextSections> s_files;
};
std::map<std::string, TextSections> LanguageFiles::s_files;

} // namespace

TEST_F(LanguageFiles, EveryFileHoldsTheFourteenSections)
{
    for (const auto& [code, sections] : s_files) {
        EXPECT_EQ(sections.size(), 14u) << code;
        for (const char* name : NSLanguageText::kSections)
            EXPECT_TRUE(sections.count(name)) << code << " lacks " << name;
    }
}

TEST_F(LanguageFiles, EveryLookedUpKeyHasATextInEveryLanguage)
{
    for (const auto& [code, sections] : s_files)
        for (const auto& [section, keys] : kLookedUp)
            for (const auto& key : keys) {
                const auto s = sections.find(section);
                ASSERT_NE(s, sections.end()) << code << " " << section;
                const auto k = s->second.find(key);
                EXPECT_TRUE(k != s->second.end() && !k->second.empty()) << code << " " << section << "/" << key;
            }
}

TEST_F(LanguageFiles, EveryLanguageHasTheSameKeys)
{
    const TextSections& english = s_files.at("EN");
    for (const auto& [code, sections] : s_files)
        for (const auto& [section, texts] : english) {
            std::set<std::string> want, have;
            for (const auto& kv : texts)
                want.insert(kv.first);
            for (const auto& kv : sections.at(section))
                have.insert(kv.first);
            EXPECT_EQ(have, want) << code << " " << section;
        }
}

TEST_F(LanguageFiles, PlaceholdersAgreeAcrossLanguages)
{
    for (const auto& [code, sections] : s_files)
        for (const auto& [section, texts] : sections)
            for (const auto& [key, text] : texts) {
                auto found = TextPlaceholders(text);
                std::sort(found.begin(), found.end());
                const auto expected = kFormats.find({section, key});
                const std::vector<Kind> kinds = expected == kFormats.end() ? std::vector<Kind>() : expected->second;
                ASSERT_EQ(found.size(), kinds.size()) << code << " " << section << "/" << key << ": " << text;
                for (size_t i = 0; i < found.size(); ++i) {
                    EXPECT_EQ(found[i].argument, static_cast<int>(i + 1)) << code << " " << key << ": " << text;
                    EXPECT_EQ(kindOf(found[i].placeholder), kinds[i]) << code << " " << key << ": " << text;
                }
                auto english = TextPlaceholders(s_files.at("EN").at(section).at(key));
                std::sort(english.begin(), english.end());
                EXPECT_EQ(found, english) << code << " " << section << "/" << key;
            }
}

TEST_F(LanguageFiles, WebAddressesAreHttpsOrAName)
{
    for (const auto& [code, sections] : s_files)
        for (const auto& [key, text] : sections.at("URL")) {
            if (key != "OpenAppName") {
                EXPECT_EQ(text.rfind("https://", 0), 0u) << code << " " << key;
            }
        }
}

TEST(LanguageFilesPlace, TheProgramFindsThemBesideItsOwnFolder)
{
    // Programs in <build>/bin and <build>/App both look in <build>/share/velmor.
    char* found = ::realpath(languageFolder().c_str(), nullptr);
    char* made = ::realpath(VELMOR_LANGUAGE_DIR, nullptr);
    ASSERT_NE(found, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(found, made);
    std::free(found);
    std::free(made);
    TextDictionary defaults;
    EXPECT_EQ(readTextDictionary(bundleDefaultsPath(), defaults), PlistRead::Ok);
    EXPECT_EQ(defaults["Language"], "0");
}
