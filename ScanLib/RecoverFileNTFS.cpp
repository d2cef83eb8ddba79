#include "ScanLib/RecoverFileNTFS.h"

#include <algorithm>
#include <cstdio>

#include "DiskLib/TextConversions.h"
#include "NTFSLib/FileRecord.h"
#include "NTFSLib/NTFSVolume.h"
#include "ScanLib/PieceCopy.h"
#include "ScanLib/RecoveryOutput.h"

namespace {

// Hands the stream's bytes to deliver in pieces of consecutive clusters; a piece that cannot be
// read is read cluster by cluster, and the first cluster that cannot be read ends the stream
// (the bytes before it handed on).
template <class Deliver>
bool readStream(const CNTFSVolume& volume, const CAttrBase& stream, uint64_t size, uint64_t pieceBytes,
                Deliver&& deliver)
{
    const uint64_t cluster = std::max<uint64_t>(volume.GetClusterSize(), 512);
    const std::vector<piececopy::Run> runs = {{0, (size + cluster - 1) / cluster}};
    return piececopy::copy(
        runs, cluster, size, pieceBytes,
        [&](uint64_t first, uint64_t count, uint8_t* buffer) {
            const uint64_t offset = first * cluster;
            const uint64_t want = std::min(count * cluster, size - offset);
            uint64_t got = 0;
            return stream.ReadValue(offset, buffer, want, &got) && got == want;
        },
        [](uint64_t, uint8_t*) { return false; }, deliver);
}

} // namespace

FileBytes RecoverFileNTFS::getData(const DeletedFilePtr&, const DiskItemPtr&, uint64_t, uint64_t)
{
    return std::nullopt;
}

std::vector<uint8_t> RecoverFileNTFS::ReadFileRecordNTFS(const CNTFSVolume& volume, uint64_t fileRef)
{
    return volume.ReadRecordRaw(fileRef);
}

const CAttrBase* RecoverFileNTFS::locateStream(const CNTFSVolume& volume, CFileRecord& record,
                                               const DeletedFile& file, bool formatted)
{
    if (formatted) {
        const std::vector<uint8_t> raw = ReadFileRecordNTFS(volume, file.FileRecord);
        if (raw.empty() || !record.LoadRecordFromBuffer(file.FileRecord, raw.data()))
            return nullptr;
    } else if (!record.LoadRecord(file.FileRecord)) {
        std::printf("[Preview] ParseFileRecord fail.\n");
        return nullptr;
    }
    record.SetAttrMask(MASK_DATA);
    if (!record.ParseAttrs()) {
        std::printf("[Preview] ParseAttrs fail.\n");
        return nullptr;
    }
    // The deleted-file scan found the record free, the formatted scan found it in use in the old
    // table; a record that changed since (or got a new sequence number) holds another file now.
    if (record.IsDirectory() || record.IsDeleted() == formatted)
        return nullptr;
    if (file.RecordSequence != 0 && record.GetSequenceNumber() != file.RecordSequence)
        return nullptr;
    return record.FindDataAttribute();
}

FileBytes RecoverFileNTFS::getData0(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t, uint64_t sizeLimit,
                                    bool partitionFormated)
{
    if (!file || !disk)
        return std::nullopt;
    CNTFSVolume volume(disk->BsdName, NSStringToWString(disk->getRootDir()));
    CFileRecord record(&volume);
    const CAttrBase* stream = locateStream(volume, record, *file, partitionFormated || file->FoundByFormattedScan);
    if (!stream)
        return std::nullopt;
    const uint64_t size = stream->QueryDataLength();
    if (size == 0)
        return std::nullopt;
    std::vector<uint8_t> data;
    if (sizeLimit != 0) {
        const uint64_t want = std::min(sizeLimit, size);
        data.resize(static_cast<size_t>(want));
        uint64_t got = 0;
        if (!stream->ReadValue(0, data.data(), want, &got))
            got = 0;
        data.resize(static_cast<size_t>(got));
        return data;
    }
    data.reserve(static_cast<size_t>(size));
    if (!readStream(volume, *stream, size, pieceBytes, [&](const uint8_t* bytes, size_t n) {
            data.insert(data.end(), bytes, bytes + n);
            return true;
        }))
        return std::nullopt;
    return data;
}

bool RecoverFileNTFS::RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t, bool partitionFormated,
                                   const std::string& recvoeryPath)
{
    if (!file || !disk)
        return false;
    RecoveryOutput output(dataSource, file->FileSize, file->FileName);
    if (!output.create(recvoeryPath))
        return false;
    CNTFSVolume volume(disk->BsdName, NSStringToWString(disk->getRootDir()));
    CFileRecord record(&volume);
    const CAttrBase* stream = locateStream(volume, record, *file, partitionFormated || file->FoundByFormattedScan);
    if (!stream)
        return false;
    const uint64_t size = stream->QueryDataLength();
    // The output holds FileSize bytes; a stream of another size is not the file that was found.
    if (size != file->FileSize)
        return false;
    return readStream(volume, *stream, size, pieceBytes,
                      [&](const uint8_t* bytes, size_t n) { return output.writePiece(bytes, n); }) &&
           output.complete();
}
