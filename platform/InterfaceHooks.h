// What engine code asks of the interface without linking it: a modal alert, language texts and
// settings it must read, and decoding a picture. The application installs its implementation at
// start-up; until then (and in engine tests) a RecordingHooks answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct AlertText {
    std::string message;     // bold line; usually empty
    std::string informative; // the text itself
    std::vector<std::string> buttons;
};

// A decoded picture scaled to fit a box, handed back as encoded PNG bytes.
struct EncodedPicture {
    std::vector<uint8_t> png;
    int width = 0;  // of the original picture
    int height = 0;
};

class InterfaceHooks {
public:
    virtual ~InterfaceHooks() = default;
    // Shows a modal alert on the interface thread and waits; answers 1000 for the first button,
    // 1001 for the second, and so on. May be called from any thread.
    virtual int runModalAlert(const AlertText& alert) = 0;
    // Text of a key in a section of the current language file, or "" when it is missing.
    virtual std::string languageText(const std::string& section, const std::string& key) = 0;
    // The settings' language number (0-11).
    virtual int64_t languageNumber() = 0;
    // True only when the system reports its integrity protection as disabled.
    virtual bool isSIP() = 0;
    // Decodes picture bytes and scales them to fit maxEdge x maxEdge (0: unscaled). False when
    // the bytes are no picture the interface can read.
    virtual bool decodePicture(const uint8_t* data, size_t size, int maxEdge, EncodedPicture& out) = 0;
};

InterfaceHooks& hooks();
void setHooks(InterfaceHooks* hooks); // nullptr restores the recording stand-in

// Records every alert and answers with canned values; the stand-in and the fake of tests.
class RecordingHooks : public InterfaceHooks {
public:
    int runModalAlert(const AlertText& alert) override;
    std::string languageText(const std::string& section, const std::string& key) override;
    int64_t languageNumber() override { return language; }
    bool isSIP() override { return sipDisabled; }
    bool decodePicture(const uint8_t* data, size_t size, int maxEdge, EncodedPicture& out) override;

    std::vector<AlertText> alerts() const;
    void clear();

    int alertAnswer = 1000;
    int64_t language = 0;
    bool sipDisabled = false;

private:
    mutable std::mutex m_lock;
    std::vector<AlertText> m_alerts;
};

} // namespace platform
