// Read-only reader of an HFS+ or HFSX volume: the volume header, the catalog and extents-overflow
// B-tree headers, the allocation bitmap, folder threads and folder paths, and the journal walks
// that find the file records the journal remembers. One object per user and thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "HFSLib/HFSJournalFormat.h"
#include "HFSLib/HFSPlusFormat.h"
#include "platform/ByteView.h"

// The allocation file or a B-tree node map: bit b (most significant bit first) marks block b.
class CHFSBitmapData {
public:
    CHFSBitmapData() = default;
    ~CHFSBitmapData() = default;

    // Replaces the buffer by length bytes of 0xFF.
    void Allocate(uint64_t length);
    // length bytes at offset, or nullptr when they run past the buffer.
    uint8_t* GetBuffer(uint64_t offset, uint64_t length);
    uint64_t GetTotalBytes() const { return m_BytesCount; }
    // Blocks past the buffer count as allocated.
    bool IsBlockAllocated(uint64_t block) const;

    uint64_t m_BytesCount = 0;
    uint32_t m_BlockBytes = 4096;
    uint32_t m_BlockTotalCount = 0;
    std::vector<uint8_t> m_Buffer;
    bool m_bHasErr = false;
};

// How the journal walks report to the scan that drives them.
class IScanJournalCallback {
public:
    virtual ~IScanJournalCallback() = default;
    virtual bool IsStop() = 0;
    // Called before IsStop; may block while the scan is paused.
    virtual bool IsPause() = 0;
    virtual void OnProgress(uint64_t done) = 0;
    virtual void OnFindFile(uint32_t fileID, const std::wstring& folderPath, const std::wstring& fileName,
                            const std::wstring& timeText, uint64_t logicalSize, HFSPlusForkData dataFork) = 0;
    // The live walk met a damaged or inconsistent journal.
    virtual void OnAbort() = 0;
    // Bytes of the expired area, before it is walked.
    virtual void SetTotal(uint64_t total) = 0;
};

class CHFSPlusVolume {
public:
    // Folder paths deeper than this are cut off: real paths are far shorter, and a loop of
    // folder threads must end.
    static constexpr size_t kMaxFolderDepth = 256;
    // A B-tree of 2^32 nodes at most is far shallower; a deeper claimed depth is damage.
    static constexpr unsigned kMaxTreeDepth = 64;
    // Seconds from 1904-01-01 (the HFS+ epoch) to 1970-01-01.
    static constexpr int64_t kHFSEpochToUnix = 2082844800;

    CHFSPlusVolume();
    virtual ~CHFSPlusVolume();
    CHFSPlusVolume(const CHFSPlusVolume&) = delete;
    CHFSPlusVolume& operator=(const CHFSPlusVolume&) = delete;

    bool OpenVolume(const std::string& bsdName);
    void CloseVolume();
    // Bytes read at a device byte offset; 0 when the volume is not open.
    uint64_t ReadBytes(void* buffer, uint64_t count, uint64_t offset) const;

    bool ParseVolumeHeader();
    bool ParseHeaderNode();
    bool ParseExtentNode();
    bool InitAllocBitmap();

    // Device byte offset of catalog node n, or -1.
    int64_t GetOffsetFromNodeIndex(uint32_t node) const;
    bool FindFolderThread(uint32_t folderID, uint32_t& parentID, std::wstring& folderName);
    std::wstring GetFolderPath(uint32_t folderID);
    static std::wstring UniStrToWString(const platform::ByteView& uniStr);
    static bool SwapForkData(const platform::ByteView& stored, HFSPlusForkData& out);
    static bool SwapCatalogFile(const platform::ByteView& stored, HFSPlusCatalogFile& out);

    // The journal (see HFSPlusJournal.cpp), in calling order.
    bool ReadJournalInfoBlock();
    bool LoadJournal();
    uint64_t GetJournalLiveLength() const;
    void ScanJournal(IScanJournalCallback* callback);
    void ScanExpiredJournal(IScanJournalCallback* callback);
    void FreeJournal();

    void ParseJournalBlockList(const platform::ByteView& piece, uint32_t bytesUsed, uint32_t blhdrSize);
    // 7 volume header, 1 allocation, 2 extents, 4 catalog, 5 attributes, 6 startup file, 0 other.
    int GetBlockType(uint64_t volumeOffset) const;
    void ParseJournalBlock(const platform::ByteView& node);
    void ParseCatalogRecord(const platform::ByteView& record);
    static bool IsSystemFile(const std::wstring& folderPath, const std::wstring& name);
    // "%d-%02d-%02d %02d:%02d" of an HFS+ date, in the local time zone.
    static std::wstring GetDateString(uint32_t hfsDate);

    int32_t m_HfsType = 0;
    int32_t m_hVolume = -1;
    std::vector<uint8_t> m_pJournalInfo; // the whole journal once loaded
    std::string m_strVolumeName;
    std::wstring m_strRootName;
    HFSPlusVolumeHeader m_VolumeHeader;
    BTHeaderRec m_HeaderRec;
    BTHeaderRec m_ExtentRec;
    CHFSBitmapData m_AllocBitmap;
    CHFSBitmapData m_NodeBitmap;
    JournalInfoBlock m_JournalInfoBlock;
    IScanJournalCallback* m_pScanJournalCallback = nullptr;
    std::unordered_set<uint32_t> m_JournalDeletedFiles; // file IDs already reported

private:
    // nodeSize bytes of catalog node n; empty when it cannot be located or read whole.
    std::vector<uint8_t> ReadCatalogNode(uint32_t node) const;
    bool LookUpFolderThread(uint32_t folderID, uint32_t& parentID, std::wstring& folderName);
    uint64_t VolumeBytes() const;

    JournalHeader m_JournalHeader;
    uint64_t m_DeviceBytes = 0;
    // Folder threads already looked up during this object's life (the device is only read).
    struct FolderThread {
        bool found = false;
        uint32_t parentID = 0;
        std::wstring name;
    };
    std::map<uint32_t, FolderThread> m_FolderThreads;
};
