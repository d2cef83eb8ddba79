#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "Configuration.h"
#include "MachineIdentity.h"
#include "PropertyList.h"
#include "QtStringHelpers.h"
#include "platform/XdgFolders.h"
#include "testsupport/TestImages.h"

namespace {

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A temporary machine: settings folder, shipped defaults, language files, network interfaces.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.settingsFolder = dir.path() + "/cache/Velmor";
        env.bundleDefaults = dir.file("Configuration.plist");
        env.netRoot = dir.file("net");
        env.routeFile = dir.file("route");
        env.osRelease = dir.file("os-release");
        env.localeName = "en_US.UTF-8";
        ::mkdir(dir.file("languages").c_str(), 0755);
        ::mkdir(env.netRoot.c_str(), 0755);
        for (const char* code : {"EN", "CN", "CF", "DE"}) {
            TextSections s;
            s["UI"]["Lang"] = code;
            writeFileAtomically(dir.file("languages/") + code + ".plist", textSectionsXml(s));
        }
        texts.setFolder(dir.file("languages"));
        bundle({{"Partner", "7"}, {"Product", "2"}, {"Language", "0"}});
    }

    void bundle(const TextDictionary& values)
    {
        writeFileAtomically(env.bundleDefaults, textDictionaryXml(values));
    }
    void stored(const TextDictionary& values)
    {
        platform::makeFolders(env.settingsFolder);
        writeFileAtomically(settingsPath(), textDictionaryXml(values));
    }
    std::string settingsPath() const { return env.settingsFolder + "/UserInfo.plist"; }
    TextDictionary onDisk() const
    {
        TextDictionary d;
        EXPECT_EQ(readTextDictionary(settingsPath(), d), PlistRead::Ok);
        return d;
    }
    void interface(const std::string& name, const std::string& mac, const std::string& type, bool device)
    {
        const std::string folder = env.netRoot + "/" + name;
        ::mkdir(folder.c_str(), 0755);
        writeText(folder + "/address", mac + "\n");
        writeText(folder + "/type", type + "\n");
        if (device)
            ::mkdir((folder + "/device").c_str(), 0755);
    }

    testsupport::TempDir dir;
    ConfigurationEnvironment env;
    NSLanguageText texts;
};

} // namespace

TEST(SettingsReadings, IntegerAndBooleanReadingsOfStoredTexts)
{
    const std::pair<const char*, int64_t> integers[] = {
        {"", 0}, {"abc", 0}, {"15", 15}, {"  -3x", -3}, {"+7", 7}, {"2026/12/20", 2026},
        {"99999999999999999999", INT64_MAX}, {"-99999999999999999999", INT64_MIN},
    };
    for (auto [text, value] : integers)
        EXPECT_EQ(integerReading(text), value) << text;
    const std::pair<const char*, bool> flags[] = {
        {"", false}, {"0", false}, {"1", true}, {"2026/12/20", true}, {"YES", true}, {"no", false},
        {"true", true}, {" 007", true}, {"-0", false}, {"000", false}, {"abc", false},
    };
    for (auto [text, value] : flags)
        EXPECT_EQ(booleanReading(text), value) << text;
}

TEST_F(Settings, AFirstRunStartsFromEmptySettings)
{
    Configuration config(env, texts);
    EXPECT_TRUE(onDisk().empty());
    EXPECT_EQ(config.getLanguage(), 0);
    EXPECT_TRUE(config.IsScanOtherType());
    EXPECT_TRUE(config.isGuide());
    EXPECT_FALSE(config.isStatInstallation());
    EXPECT_FALSE(config.isException());
    EXPECT_EQ(config.Partner(), "7");
    EXPECT_EQ(config.Product(), "2");
    EXPECT_EQ(texts.getUiText("Lang"), "EN");
    EXPECT_FALSE(config.isSIP());
}

TEST_F(Settings, MissingDefaultsMakeTheChineseEdition)
{
    ::unlink(env.bundleDefaults.c_str());
    Configuration config(env, texts);
    EXPECT_EQ(config.Partner(), "0");
    EXPECT_EQ(config.Product(), "2");
    EXPECT_EQ(config.getLanguage(), 1);
    EXPECT_EQ(texts.getUiText("Lang"), "CN");
}

TEST_F(Settings, TheLanguageRule)
{
    struct Case {
        const char* bundleLanguage;
        const char* storedKey; // nullptr: not stored
        const char* locale;
        int64_t language;
        const char* file;
    };
    const Case cases[] = {
        {"1", "0", "en_GB.UTF-8", 1, "CN"},
        {"0", nullptr, "zh_TW.UTF-8", 2, "CF"},
        {"0", nullptr, "zh_HK", 2, "CF"},
        {"0", nullptr, "zh_CN.UTF-8", 0, "EN"},
        {"0", nullptr, "ja_JP.UTF-8", 0, "EN"},
        {"0", "abc", "zh_TW.UTF-8", 0, "EN"},
        {"0", "5", "en_US", 5, "DE"},
        {"0", "15", "en_US", 15, "CN"},
        {"0", "", "zh_MO.UTF-8", 2, "CF"},
    };
    for (const auto& c : cases) {
        bundle({{"Language", c.bundleLanguage}});
        if (c.storedKey)
            stored({{"Language_Key", c.storedKey}});
        else
            ::unlink(settingsPath().c_str());
        env.localeName = c.locale;
        Configuration config(env, texts);
        EXPECT_EQ(config.getLanguage(), c.language) << c.bundleLanguage << " " << (c.storedKey ? c.storedKey : "-") << " " << c.locale;
        EXPECT_EQ(texts.getUiText("Lang"), c.file) << c.locale;
    }
}

TEST(SettingsLocales, LinuxLocaleNamesMapToTheLanguageTags)
{
    const std::pair<const char*, int64_t> cases[] = {
        {"zh_TW.UTF-8", 2}, {"zh_HK", 2}, {"zh_MO.UTF-8", 2}, {"zh-Hant-TW", 2}, {"zh_TW.Big5@x", 2},
        {"zh_CN.UTF-8", 0}, {"zh_SG", 0}, {"zh", 0}, {"ja_JP.UTF-8", 0}, {"de_DE", 0}, {"C", 0}, {"", 0},
        {"TW", 0},
    };
    for (auto [name, language] : cases)
        EXPECT_EQ(languageForLocale(name), language) << name;
}

TEST_F(Settings, StoredValuesAreReadAndEveryWriteRewritesTheFile)
{
    stored({{"Language_Key", "3"}, {"isScanOtherType", "0"}, {"Guide_Key", "1"},
            {"StatInstallation_Key", "2026/12/20"}, {"Partner", "42"}});
    {
        Configuration config(env, texts);
        EXPECT_EQ(config.getLanguage(), 3);
        EXPECT_FALSE(config.IsScanOtherType());
        EXPECT_FALSE(config.isGuide());
        EXPECT_TRUE(config.isStatInstallation());
        EXPECT_EQ(config.Partner(), "42");
        EXPECT_EQ(config.ReadData("NoSuchKey"), "");
        EXPECT_EQ(onDisk().count("NoSuchKey"), 0u);

        config.setLanguage(5);
        config.setIsScanOtherType(true);
        config.SetException(true);
        config.OpenUploadException();
        EXPECT_EQ(texts.getUiText("Lang"), "DE");
    }
    const TextDictionary d = onDisk();
    EXPECT_EQ(d.at("Language_Key"), "5");
    EXPECT_EQ(d.at("isScanOtherType"), "1");
    EXPECT_EQ(d.at("ISException"), "1");
    EXPECT_EQ(d.at("UploadException"), "1");
    Configuration again(env, texts);
    EXPECT_EQ(again.getLanguage(), 5);
    EXPECT_TRUE(again.isUploadException());
    again.CloseUploadException();
    EXPECT_FALSE(again.isUploadException());
}

TEST_F(Settings, ShippedDefaultsAreReadOnly)
{
    bundle({{"Partner", "7"}, {"Language", "0"}, {"ReportKey", "0123456789abcdef"}});
    stored({{"ReportKey", "from-the-user"}});
    Configuration config(env, texts);
    EXPECT_EQ(config.BundleValue("ReportKey"), "0123456789abcdef");
    EXPECT_EQ(config.BundleValue("NoSuchKey"), "");
    config.WriteData("changed", "ReportKey");
    EXPECT_EQ(config.BundleValue("ReportKey"), "0123456789abcdef");
}

TEST_F(Settings, GuideAndReportFlags)
{
    stored({{"Guide_Key", "0"}});
    Configuration config(env, texts);
    EXPECT_TRUE(config.isGuide());
    config.SaveGuide();
    EXPECT_FALSE(config.isGuide());
    config.SaveStatInstallation();
    EXPECT_TRUE(config.isStatInstallation());
    EXPECT_FALSE(config.isStatActive());
    config.SaveStatActive();
    EXPECT_TRUE(config.isStatActive());
    EXPECT_TRUE(config.isStatInstallation()); // a stored date reads as installed
    config.WriteData("2020/01/01", "StatInstallation_Key");
    EXPECT_FALSE(config.isStatActive());
}

TEST_F(Settings, ADamagedSettingsFileIsKeptAside)
{
    platform::makeFolders(env.settingsFolder);
    writeText(settingsPath(), "<plist><dict><key>Language_Key</key><string>5");
    Configuration config(env, texts);
    EXPECT_TRUE(config.keptBackup());
    std::ifstream backup(config.BackupPath());
    std::string kept((std::istreambuf_iterator<char>(backup)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "<plist><dict><key>Language_Key</key><string>5");
    EXPECT_TRUE(onDisk().empty());
    config.SaveGuide();
    EXPECT_EQ(onDisk().at("Guide_Key"), "1");
}

TEST_F(Settings, ValuesOfTheWrongTypeReadAsAbsent)
{
    platform::makeFolders(env.settingsFolder);
    writeText(settingsPath(), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>Language_Key</key><integer>5</integer>
  <key>isScanOtherType</key><false/>
  <key>Guide_Key</key><string>1</string>
</dict></plist>)");
    Configuration config(env, texts);
    EXPECT_FALSE(config.keptBackup());
    EXPECT_EQ(config.ReadData("Language_Key"), "");
    EXPECT_EQ(config.getLanguage(), 0); // from the locale, as for an absent key
    EXPECT_TRUE(config.IsScanOtherType());
    EXPECT_FALSE(config.isGuide());
}

TEST_F(Settings, AnUnwritableFolderKeepsSettingsForTheRun)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere";
    platform::makeFolders(env.settingsFolder);
    ::chmod(env.settingsFolder.c_str(), 0555);
    {
        Configuration config(env, texts);
        config.SaveGuide();
        EXPECT_FALSE(config.isGuide());
    }
    ::chmod(env.settingsFolder.c_str(), 0755);
    struct stat st {};
    EXPECT_NE(::stat(settingsPath().c_str(), &st), 0);
}

TEST_F(Settings, TheMachineCodeComesFromThePrimaryInterface)
{
    interface("lo", "00:00:00:00:00:00", "772", false);
    interface("eth0", "00:1c:42:ab:cd:ef", "1", true);
    interface("wlan0", "12:34:56:78:9a:bc", "1", true);
    interface("docker0", "02:42:00:00:00:01", "1", false);

    // The default route names the interface.
    writeText(env.routeFile, "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                             "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\n"
                             "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\n");
    EXPECT_EQ(Configuration(env, texts).macAddress(), "18:52:86:120:154:188");

    // Without one, the first Ethernet interface of a device.
    ::unlink(env.routeFile.c_str());
    Configuration config(env, texts);
    EXPECT_EQ(config.macAddress(), "0:28:66:171:205:239");
    EXPECT_EQ(config.MachineCode(), md5("0:28:66:171:205:239"));
    EXPECT_EQ(config.MachineCode().size(), 32u);
}

TEST_F(Settings, NoInterfaceGivesZeros)
{
    interface("lo", "00:00:00:00:00:00", "772", false);
    writeText(env.routeFile, "Iface\tDestination\tGateway\tFlags\n../../etc\t00000000\t0\t0003\n");
    Configuration config(env, texts);
    EXPECT_EQ(config.macAddress(), "0:0:0:0:0:0");
    EXPECT_EQ(config.MachineCode(), md5("0:0:0:0:0:0"));
}

TEST_F(Settings, SystemVersionFromOsRelease)
{
    writeText(env.osRelease, "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\nID=debian\n");
    EXPECT_EQ(Configuration(env, texts).SysVersion(), "12");
    writeText(env.osRelease, "VERSION_ID=22.04\n");
    EXPECT_EQ(systemVersionFrom(env.osRelease), "22.04");
    ::unlink(env.osRelease.c_str());
    EXPECT_EQ(systemVersionFrom(env.osRelease), "");
}

TEST_F(Settings, DownloadOriginFromTheExtendedAttribute)
{
    Configuration config(env, texts);
    EXPECT_EQ(config.ChannelAddress(), "unknown");
    const std::string url = "https://example.org/velmor.tar.gz";
    if (::setxattr(env.bundleDefaults.c_str(), "user.xdg.origin.url", url.data(), url.size(), 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    EXPECT_EQ(config.ChannelAddress(), "unknown"); // computed once
    EXPECT_EQ(config.GetChannelDownloadURL(), url);
    EXPECT_EQ(downloadOriginOf(dir.file("missing")), "unknown");
}
