#include "NSLanguageText.h"

#include "ResourcePaths.h"

namespace {
const char* const kCodes[NSLanguageText::kLanguageCount] = {"EN", "CN", "CF", "JP", "KR", "DE",
                                                            "RU", "EG", "PT", "ES", "FR", "ID"};
const char* const kLocales[NSLanguageText::kLanguageCount] = {
    "en_GB", "zh_CN", "zh_HK", "ja_JP", "ko_KR", "de_DE", "ru_RU", "ar_EG", "pt_PT", "es_ES", "fr_FR", "id_ID"};
} // namespace

const char* const NSLanguageText::kSections[14] = {
    "UI",           "Title",         "DiskScanModeView", "SelectFileTypeView", "ScanFileView",
    "RecoveryView", "Menu",          "AboutView",        "CheckUpdateView",    "FeedbackView",
    "DownloadPackageView", "URL",    "Message",          "RangeSetWindow"};

NSLanguageText& NSLanguageText::shareInstance()
{
    static NSLanguageText instance;
    return instance;
}

std::string NSLanguageText::languageCode(int64_t language)
{
    return language >= 0 && language < kLanguageCount ? kCodes[language] : "CN";
}

std::string NSLanguageText::languageLocale(int64_t language)
{
    return language >= 0 && language < kLanguageCount ? kLocales[language] : "";
}

NSLanguageText::NSLanguageText(std::string folder)
    : m_folder(std::move(folder)), m_DicLanguage(std::make_shared<const TextSections>())
{
}

void NSLanguageText::setFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_folder = folder;
}

void NSLanguageText::LoadLanguageTextData(int64_t language)
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        folder = m_folder.empty() ? languageFolder() : m_folder;
    }
    auto table = std::make_shared<TextSections>();
    // A missing or unreadable file leaves every section empty, so nothing of the previous
    // language survives.
    if (readTextSections(folder + "/" + languageCode(language) + ".plist", *table) != PlistRead::Ok)
        table->clear();
    std::lock_guard<std::mutex> lock(m_lock);
    m_DicLanguage = std::move(table);
}

std::shared_ptr<const TextSections> NSLanguageText::current() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_DicLanguage;
}

std::string NSLanguageText::text(const std::string& section, const std::string& key) const
{
    const auto table = current();
    const auto s = table->find(section);
    if (s == table->end())
        return {};
    const auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
}
