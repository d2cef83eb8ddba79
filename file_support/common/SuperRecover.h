// The deep-scan driver: sweeps a raw device (or a byte range of it) window by window, looks at
// the first bytes of every cluster for a known file signature, lets the matching file-type
// handler decide whether a file starts there and how long it is, and reports each accepted hit.
// A fresh object also reads one reported hit back: into a new file, into memory, or as a preview.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DiskLib/CDiskMappingPointer.h"
#include "file_support/common/CFileSignTree.h"
#include "file_support/common/ClusterPrefixFilter.h"
#include "file_support/common/CFileSupport.h"
#include "file_support/common/FileSupportManager.h"
#include "file_support/common/FileSupportTable.h"
#include "file_support/common/ForwardSearch.h"
#include "file_support/common/SweepWorkers.h"
#include "platform/RawDevice.h"
#include "ScanLib/DeepScanDriver.h"
#include "ScanLib/FoundFiles.h"
#include "ScanLib/ScanDelegates.h"

class SuperRecover : public DeepScanDriver {
public:
    static constexpr int64_t kMaxWindowSize = CDiskMappingPointer::kMaxWindowSize;
    static constexpr int64_t kPieceBytes = 33554432; // read-backs move in 32 MiB pieces
    static constexpr int kProgressClusters = 40;
    // Bytes every lookup and header test may read after a cluster start (the signature modules'
    // header checks read up to 8 KiB).
    static constexpr int64_t kLookAhead = ClusterPrefixFilter::kReadable;
    // A window is read and searched in stretches of this size, several at once.
    static constexpr int64_t kSweepPieceBytes = int64_t(1) << 20;

    SuperRecover();
    ~SuperRecover() override;
    SuperRecover(const SuperRecover&) = delete;
    SuperRecover& operator=(const SuperRecover&) = delete;

    // Set-up, in this order, before scan. Delegates are assigned, not owned.
    void setDelegate(SuperRecoverDelegate* d) { delegate = d; }
    void setScanManagerDelegate(ScanManagerDelegate* d) { scanManagerDelegate = d; }
    void setRecoverFileDataSource(RecoverFileDataSource* d) { recoverFileDataSource = d; }
    void setVolumeType(uint64_t type) override { m_volumeType = type; }
    void setClusterSize(uint64_t size) override { m_nClusterSize = size; }
    // types: handler type names, compared exactly; nullptr keeps every handler.
    void initFileSupport(const std::vector<std::string>* types) override;
    // The same over another table of handlers (tests); the table outlives the driver.
    void initFileSupport(const std::vector<FileSupportEntry>& table, const std::vector<std::string>* types);
    void setBlock(int64_t blockBytes) override { m_BlockBytes = blockBytes; }
    // The disk that carries an APFS volume, from the disk records (DiskItem::wholeDiskName).
    void setWholeDiskName(const std::string& name) override { m_wholeDiskName = name; }
    // The largest sweep window; kMaxWindowSize unless a test or benchmark sweeps in smaller ones.
    void setMaxWindowSize(int64_t bytes) { m_maxWindowSize = bytes > 0 ? bytes : kMaxWindowSize; }
    // Threads that read, search and analyse (0: one per core, at most kMaxSweepThreads), and the
    // stretch each reads at a time; for tests and benchmarks.
    void setSweepThreads(unsigned threads) { m_sweepThreads = threads; }
    void setSweepPieceBytes(int64_t bytes) { m_pieceBytes = bytes > 0 ? bytes : kSweepPieceBytes; }
    // Whether a scan keeps its handlers' forward searches for the hits after (on unless a test or
    // benchmark compares the searches alone), and how many occurrences each set keeps.
    void setKeepSearches(bool keep, size_t keptPerSet = ScanSearches::kKeptPerSet)
    {
        m_keepSearches = keep;
        m_keptPerSet = keptPerSet;
    }
    static constexpr unsigned kMaxSweepThreads = 4;

    // Runs the whole sweep on the calling thread (ePoint 0: to the end of the device).
    void scan(const std::string& bsdName, int64_t sPoint, int64_t ePoint, int64_t offset) override;
    uint64_t getFindedFileCount() override { return m_LostFileList.size(); }

    // Read-backs of one hit, each on its own descriptor of the hit's VolumeName.
    bool RecoveryFile(const DeepScanFile& file, const std::string& fileName, const std::string& savePath);
    FileBytes getFileData(const DeepScanFile& file);
    PreviewBytes getPreviewThumbnail(const DeepScanFile& file);
    PreviewPtr getPreview(const DeepScanFile& file);
    // The same on a descriptor the caller opened on the hit's device (not closed here).
    bool RecoveryFile(const DeepScanFile& file, int deviceFd, const std::string& fileName,
                      const std::string& savePath) override;
    FileBytes getFileData(const DeepScanFile& file, int deviceFd) override;
    PreviewBytes getPreviewThumbnail(const DeepScanFile& file, int deviceFd) override;
    PreviewPtr getPreview(const DeepScanFile& file, int deviceFd) override;

    bool isHFS() const { return m_volumeType == 5 || m_volumeType == 6 || m_volumeType == 7; }
    bool isAPFS() const { return m_volumeType == 8; }
    uint64_t clusterSize() const { return m_nClusterSize; }
    const std::string& volumeName() const { return m_strVolumeName; }
    // Type names of the kept handlers, in their order.
    std::vector<std::string> getSupportFileExtension() const;
    const std::vector<std::unique_ptr<CFileSupport>>& fileInfo() const { return m_FileInfo; }
    const CFileSignTree& signTree() const { return m_SigTree; }

    // The sweep's window for a block size: the largest multiple of it not above maxWindow.
    static int64_t windowSizeFor(int64_t blockBytes, int64_t maxWindow = kMaxWindowSize);

private:
    struct PieceFind;
    struct Piece;
    struct Sweep;

    bool isStop() const;
    bool isPause() const;
    bool open(const std::string& bsdName);
    bool openAPFS(const std::string& wholeDisk);
    bool openHFS(const std::string& bsdName);
    void close();
    void ScanDisk(int64_t sPoint, int64_t ePoint, int64_t offset);
    void searchThread(Sweep& sweep);
    void searchPiece(const Sweep& sweep, Piece& piece, SweepWorkers::Context& context) const;
    bool replayPiece(const Sweep& sweep, const Piece& piece);
    CDiskMappingPointer* analysisReader(const Sweep& sweep);
    std::unique_ptr<CDiskMappingPointer> newAnalysisReader(const Sweep& sweep) const;
    std::unique_ptr<SweepWorkers::Context> newWorkerContext() const;
    unsigned sweepThreads() const;
    // The handler for a cluster, or -1: the tree, then the header tests in order, each only where
    // its declared bytes allow, asked of the given handler objects (a helper thread's own).
    using Handlers = std::vector<std::unique_ptr<CFileSupport>>;
    int32_t fastGetSpecFileExt(platform::ByteView bytes, const Handlers& handlers) const;
    void AnalysisFile(CDiskMappingPointer& analysis, StorageData& hit);
    // Analyses one hit through a handler; true when it is to be reported.
    bool analyse(CDiskMappingPointer& analysis, CFileSupport& handler, StorageData& hit) const;
    void report(const StorageData& hit);
    void AnalysisFileThread(Sweep& sweep);
    static void dataOffsetCorrect(StorageData& hit);
    bool addFileSupport(std::unique_ptr<CFileSupport> handler, const FileSupportEntry& entry,
                        const std::vector<std::string>* types);
    void uninitFileSupport();
    void clear();

    // Reads the hit in pieces and hands each to sink; false when the hit does not lie on the
    // medium or a read fails or comes up short.
    static bool hitOnMedium(int fd, const DeepScanFile& file);
    template <class Sink>
    bool readHit(int fd, const DeepScanFile& file, Sink&& sink, bool& firstReadFailed);
    // The preview a reader on the device gives, for the types that have one; unreadable when the
    // hit's first window could not be read (the alert was shown).
    PreviewPtr deepPreview(int fd, const DeepScanFile& file, bool& unreadable);
    static void showWrongDisk();
    static platform::FileDescriptor openVolumeOf(const DeepScanFile& file);

    std::string m_strVolumeName;
    int m_disk = -1;
    bool m_IsSearching = false;
    bool m_bLimitFileSize = true;
    int32_t m_globalindex = 0;
    uint64_t m_nClusterSize = 512;
    int64_t m_BlockBytes = 0;
    int64_t m_CurrentBlockBytes = 0;
    int64_t m_globalcount = 0;
    int64_t m_globalbegin = 0;
    int64_t m_MaxFileSize = 10737418240;
    int64_t m_MinFileSize = 512;
    CFileSignTree m_SigTree;
    std::vector<std::unique_ptr<CFileSupport>> m_FileInfo;
    std::vector<StorageData> m_LostFileList;
    // Where each kept handler came from, so helper threads can make handlers of their own.
    std::vector<const FileSupportEntry*> m_entries;
    // Handlers asked through their header test, in order (those without a tree signature, and
    // those that declare header bytes), each with the bytes a cluster must hold for its test.
    struct HeaderTest {
        int32_t index;
        ClusterPrefixFilter bytes;
    };
    std::vector<HeaderTest> m_headerTests;
    // Clusters that may start a file of any kept handler: the others cost one look-up.
    ClusterPrefixFilter m_prefixes;
    std::unique_ptr<CDiskMappingPointer> m_analysis; // the scan thread's, for hits analysed at once
    // The forward searches of the running scan, handed to every handler that analyses its hits.
    std::unique_ptr<ScanSearches> m_searches;
    bool m_keepSearches = true;
    size_t m_keptPerSet = ScanSearches::kKeptPerSet;

    uint64_t m_volumeType = 0;
    std::string m_wholeDiskName;
    int64_t m_maxWindowSize = kMaxWindowSize;
    int64_t m_startPoint = 0;
    int64_t m_endPoint = 0;
    unsigned m_sweepThreads = 0;
    int64_t m_pieceBytes = kSweepPieceBytes;
};
