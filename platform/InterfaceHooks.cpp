#include "platform/InterfaceHooks.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<InterfaceHooks*> g_hooks{nullptr};
RecordingHooks& standIn()
{
    static RecordingHooks h;
    return h;
}
} // namespace

InterfaceHooks& hooks()
{
    InterfaceHooks* h = g_hooks.load();
    return h ? *h : standIn();
}

void setHooks(InterfaceHooks* h) { g_hooks.store(h); }

int RecordingHooks::runModalAlert(const AlertText& alert)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_alerts.push_back(alert);
    return alertAnswer;
}

// The stand-in has no language file: every key reads as its own name, so tests can see which
// text was asked for.
std::string RecordingHooks::languageText(const std::string& section, const std::string& key) { return key; }

bool RecordingHooks::decodePicture(const uint8_t*, size_t, int, EncodedPicture&) { return false; }

std::vector<AlertText> RecordingHooks::alerts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_alerts;
}

void RecordingHooks::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_alerts.clear();
}

} // namespace platform
