// The scanners and writers of each file system, one row per volume kind (see ScannerRegistry.h
// for how a row matches). A file-system scanner joins by including its headers here and adding
// its row, for example
//     { "ntfs", kAnyVolumeType, deletedScan<ScanNTFS>, formattedScan<ScanNTFS>, writer<RecoverFileNTFS> },
//     { "msdos", "MS-DOS (FAT32)", deletedScan<ScanFAT32>, formattedScan<ScanFAT32>, writer<RecoverFileFAT32> },
//     { "hfs+", kAnyVolumeType, deletedScan<ScanHFS>, nullptr, writer<RecoverFileHFSPlus>, ScanCounters::Keep },
// Put a row for one VolumeType before a kAnyVolumeType row of the same kind: the first match wins.
//
// What the row's templates call on a scanner class S (derived from ScannerBase, default-constructible):
//   deletedScan<S>:   void scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir)
//   formattedScan<S>: void formattedScan(const std::string& bsdName, const std::string& scanPath),
//                     or void formattedScan(const std::string& bsdName) when it needs no path
// Both run the walk to its end on the calling thread, poll isPause() then isStop() once per unit
// of work, and report through `delegate`; the coordinator sends scanComplete itself when the
// scanner did not (a volume that cannot be opened), so a scanner never sends it twice on purpose.
// writer<W> needs a default-constructible RecoverFileDelegate.
//
#include "ScanLib/RecoverFileExFAT.h"
#include "ScanLib/RecoverFileFAT16.h"
#include "ScanLib/RecoverFileFAT32.h"
#include "ScanLib/RecoverFileHFSPlus.h"
#include "ScanLib/ScanExFAT.h"
#include "ScanLib/ScanFAT16.h"
#include "ScanLib/ScanFAT32.h"
#include "ScanLib/ScanHFS.h"
#include "ScanLib/RecoverFileNTFS.h"
#include "ScanLib/ScanNTFS.h"
#include "ScanLib/ScannerRegistry.h"
#include "file_support/common/SuperRecover.h"

extern const std::vector<ScannerEntry> kScannerTable = {
    { "exfat", kAnyVolumeType, deletedScan<ScanExFAT>, formattedScan<ScanExFAT>, writer<RecoverFileExFAT> },
    { "ntfs", kAnyVolumeType, deletedScan<ScanNTFS>, formattedScan<ScanNTFS>, writer<RecoverFileNTFS> },
    { "msdos", "MS-DOS (FAT32)", deletedScan<ScanFAT32>, formattedScan<ScanFAT32>, writer<RecoverFileFAT32> },
    { "msdos", "MS-DOS (FAT16)", deletedScan<ScanFAT16>, formattedScan<ScanFAT16>, writer<RecoverFileFAT16> },
    { "hfs+", kAnyVolumeType, deletedScan<ScanHFS>, nullptr, writer<RecoverFileHFSPlus>, ScanCounters::Keep },
    { "hfsx", kAnyVolumeType, deletedScan<ScanHFS>, nullptr, writer<RecoverFileHFSPlus>, ScanCounters::Keep },
    { "hfs", kAnyVolumeType, deletedScan<ScanHFS>, nullptr, nullptr, ScanCounters::Keep },
    { "apfs", kAnyVolumeType, deletedScan<ScanHFS>, nullptr, nullptr, ScanCounters::Keep },
};

extern const DeepScanDriverFactory kDeepScanDriver = deepScanDriver<SuperRecover>;
