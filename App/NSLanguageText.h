// The texts of the current interface language. Every visible text and web address is looked up
// by section and key; a missing file, section or key answers "". Loads run on the main thread;
// lookups may come from any thread: a load swaps in the new table whole.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "PropertyList.h"

class NSLanguageText {
public:
    static NSLanguageText& shareInstance();

    // The file code of a language number ("EN" for 0, ...); "CN" outside 0-11.
    static std::string languageCode(int64_t language);
    // The locale named in the language log line; "" outside 0-11.
    static std::string languageLocale(int64_t language);
    static constexpr int kLanguageCount = 12;
    // The fourteen sections every language file holds.
    static const char* const kSections[14];

    explicit NSLanguageText(std::string folder = {}); // "" : the installed language folder
    void setFolder(const std::string& folder);

    // Replaces the loaded texts by those of the language's file (nothing when it is missing).
    void LoadLanguageTextData(int64_t language);

    // Lookup in any section by name; "" when missing.
    std::string text(const std::string& section, const std::string& key) const;

    std::string getUiText(const std::string& key) const { return text("UI", key); }
    std::string getTitleText(const std::string& key) const { return text("Title", key); }
    std::string getDiskScanModeView(const std::string& key) const { return text("DiskScanModeView", key); }
    std::string getSelectFileTypeView(const std::string& key) const { return text("SelectFileTypeView", key); }
    std::string getScanFileView(const std::string& key) const { return text("ScanFileView", key); }
    std::string getRecoveryView(const std::string& key) const { return text("RecoveryView", key); }
    std::string getMenu(const std::string& key) const { return text("Menu", key); }
    std::string getAbout(const std::string& key) const { return text("AboutView", key); }
    std::string getCheckUpdateView(const std::string& key) const { return text("CheckUpdateView", key); }
    std::string getFeedbackView(const std::string& key) const { return text("FeedbackView", key); }
    std::string getDownloadPackageView(const std::string& key) const { return text("DownloadPackageView", key); }
    std::string getURL(const std::string& key) const { return text("URL", key); }
    std::string getMessage(const std::string& key) const { return text("Message", key); }
    std::string getRangeSetWindow(const std::string& key) const { return text("RangeSetWindow", key); }

    static std::string UiText(const std::string& key) { return shareInstance().getUiText(key); }
    static std::string TitleText(const std::string& key) { return shareInstance().getTitleText(key); }
    static std::string DiskScanModeView(const std::string& key) { return shareInstance().getDiskScanModeView(key); }
    static std::string SelectFileTypeView(const std::string& key) { return shareInstance().getSelectFileTypeView(key); }
    static std::string ScanFileView(const std::string& key) { return shareInstance().getScanFileView(key); }
    static std::string RecoveryView(const std::string& key) { return shareInstance().getRecoveryView(key); }
    static std::string Menu(const std::string& key) { return shareInstance().getMenu(key); }
    static std::string About(const std::string& key) { return shareInstance().getAbout(key); }
    static std::string CheckUpdateVie(const std::string& key) { return shareInstance().getCheckUpdateView(key); }
    static std::string FeedbackView(const std::string& key) { return shareInstance().getFeedbackView(key); }
    static std::string DownloadPackageView(const std::string& key) { return shareInstance().getDownloadPackageView(key); }
    static std::string URL(const std::string& key) { return shareInstance().getURL(key); }
    static std::string Message(const std::string& key) { return shareInstance().getMessage(key); }
    static std::string RangeSetWindow(const std::string& key) { return shareInstance().getRangeSetWindow(key); }

private:
    std::shared_ptr<const TextSections> current() const;

    mutable std::mutex m_lock; // guards the two members below, never held during a lookup
    std::string m_folder;
    std::shared_ptr<const TextSections> m_DicLanguage;
};
