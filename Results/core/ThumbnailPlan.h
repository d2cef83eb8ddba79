// Which tiles of the thumbnail grid get a background job and how a job makes its bytes, without
// any widgets: the audio and video test, the 50,000,000-byte limit for deleted files, the cache
// in the entry, and the double-click timing of a tile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "ScanLib/FoundFiles.h"
#include "ScanLib/ScanDelegates.h"

constexpr uint64_t kThumbnailSizeLimit = 50'000'000;

enum class ThumbnailAction {
    PlayButton, // audio or video: a play button, never a thumbnail
    ShowCached, // the entry's cache holds bytes already
    KeepIcon,   // no preview for the type, or a deleted file over the limit
    Load,       // start one background job
};

// The extension (lower-cased, with its dot) ends with an entry of the audio or video list.
bool isAudioFileType(const std::string& ext);
bool isVideoFileType(const std::string& ext);
// The same test against the picture, document and archive lists; the tiles ask only the two
// above.
bool isImageFileType(const std::string& ext);
bool isDocumentFileType(const std::string& ext);
bool isPackageFileType(const std::string& ext);
// The preview dispatcher makes a thumbnail for the extension (a picture, a text or a listing).
bool isThumbnailType(const std::string& ext);
bool isThumbnailPicture(const std::string& ext);

ThumbnailAction PlanThumbnail(const NSFileData& entry);

using ThumbnailBytes = std::shared_ptr<const std::vector<uint8_t>>;

// How a job reads, so tests can stand in for the medium. Both are called on the worker thread.
struct ThumbnailReaders {
    // The deleted file's bytes, at most limit of them; nullopt when the read fails.
    std::function<FileBytes(const DeletedFilePtr&, uint64_t limit)> deleted;
    // The deep hit's thumbnail bytes; none when nothing could be read.
    std::function<ThumbnailBytes(const DeepScanFilePtr&)> deep;
    // Thumbnail bytes of a file's data for an extension; none when none can be made.
    std::function<ThumbnailBytes(const std::vector<uint8_t>&, const std::string& ext)> convert;
};

// What a job hands to the main thread for the entry's cache. A deleted file that gave nothing
// gets empty bytes, so it is not read again; a deep hit that gave nothing gets none and is read
// again the next time it is shown.
ThumbnailBytes MakeThumbnailBytes(const NSFileData& entry, const ThumbnailReaders& readers);

// The readers of the running program: the page's deleted-file reader on the disk, the scan
// coordinator's deep-hit read-back and the preview dispatcher.
ThumbnailReaders DefaultThumbnailReaders(std::shared_ptr<const class RecoverFileDeletel> reader, DiskItemPtr disk);

// The double click of a tile: a click more than 500 ms after the stored first click is a new
// first click; any click within 500 ms of it opens the preview.
class TileClickTimer {
public:
    bool click(double nowMs); // true: a double click
private:
    double m_first = 0;
};
