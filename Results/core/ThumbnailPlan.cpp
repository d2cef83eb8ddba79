#include "Results/core/ThumbnailPlan.h"

#include "App/core/StringHelpers.h"
#include "ScanLib/RecoverFileDeletel.h"
#include "ScanLib/ScanManager.h"
#include "file_support/common/FileSupportManager.h"

namespace {

bool endsWithAny(const std::string& text, ExtensionList list)
{
    for (const auto& e : KnownExtensions(list))
        if (text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0)
            return true;
    return false;
}

} // namespace

bool isAudioFileType(const std::string& ext)
{
    return endsWithAny(ext, ExtensionList::Audio);
}

bool isVideoFileType(const std::string& ext)
{
    return endsWithAny(ext, ExtensionList::Video);
}

bool isImageFileType(const std::string& ext)
{
    return endsWithAny(ext, ExtensionList::Picture);
}

bool isDocumentFileType(const std::string& ext)
{
    return endsWithAny(ext, ExtensionList::Document);
}

bool isPackageFileType(const std::string& ext)
{
    return endsWithAny(ext, ExtensionList::Archive);
}

bool isThumbnailPicture(const std::string& ext)
{
    return FileSupportManager::isPreviewImage(ext);
}

bool isThumbnailType(const std::string& ext)
{
    return FileSupportManager::isPreview(ext);
}

ThumbnailAction PlanThumbnail(const NSFileData& entry)
{
    std::string ext = Suffix(entry.FileName);
    if (isAudioFileType(ext) || isVideoFileType(ext))
        return ThumbnailAction::PlayButton;
    if (entry.thumbnail)
        return ThumbnailAction::ShowCached;
    if (!isThumbnailType(ext))
        return ThumbnailAction::KeepIcon;
    if (entry._DeletedFile && entry._DeletedFile->FileSize > kThumbnailSizeLimit)
        return ThumbnailAction::KeepIcon;
    if (!entry._DeletedFile && !entry._DeepScanFile)
        return ThumbnailAction::KeepIcon;
    return ThumbnailAction::Load;
}

ThumbnailBytes MakeThumbnailBytes(const NSFileData& entry, const ThumbnailReaders& readers)
{
    std::string ext = Suffix(entry.FileName);
    if (!isThumbnailType(ext))
        return nullptr;
    if (entry._DeepScanFile && !entry._DeletedFile)
        return readers.deep ? readers.deep(entry._DeepScanFile) : nullptr;
    if (!entry._DeletedFile)
        return nullptr;
    ThumbnailBytes out;
    uint64_t size = entry._DeletedFile->FileSize;
    if (size <= kThumbnailSizeLimit && readers.deleted) {
        FileBytes data = readers.deleted(entry._DeletedFile, size);
        if (data && readers.convert)
            out = readers.convert(*data, ext);
    }
    if (!out)
        out = std::make_shared<const std::vector<uint8_t>>();
    return out;
}

ThumbnailReaders DefaultThumbnailReaders(std::shared_ptr<const RecoverFileDeletel> reader, DiskItemPtr disk)
{
    ThumbnailReaders r;
    r.deleted = [reader, disk](const DeletedFilePtr& file, uint64_t limit) -> FileBytes {
        if (!reader || !disk)
            return std::nullopt;
        // A size of 0 would mean "all of it" to the reader; an empty file has nothing to show.
        if (limit == 0)
            return std::vector<uint8_t>{};
        return reader->getData(file, disk, 2, limit, false);
    };
    r.deep = [](const DeepScanFilePtr& hit) -> ThumbnailBytes {
        return ScanManager::shareInstance().getDeepFilePreviewThumbnail(hit);
    };
    r.convert = [](const std::vector<uint8_t>& data, const std::string& ext) -> ThumbnailBytes {
        FileSupportManager manager;
        return manager.getPreviewThumbnailData(data, ext);
    };
    return r;
}

bool TileClickTimer::click(double nowMs)
{
    if (nowMs - m_first > 500) {
        m_first = nowMs;
        return false;
    }
    return true;
}
