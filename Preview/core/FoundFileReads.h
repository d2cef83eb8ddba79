// How a preview gets a found file's bytes back from the medium: its raw bytes, never more than the
// window shows or than the medium holds, and its preview object (a picture, a text, a listing).
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "DiskLib/DiskItem.h"
#include "ScanLib/FoundFiles.h"
#include "ScanLib/PreviewObject.h"
#include "ScanLib/ScanDelegates.h"

class FileSupportManager;
class RecoverFileDeletel;

inline constexpr uint64_t kWholeFile = std::numeric_limits<uint64_t>::max();

// The deleted file's FileSize, else the deep-scan hit's, else 0.
uint64_t foundFileSize(const NSFileData& entry);

// The first limit bytes (all of them for kWholeFile): a deep-scan hit through the coordinator, a
// deleted file through the disk's writer (scan type 2, not formatted). Nothing for an entry with
// neither record, a size the medium cannot hold (nothing is allocated for it) or a failed read.
FileBytes readFoundFile(const NSFileData& entry, const RecoverFileDeletel& reader, const DiskItemPtr& disk,
                        uint64_t limit = kWholeFile);

// A deep-scan hit's preview from the coordinator; a deleted file's from its whole bytes and the
// extension of its display name. Nothing when there is none.
PreviewPtr foundFilePreview(const NSFileData& entry, const RecoverFileDeletel& reader, FileSupportManager& support,
                            const DiskItemPtr& disk);

// "name     (size text)" shortened to a display width of 45.
std::string previewWindowTitle(const std::string& name, uint64_t size);
