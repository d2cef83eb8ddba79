// The interface every file-type handler of the deep scan implements, and the records that pass
// between the deep-scan driver and the handlers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "DiskLib/CDiskMappingPointer.h"
#include "platform/ByteView.h"

// A fixed leading signature for the signature tree.
struct SignatureData {
    unsigned char Signature[256];
    int32_t Length;
};

// What AnalyseFile found; the caller zeroes it and sets cbSize to 80.
struct SUPERREC_FILEINFO {
    enum : uint8_t { FlagSize = 1, FlagExtName = 2, FlagValid = 4, FlagInfo = 8 };
    uint8_t cbSize;
    uint8_t uFlags;
    int64_t llFileSize;
    char szExtName[21];
    bool bValid;
    char szInfo[32];
    void* pReserved;
};

// One hit waiting for analysis: the file's first byte on the device is llBase + llOffset.
struct StorageData {
    int32_t nSigID;
    int64_t llBase;
    int64_t llOffset;
    int64_t llFileSize;
    char szInfo[32];
    bool bValid;
    bool bReserved;
    char szExtName[21];
};

class ScanSearches;

class CFileSupport {
public:
    CFileSupport() { std::memset(m_szExtName, 0, sizeof m_szExtName); }
    virtual ~CFileSupport() { std::memset(m_szExtName, 0, sizeof m_szExtName); }

    virtual bool HasHeaderSize() = 0;
    virtual bool HasSignature() = 0;
    virtual bool QueryFlagA() = 0;
    virtual bool QueryFlagB() = 0;
    virtual bool GetSignature(SignatureData& signature) { return false; }
    // The reader views the hit's first byte with its own window; the handler may move it freely
    // and may rely only on Available() bytes after each move.
    virtual bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) = 0;
    // Size judged from the first bytes alone; asked only when HasHeaderSize is true.
    virtual int64_t GetSizeFromHeader(platform::ByteView header) = 0;
    virtual void GetTypeName(char name[21]) = 0;
    // A listing text (zero-terminated) or the bytes of an embedded picture; false for none.
    virtual bool GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out) = 0;
    // Header test at a cluster start, for handlers without a fixed signature (the driver asks
    // only those).
    virtual bool CheckHeader(platform::ByteView header) { return false; }
    virtual bool GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out) { return false; }
    virtual bool AnalyseAtOnce() = 0;

    // What the deep scan keeps of its forward searches while this handler analyses its hits (set
    // and cleared by the driver); none for read-backs and previews, which search alone.
    void setScanSearches(ScanSearches* searches) { m_scanSearches = searches; }

    char m_szExtName[21];

protected:
    ScanSearches* scanSearches() const { return m_scanSearches; }

    // Copies text into a 21-character field, zero-padded; longer text is cut at 20 characters.
    static void copyName(char out[21], const char* text)
    {
        std::memset(out, 0, 21);
        std::strncpy(out, text, 20);
    }
    // Fills a tree signature from its bytes (at most 255).
    static bool signature(SignatureData& out, const void* bytes, int32_t length)
    {
        std::memset(out.Signature, 0, sizeof out.Signature);
        std::memcpy(out.Signature, bytes, static_cast<size_t>(length));
        out.Length = length;
        return true;
    }
    // The accepting answer of AnalyseFile: size, extension and validity set.
    static bool accept(SUPERREC_FILEINFO& info, int64_t size, const char* ext)
    {
        info.uFlags = SUPERREC_FILEINFO::FlagSize | SUPERREC_FILEINFO::FlagExtName | SUPERREC_FILEINFO::FlagValid;
        info.llFileSize = size;
        copyName(info.szExtName, ext);
        info.bValid = true;
        return true;
    }

private:
    ScanSearches* m_scanSearches = nullptr;
};

// The bytes a reader guarantees from its viewed byte, at most len of them. An on-demand reader
// reads only these, so a parser asks for what it looks at (or goes through ReaderCursor).
inline platform::ByteView viewedBytes(const CDiskMappingPointer& reader, int64_t len)
{
    const int64_t n = len < reader.Available() ? len : reader.Available();
    if (n <= 0)
        return platform::ByteView();
    reader.Fill(reader.m_Position, n);
    return platform::ByteView(reader.m_Buffer + reader.m_Position, static_cast<size_t>(n));
}

// Every byte the reader guarantees from its viewed byte (half a window after a move).
inline platform::ByteView viewedBytes(const CDiskMappingPointer& reader)
{
    return viewedBytes(reader, reader.Available());
}
