#include "Configuration.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "MachineIdentity.h"
#include "QtStringHelpers.h"
#include "ResourcePaths.h"
#include "platform/XdgFolders.h"

#ifndef VELMOR_VERSION
#define VELMOR_VERSION "0"
#endif

namespace {

size_t skipSpace(const std::string& t, size_t i)
{
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i])))
        ++i;
    return i;
}

std::string valueOr(const TextDictionary& dict, const char* key, const char* fallback)
{
    const auto it = dict.find(key);
    return it == dict.end() || it->second.empty() ? fallback : it->second;
}

} // namespace

int64_t integerReading(const std::string& text)
{
    size_t i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // Out-of-range numbers stop at the limit rather than wrap.
        if (value > (INT64_MAX - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

bool booleanReading(const std::string& text)
{
    size_t i = skipSpace(text, 0);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

ConfigurationEnvironment ConfigurationEnvironment::system()
{
    ConfigurationEnvironment env;
    env.settingsFolder = platform::cachesFolder() + "/Velmor";
    env.bundleDefaults = bundleDefaultsPath();
    env.localeName = preferredLocaleName();
    return env;
}

Configuration& Configuration::shareInstance()
{
    static Configuration instance(ConfigurationEnvironment::system(), NSLanguageText::shareInstance());
    return instance;
}

Configuration::Configuration(const ConfigurationEnvironment& env, NSLanguageText& texts)
    : m_env(env), m_texts(texts)
{
    platform::makeFolders(m_env.settingsFolder);
    m_SaveFileDataPath = m_env.settingsFolder + "/UserInfo.plist";
    loadSettingsFile();

    readTextDictionary(m_env.bundleDefaults, m_DicBundle);
    const TextDictionary& bundle = m_DicBundle;
    const std::string storedPartner = ReadData("Partner");
    m_strPartner = storedPartner.empty() ? valueOr(bundle, "Partner", "0") : storedPartner;
    m_strProduct = valueOr(bundle, "Product", "2");
    const std::string bundleLanguage = valueOr(bundle, "Language", "1");

    int64_t language;
    if (integerReading(bundleLanguage) == 1)
        language = 1; // the Chinese-market edition always speaks Chinese
    else if (const std::string stored = ReadData("Language_Key"); !stored.empty())
        language = integerReading(stored);
    else
        language = sysLanguage();
    m_Language.store(language);
    m_texts.LoadLanguageTextData(language);

    const std::string scanOther = ReadData("isScanOtherType");
    m_IsScanOtherType.store(scanOther.empty() ? true : booleanReading(scanOther));

    m_macAddress = primaryMacAddressText(m_env.netRoot, m_env.routeFile);
    m_MachineCode = md5(m_macAddress);
    m_NumberSysVersion = systemVersionFrom(m_env.osRelease);
}

void Configuration::loadSettingsFile()
{
    std::lock_guard<std::mutex> lock(m_lock);
    const PlistRead r = readTextDictionary(m_SaveFileDataPath, m_DicSaveData);
    if (r == PlistRead::Ok)
        return;
    m_DicSaveData.clear();
    if (r == PlistRead::Unreadable) {
        // Keep the damaged file for the user instead of silently replacing their settings.
        if (std::rename(m_SaveFileDataPath.c_str(), BackupPath().c_str()) == 0) {
            m_keptBackup = true;
            std::printf("【日志】[配置文件] 无法读取，已另存为(%s)\n", BackupPath().c_str());
        } else {
            m_fileWritable = false;
            std::printf("【日志】[配置文件] 无法读取，也无法另存(%s)\n", m_SaveFileDataPath.c_str());
            return;
        }
    }
    if (!writeSettingsLocked())
        std::printf("【日志】[配置文件] 创建文件失败(%s)\n", m_SaveFileDataPath.c_str());
}

bool Configuration::writeSettingsLocked()
{
    if (!m_fileWritable)
        return false;
    return writeFileAtomically(m_SaveFileDataPath, textDictionaryXml(m_DicSaveData));
}

std::string Configuration::ReadData(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_DicSaveData.find(key);
    return it == m_DicSaveData.end() ? std::string() : it->second;
}

void Configuration::WriteData(const std::string& value, const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_DicSaveData[key] = value;
    writeSettingsLocked(); // a failed write keeps the value for this run only
}

void Configuration::setLanguage(int64_t language)
{
    m_Language.store(language);
    m_texts.LoadLanguageTextData(language);
    WriteData(std::to_string(language), "Language_Key");
}

int64_t Configuration::sysLanguage() const { return languageForLocale(m_env.localeName); }

std::string Configuration::macAddress() const { return m_macAddress; }

std::string Configuration::GetBundleVersion() const { return VELMOR_VERSION; }

std::string Configuration::ChannelAddress()
{
    std::call_once(m_channelOnce, [this] { m_strChannelAddress = GetChannelDownloadURL(); });
    return m_strChannelAddress;
}

std::string Configuration::GetChannelDownloadURL() const { return downloadOriginOf(m_env.bundleDefaults); }

std::string Configuration::BundleValue(const std::string& key) const
{
    const auto it = m_DicBundle.find(key);
    return it == m_DicBundle.end() ? std::string() : it->second;
}

bool Configuration::isGuide() const
{
    const std::string v = ReadData("Guide_Key");
    return !(!v.empty() && booleanReading(v));
}

void Configuration::SaveGuide() { WriteData("1", "Guide_Key"); }

void Configuration::setIsScanOtherType(bool on)
{
    m_IsScanOtherType.store(on);
    WriteData(on ? "1" : "0", "isScanOtherType");
}

bool Configuration::isStatInstallation() const { return booleanReading(ReadData("StatInstallation_Key")); }

void Configuration::SaveStatInstallation() { WriteData("1", "StatInstallation_Key"); }

std::string Configuration::todayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char buf[32];
    return std::strftime(buf, sizeof buf, "%Y/%m/%d", &local) ? std::string(buf) : std::string();
}

bool Configuration::isStatActive() const { return ReadData("StatInstallation_Key") == todayText(); }

void Configuration::SaveStatActive() { WriteData(todayText(), "StatInstallation_Key"); }

void Configuration::SetException(bool on) { WriteData(on ? "1" : "0", "ISException"); }

bool Configuration::isException() const { return booleanReading(ReadData("ISException")); }

void Configuration::OpenUploadException() { WriteData("1", "UploadException"); }

void Configuration::CloseUploadException() { WriteData("0", "UploadException"); }

bool Configuration::isUploadException() const { return booleanReading(ReadData("UploadException")); }
