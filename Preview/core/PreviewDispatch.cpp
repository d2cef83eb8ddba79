#include "Preview/core/PreviewDispatch.h"

#include "App/core/StringHelpers.h"
#include "file_support/common/FileSupportManager.h"

PreviewWindowKind choosePreviewWindow(const std::string& fileName)
{
    const std::string ext = Suffix(fileName);
    struct Row {
        bool (*test)(const std::string&);
        PreviewWindowKind kind;
    };
    static const Row kOrder[] = {
        {&FileSupportManager::isNoPreView, PreviewWindowKind::Hex},
        {&FileSupportManager::isPreviewVideo, PreviewWindowKind::Video},
        {&FileSupportManager::isPreviewAudio, PreviewWindowKind::Sound},
        {&FileSupportManager::isPreviewImage, PreviewWindowKind::Picture},
        {&FileSupportManager::isPreviewText, PreviewWindowKind::Document},
        {&FileSupportManager::isPreviewPackge, PreviewWindowKind::Document},
    };
    for (const Row& row : kOrder)
        if (row.test(ext))
            return row.kind;
    return PreviewWindowKind::QuickLook;
}

bool DoubleClickGate::click(double nowMs)
{
    if (nowMs - m_firstClickMs > kIntervalMs) {
        m_firstClickMs = nowMs;
        return false;
    }
    return true;
}
