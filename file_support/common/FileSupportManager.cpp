#include "file_support/common/FileSupportManager.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "App/core/StringHelpers.h"
#include "file_support/file_archive/ArchiveSupport.h"
#include "file_support/file_document/DocumentSupport.h"
#include "file_support/file_media/MediaSupport.h"
#include "file_support/file_zip/CFileZipSupport.h"
#include "platform/InterfaceHooks.h"

namespace {

const char* const kImageExtensions[] = {".bmp", ".jpg", ".ai",  ".png",  ".ico", ".gif", ".pdf",
                                        ".cr2", ".icns", ".tif", ".tiff", ".nef", ".psd"};
const char* const kTextExtensions[] = {".url", ".h",   ".cpp",  ".c",   ".xib", ".m",    ".mm",   ".ini",
                                       ".xml", ".txt", ".htm",  ".html", ".php", ".css",  ".java", ".hpp",
                                       ".sh",  ".map", ".swift", ".plist", ".log", ".json", ".js"};
const char* const kPackageExtensions[] = {".iso", ".cab", ".rar", ".zip", ".dwg", ".sketch", ".jar"};
const char* const kNoPreviewExtensions[] = {".exe", ".tgz", ".swf", ".db", ".mkv", ".ogg"};
// Besides pictures and texts, what has a preview of its own: listings and embedded pictures.
const char* const kContentExtensions[] = {".cab", ".rar", ".zip", ".jar", ".mp3", ".dwg", ".iso"};

template <size_t N>
bool inList(const char* const (&list)[N], const std::string& ext, bool anyCase)
{
    for (const char* e : list)
        if ((anyCase ? strcasecmp(e, ext.c_str()) : std::strcmp(e, ext.c_str())) == 0)
            return true;
    return false;
}

bool inKnown(ExtensionList list, const std::string& ext)
{
    const std::vector<std::string>& known = KnownExtensions(list);
    return std::find(known.begin(), known.end(), ext) != known.end();
}

bool is(const std::string& ext, const char* e) { return strcasecmp(ext.c_str(), e) == 0; }

// Text data holding the UTF-8 form of a listing: the zero-terminated text, with every byte that
// starts no well-formed sequence replaced by U+FFFD (names on the medium are hostile).
PreviewPtr listingText(bool answered, const std::vector<uint8_t>& text)
{
    const auto end = std::find(text.begin(), text.end(), uint8_t(0));
    if (!answered || end == text.begin())
        return nullptr;
    auto out = std::make_shared<PreviewObject>();
    out->kind = PreviewObject::Kind::Text;
    const uint8_t* p = text.data();
    const uint8_t* const stop = text.data() + (end - text.begin());
    while (p < stop) {
        const uint8_t c = *p;
        size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        bool ok = n != 0 && size_t(stop - p) >= n;
        for (size_t i = 1; ok && i < n; ++i)
            ok = (p[i] & 0xC0) == 0x80;
        // Overlong forms, surrogates and code points past U+10FFFF.
        if (ok && n == 3)
            ok = !(c == 0xE0 && p[1] < 0xA0) && !(c == 0xED && p[1] >= 0xA0);
        if (ok && n == 4)
            ok = !(c == 0xF0 && p[1] < 0x90) && !(c == 0xF4 && p[1] >= 0x90);
        if (ok) {
            out->bytes.insert(out->bytes.end(), p, p + n);
            p += n;
        } else {
            out->bytes.insert(out->bytes.end(), {0xEF, 0xBF, 0xBD});
            ++p;
        }
    }
    return out;
}

PreviewPtr picture(const uint8_t* data, size_t size, int maxEdge, int scale = 1)
{
    platform::EncodedPicture decoded;
    if (size == 0 || !platform::hooks().decodePicture(data, size, maxEdge, decoded) || decoded.png.empty())
        return nullptr;
    auto out = std::make_shared<PreviewObject>();
    out->kind = PreviewObject::Kind::Picture;
    out->bytes = std::move(decoded.png);
    out->width = decoded.width;
    out->height = decoded.height;
    out->displayScale = scale;
    return out;
}

// A handler's embedded picture, made into a picture.
PreviewPtr embeddedPicture(bool answered, const std::vector<uint8_t>& bytes, int maxEdge)
{
    return answered ? picture(bytes.data(), bytes.size(), maxEdge) : nullptr;
}

platform::ByteView viewOf(const std::vector<uint8_t>& data) { return platform::ByteView(data.data(), data.size()); }

template <class Handler>
PreviewPtr bufferListing(const std::vector<uint8_t>& data, const char* ext = nullptr)
{
    Handler handler;
    if (ext)
        std::strncpy(handler.m_szExtName, ext, sizeof handler.m_szExtName - 1);
    std::vector<uint8_t> text;
    const bool answered = handler.GetPreviewFromBuffer(viewOf(data), text);
    return listingText(answered, text);
}

template <class Handler>
PreviewPtr diskListing(CDiskMappingPointer& reader, uint64_t length, const char* ext = nullptr)
{
    if (length == 0)
        return nullptr;
    Handler handler;
    if (ext)
        std::strncpy(handler.m_szExtName, ext, sizeof handler.m_szExtName - 1);
    std::vector<uint8_t> text;
    const bool answered = handler.GetPreviewFromDisk(reader, length, text);
    return listingText(answered, text);
}

} // namespace

bool FileSupportManager::isPreviewImage(const std::string& ext) { return inList(kImageExtensions, ext, true); }

bool FileSupportManager::isPreviewText(const std::string& ext) { return inList(kTextExtensions, ext, true); }

bool FileSupportManager::isPreviewPackge(const std::string& ext) { return inList(kPackageExtensions, ext, true); }

bool FileSupportManager::isPreviewVideo(const std::string& ext) { return inKnown(ExtensionList::Video, ext); }

bool FileSupportManager::isPreviewAudio(const std::string& ext) { return inKnown(ExtensionList::Audio, ext); }

bool FileSupportManager::isNoPreView(const std::string& ext) { return inList(kNoPreviewExtensions, ext, false); }

bool FileSupportManager::isPreview(const std::string& ext)
{
    return isPreviewImage(ext) || isPreviewText(ext) || inList(kContentExtensions, ext, true);
}

PreviewPtr FileSupportManager::getBmpPreviewImage(const std::vector<uint8_t>& data, int maxEdge)
{
    return picture(data.data(), data.size(), maxEdge);
}

PreviewPtr FileSupportManager::getTextPrviewImage(const std::vector<uint8_t>& data)
{
    auto out = std::make_shared<PreviewObject>();
    out->bytes = data;
    return out;
}

PreviewPtr FileSupportManager::getCabPreviewData(const std::vector<uint8_t>& data)
{
    return bufferListing<CFileCabSupport>(data);
}

PreviewPtr FileSupportManager::getRarPreviewData(const std::vector<uint8_t>& data)
{
    return bufferListing<CFileRarSupport>(data);
}

PreviewPtr FileSupportManager::getZipPreviewData(const std::vector<uint8_t>& data, const std::string& suff)
{
    return bufferListing<CFileZipSupport>(data, suff.c_str());
}

PreviewPtr FileSupportManager::getMp3PreviewData(const std::vector<uint8_t>& data, int maxEdge)
{
    CFileMP3Support handler;
    std::vector<uint8_t> cover;
    const bool answered = handler.GetPreviewFromBuffer(viewOf(data), cover);
    return embeddedPicture(answered, cover, maxEdge);
}

PreviewPtr FileSupportManager::getCADPreviewData(const std::vector<uint8_t>& data, int maxEdge)
{
    CFileCADSupport handler;
    std::vector<uint8_t> bitmap;
    const bool answered = handler.GetPreviewFromBuffer(viewOf(data), bitmap);
    return embeddedPicture(answered, bitmap, maxEdge);
}

PreviewPtr FileSupportManager::getISOPreviewData(const std::vector<uint8_t>& data)
{
    return bufferListing<CFileISOSupport>(data);
}

PreviewPtr FileSupportManager::getCabPreviewDeepData(CDiskMappingPointer& reader, uint64_t length)
{
    return diskListing<CFileCabSupport>(reader, length);
}

PreviewPtr FileSupportManager::getRarPreviewDeepData(CDiskMappingPointer& reader, uint64_t length)
{
    return diskListing<CFileRarSupport>(reader, length);
}

PreviewPtr FileSupportManager::getZipPreviewDeepData(CDiskMappingPointer& reader, uint64_t length)
{
    return diskListing<CFileZipSupport>(reader, length, ".zip");
}

PreviewPtr FileSupportManager::getSketchPreviewData(CDiskMappingPointer& reader, uint64_t length)
{
    return diskListing<CFileZipSupport>(reader, length, ".sketch");
}

PreviewPtr FileSupportManager::getISOPreviewDeepData(CDiskMappingPointer& reader, uint64_t length)
{
    return diskListing<CFileISOSupport>(reader, length);
}

PreviewPtr FileSupportManager::getCADPreviewDeepData(CDiskMappingPointer& reader, uint64_t length)
{
    CFileCADSupport handler;
    std::vector<uint8_t> bitmap;
    const bool answered = handler.GetPreviewFromDisk(reader, length, bitmap);
    return embeddedPicture(answered, bitmap, 0);
}

PreviewPtr FileSupportManager::preview(const std::vector<uint8_t>& data, const std::string& ext, int maxEdge)
{
    if (is(ext, ".nef"))
        return picture(data.data(), data.size(), maxEdge, kNefDisplayScale);
    if (isPreviewImage(ext))
        return getBmpPreviewImage(data, maxEdge);
    if (isPreviewText(ext))
        return getTextPrviewImage(data);
    if (is(ext, ".cab"))
        return getCabPreviewData(data);
    if (is(ext, ".rar"))
        return getRarPreviewData(data);
    if (is(ext, ".zip") || is(ext, ".jar"))
        return getZipPreviewData(data, ext);
    if (is(ext, ".mp3"))
        return getMp3PreviewData(data, maxEdge);
    if (is(ext, ".dwg"))
        return getCADPreviewData(data, maxEdge);
    if (is(ext, ".iso"))
        return getISOPreviewData(data);
    return nullptr;
}

PreviewPtr FileSupportManager::getPreviewData(const std::vector<uint8_t>& data, const std::string& ext)
{
    return preview(data, ext, 0);
}

PreviewBytes FileSupportManager::getPreviewThumbnailData(const std::vector<uint8_t>& data, const std::string& ext)
{
    PreviewPtr p = preview(data, ext, kThumbnailEdge);
    return p ? PreviewBytes(p, &p->bytes) : nullptr;
}

namespace {

using DeepProducer = PreviewPtr (FileSupportManager::*)(CDiskMappingPointer&, uint64_t);
const std::pair<const char*, DeepProducer> kDeepProducers[] = {
    {".iso", &FileSupportManager::getISOPreviewDeepData}, {".cab", &FileSupportManager::getCabPreviewDeepData},
    {".rar", &FileSupportManager::getRarPreviewDeepData}, {".zip", &FileSupportManager::getZipPreviewDeepData},
    {".dwg", &FileSupportManager::getCADPreviewDeepData}, {".sketch", &FileSupportManager::getSketchPreviewData},
};

DeepProducer deepProducer(const std::string& ext)
{
    for (const auto& [e, producer] : kDeepProducers)
        if (is(ext, e))
            return producer;
    return nullptr;
}

} // namespace

bool FileSupportManager::hasDeepPreview(const std::string& ext) { return deepProducer(ext) != nullptr; }

PreviewPtr FileSupportManager::getPreviewDeepData(CDiskMappingPointer& reader, uint64_t length, const std::string& ext)
{
    const DeepProducer producer = deepProducer(ext);
    return producer ? (this->*producer)(reader, length) : nullptr;
}
