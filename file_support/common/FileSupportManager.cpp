#include "file_support/common/FileSupportManager.h"

#include <strings.h>

#include "platform/InterfaceHooks.h"

namespace {

const char* const kImageExtensions[] = {".bmp", ".jpg", ".ai",  ".png",  ".ico", ".gif", ".pdf",
                                        ".cr2", ".icns", ".tif", ".tiff", ".nef", ".psd"};
const char* const kTextExtensions[] = {".url", ".h",   ".cpp",  ".c",   ".xib", ".m",    ".mm",   ".ini",
                                       ".xml", ".txt", ".htm",  ".html", ".php", ".css",  ".java", ".hpp",
                                       ".sh",  ".map", ".swift", ".plist", ".log", ".json", ".js"};

template <size_t N>
bool inList(const char* const (&list)[N], const std::string& ext)
{
    for (const char* e : list)
        if (strcasecmp(e, ext.c_str()) == 0)
            return true;
    return false;
}

} // namespace

bool FileSupportManager::isPreviewImage(const std::string& ext) { return inList(kImageExtensions, ext); }

bool FileSupportManager::isPreviewText(const std::string& ext) { return inList(kTextExtensions, ext); }

PreviewBytes FileSupportManager::picture(const std::vector<uint8_t>& data, int maxEdge)
{
    platform::EncodedPicture out;
    if (data.empty() || !platform::hooks().decodePicture(data.data(), data.size(), maxEdge, out) || out.png.empty())
        return nullptr;
    return std::make_shared<const std::vector<uint8_t>>(std::move(out.png));
}

PreviewBytes FileSupportManager::getPreviewData(const std::vector<uint8_t>& data, const std::string& ext)
{
    if (isPreviewImage(ext))
        return picture(data, 0);
    if (isPreviewText(ext))
        return std::make_shared<const std::vector<uint8_t>>(data);
    return nullptr;
}

PreviewBytes FileSupportManager::getPreviewThumbnailData(const std::vector<uint8_t>& data, const std::string& ext)
{
    if (isPreviewImage(ext))
        return picture(data, kThumbnailEdge);
    if (isPreviewText(ext))
        return std::make_shared<const std::vector<uint8_t>>(data);
    return nullptr;
}

bool FileSupportManager::hasDeepPreview(const std::string&) { return false; }

PreviewBytes FileSupportManager::getPreviewDeepData(CDiskMappingPointer&, uint64_t, const std::string&)
{
    return nullptr;
}
