// Which preview window a found file opens, from its display name's extension alone; the tests
// of the file-type support are asked in a fixed order and the first that answers decides.
#pragma once

#include <string>

enum class PreviewWindowKind { Hex, Video, Sound, Picture, Document, QuickLook };

// The extension is Suffix of the name: lower-cased with its dot, or the whole lower-cased name.
PreviewWindowKind choosePreviewWindow(const std::string& fileName);

// A click of the result list opens a preview when it comes within 500 ms of the last first click;
// a later click starts over as a first click. Every click within the time opens again.
class DoubleClickGate {
public:
    static constexpr double kIntervalMs = 500;
    // nowMs: milliseconds since 1970. True when this click opens the preview.
    bool click(double nowMs);

private:
    double m_firstClickMs = 0;
};
