#include "Preview/core/FoundFileReads.h"

#include <algorithm>

#include "App/core/StringHelpers.h"
#include "file_support/common/FileSupportManager.h"
#include "ScanLib/RecoverFileDeletel.h"
#include "ScanLib/ScanManager.h"

uint64_t foundFileSize(const NSFileData& entry)
{
    if (entry._DeletedFile)
        return entry._DeletedFile->FileSize;
    return entry._DeepScanFile ? entry._DeepScanFile->FileSize : 0;
}

FileBytes readFoundFile(const NSFileData& entry, const RecoverFileDeletel& reader, const DiskItemPtr& disk,
                        uint64_t limit)
{
    if (entry._DeepScanFile) {
        // The coordinator reads a hit whole: a shorter copy of the range reads only its start.
        auto head = std::make_shared<DeepScanFile>(*entry._DeepScanFile);
        head->FileSize = std::min(head->FileSize, limit);
        return ScanManager::shareInstance().getDeepFileData(head);
    }
    if (!entry._DeletedFile || !disk)
        return std::nullopt;
    const uint64_t size = entry._DeletedFile->FileSize;
    // A size read from the medium that the medium cannot hold is no file to allocate for.
    if (disk->MediaByteSize != 0 && size > disk->MediaByteSize)
        return std::nullopt;
    const uint64_t want = std::min(size, limit);
    // A limit of 0 would ask the writer for the whole stream, whatever its recorded length.
    if (want == 0)
        return std::vector<uint8_t>();
    FileBytes data = reader.getData(entry._DeletedFile, disk, 2, want, false);
    if (data && data->size() > want)
        data->resize(static_cast<size_t>(want));
    return data;
}

PreviewPtr foundFilePreview(const NSFileData& entry, const RecoverFileDeletel& reader, FileSupportManager& support,
                            const DiskItemPtr& disk)
{
    if (entry._DeepScanFile)
        return ScanManager::shareInstance().getDeepFilePreview(entry._DeepScanFile);
    if (!entry._DeletedFile)
        return nullptr;
    const FileBytes data = readFoundFile(entry, reader, disk);
    return data ? support.getPreviewData(*data, Suffix(entry.FileName)) : nullptr;
}

std::string previewWindowTitle(const std::string& name, uint64_t size)
{
    return ShowLeng(name + "     (" + byte(size) + ")", 45);
}
