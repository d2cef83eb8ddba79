// The settings of the process: the per-user "UserInfo.plist" (in the Velmor folder of the user's
// cache folder), the read-only defaults "Configuration.plist" shipped with the program, the
// interface language, and the machine facts that reports carry. Writers run on the main thread;
// any thread may read.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "NSLanguageText.h"
#include "PropertyList.h"

// Where the settings come from; tests point every entry into a temporary folder.
struct ConfigurationEnvironment {
    std::string settingsFolder; // holds "UserInfo.plist"
    std::string bundleDefaults; // the "Configuration.plist" path
    std::string netRoot = "/sys/class/net";
    std::string routeFile = "/proc/net/route";
    std::string osRelease = "/etc/os-release";
    std::string localeName; // the user's first locale, such as "zh_TW.UTF-8"

    static ConfigurationEnvironment system();
};

// Readings of stored texts: the integer is the leading (signed) decimal number after white
// space, 0 without digits; the flag is true when the text, after white space, a sign and
// leading zeros, starts with Y, y, T, t or 1-9.
int64_t integerReading(const std::string& text);
bool booleanReading(const std::string& text);

class Configuration {
public:
    static Configuration& shareInstance();

    Configuration(const ConfigurationEnvironment& env, NSLanguageText& texts);
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // Settings file.
    std::string ReadData(const std::string& key) const; // "" when absent
    void WriteData(const std::string& value, const std::string& key);
    const std::string& SaveFileDataPath() const { return m_SaveFileDataPath; }

    // Language.
    int64_t getLanguage() const { return m_Language.load(); }
    void setLanguage(int64_t language);
    int64_t sysLanguage() const;

    // Identity and environment.
    const std::string& Partner() const { return m_strPartner; }
    const std::string& Product() const { return m_strProduct; }
    const std::string& MachineCode() const { return m_MachineCode; }
    std::string macAddress() const;
    const std::string& SysVersion() const { return m_NumberSysVersion; }
    const std::string& GetSysVersion() const { return m_NumberSysVersion; }
    std::string GetBundleVersion() const;
    // Whether the system's integrity protection is switched off; Linux has none to switch off.
    bool isSIP() const { return false; }
    std::string ChannelAddress(); // computed on first call, then kept
    std::string GetChannelDownloadURL() const;
    // A value of the shipped defaults, such as the report server's host or the report key; ""
    // when absent. These are read-only: "UserInfo.plist" never overrides them.
    std::string BundleValue(const std::string& key) const;

    // Flags kept in the settings file.
    bool isGuide() const;
    void SaveGuide();
    bool IsScanOtherType() const { return m_IsScanOtherType.load(); }
    void setIsScanOtherType(bool on);
    bool isStatInstallation() const;
    void SaveStatInstallation();
    bool isStatActive() const;
    void SaveStatActive();
    void SetException(bool on);
    bool isException() const;
    void OpenUploadException();
    void CloseUploadException();
    bool isUploadException() const;
    bool isDebugLog() const { return m_isDebugLog.load(); }
    void setIsDebugLog(bool on) { m_isDebugLog.store(on); }

    // True when an unreadable settings file was found and moved aside (to BackupPath()).
    bool keptBackup() const { return m_keptBackup; }
    std::string BackupPath() const { return m_SaveFileDataPath + ".bak"; }

private:
    void loadSettingsFile();
    bool writeSettingsLocked();
    static std::string todayText();

    ConfigurationEnvironment m_env;
    NSLanguageText& m_texts;
    std::string m_SaveFileDataPath;
    mutable std::mutex m_lock; // guards m_DicSaveData and the file
    TextDictionary m_DicSaveData;
    bool m_fileWritable = true; // false while an unreadable file could not be kept aside
    bool m_keptBackup = false;
    std::atomic<int64_t> m_Language{0};
    std::string m_strPartner;
    std::string m_strProduct;
    TextDictionary m_DicBundle;
    std::string m_NumberSysVersion;
    std::string m_MachineCode;
    std::string m_macAddress;
    std::once_flag m_channelOnce;
    std::string m_strChannelAddress;
    std::atomic<bool> m_IsScanOtherType{true};
    std::atomic<bool> m_isDebugLog{false};
};
