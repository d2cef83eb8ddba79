#include "file_support/file_other/CFileOtherSupport.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "file_support/common/common.h"
#include "platform/RawDevice.h"

namespace {

constexpr uint32_t kLookedUpOffsets = 256; // the index looks up no group at a larger offset
std::mutex g_lock;
// The record of the last accepted header, with the state of its data check.
file_recovery carve_current_record;
// Where the last reported file lies on the medium; empty after a dropped hit.
int64_t g_extentStart = 0;
int64_t g_extentEnd = 0;

// What header checks see as the current record for a candidate outside the last reported file.
const file_recovery& clearedRecord()
{
    static const file_recovery cleared = [] {
        file_recovery r;
        r.block_size = 512;
        return r;
    }();
    return cleared;
}

// The medium's bytes [at, at + len) through the reader: a view into its window when they lie
// there, else copied into scratch (zeros before the medium's start and past its end). A request
// past the window moves it there, so the next steps of a walk read from memory.
platform::ByteView mediumBytes(CDiskMappingPointer& r, int64_t at, size_t len, uint8_t* scratch)
{
    const int64_t end = at + static_cast<int64_t>(len);
    auto inWindow = [&] { return at >= r.m_WindowStart && end <= r.m_WindowStart + r.m_WindowSize; };
    if (!inWindow() && end > r.m_WindowStart + r.m_WindowSize && at >= 0 && at < r.m_DiskSize)
        r.MoveTo(at);
    if (inWindow()) {
        r.Fill(at - r.m_WindowStart, static_cast<int64_t>(len)); // an on-demand reader reads them now
        return platform::ByteView(r.m_Buffer + (at - r.m_WindowStart), len);
    }
    std::memset(scratch, 0, len);
    const int64_t from = std::max<int64_t>(at, 0);
    const int64_t to = std::min(end, r.m_DiskSize);
    const int64_t ws = r.m_WindowStart, we = r.m_WindowStart + r.m_WindowSize;
    for (int64_t p = from; p < to;) {
        if (p >= ws && p < we) {
            const int64_t n = std::min(to, we) - p;
            r.Fill(p - ws, n);
            std::memcpy(scratch + (p - at), r.m_Buffer + (p - ws), static_cast<size_t>(n));
            p += n;
        } else {
            // Outside the window (the step before a hit at the window's start): a small read.
            const int64_t n = (p < ws ? std::min(to, ws) : to) - p;
            (void)platform::preadFull(r.m_Fd, scratch + (p - at), static_cast<size_t>(n), p); // short: zeros
            p += n;
        }
    }
    return platform::ByteView(scratch, len);
}

// The readable bytes after a hit, read straight from the reader's descriptor: a header check
// looks at a few of them, and the reader would read far more around them (zeros past the
// medium's end).
platform::ByteView headerBytes(const CDiskMappingPointer& r, int64_t start, uint8_t* scratch, size_t len)
{
    const int64_t n = std::clamp<int64_t>(r.m_DiskSize - start, 0, static_cast<int64_t>(len));
    const ssize_t got = n > 0 ? platform::preadFull(r.m_Fd, scratch, static_cast<size_t>(n), start) : 0;
    const size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
    std::memset(scratch + kept, 0, len - kept);
    return platform::ByteView(scratch, len);
}

// Runs the record's data check from the file's start until it ends the file; answers the size to
// report (0 for none). A by-size check only compares positions, so its steps are counted, not
// read; a walk that reaches the medium's end goes no further.
uint64_t walk(CDiskMappingPointer& reader, int64_t start, file_recovery& rec)
{
    constexpr uint64_t step = CFileOtherSupport::kWalkStep;
    constexpr uint64_t cap = CFileOtherSupport::kWalkCap;
    uint8_t scratch[2 * step];
    rec.file_size = 0;
    for (;;) {
        if (rec.data_check == carve_data_check_by_size) {
            // The header gave the size and nothing is read, so the bound on walks does not apply.
            const uint64_t e = rec.expected_size;
            if (rec.file_size + step < e)
                rec.file_size += (e - rec.file_size - step + step - 1) / step * step;
            return e > 0 ? e : rec.file_size; // the check stops here
        }
        const int64_t from = start + static_cast<int64_t>(rec.file_size) - static_cast<int64_t>(step);
        const platform::ByteView buffer = mediumBytes(reader, from, sizeof scratch, scratch);
        if (rec.data_check(buffer, rec) != DATA_CHECK_CONTINUE) {
            // STOP or ERROR: the check has usually recorded the file's end.
            const uint64_t e = rec.expected_size;
            return e > 0 && e <= rec.file_size + step ? e : rec.file_size;
        }
        rec.file_size += step;
        if (rec.file_size > cap || !rec.data_check)
            return rec.file_size;
        // Past the medium's end a check sees only zeros; the file runs at least to the end, which
        // is as far as the scan reports it.
        if (start + static_cast<int64_t>(rec.file_size - step) >= reader.m_DiskSize)
            return rec.file_size;
    }
}

} // namespace

namespace {

void forgetLastFile()
{
    carve_current_record = file_recovery{};
    carve_current_record.block_size = 512;
    g_extentStart = g_extentEnd = 0;
}

} // namespace

void CFileOtherSupport::Init(const format_list_entry* list)
{
    std::lock_guard<std::mutex> g(g_lock);
    forgetLastFile();
    carve_build_header_index(list);
}

void CFileOtherSupport::ForgetLastFile()
{
    std::lock_guard<std::mutex> g(g_lock);
    forgetLastFile();
}

void CFileOtherSupport::HeaderBytes(CFileSupport&, ClusterPrefixFilter& out)
{
    const std::vector<header_check_entry>& entries = carve_index_entries();
    for (const header_check_group& g : carve_index_groups()) {
        if (g.offset >= kLookedUpOffsets)
            continue;
        for (uint32_t b = 0; b < 256; ++b) {
            if (!(g.present[b / 64] & (uint64_t(1) << (b % 64))))
                continue;
            const uint8_t first = static_cast<uint8_t>(b);
            bool everySecond = g.offset != 0;
            for (uint32_t i = g.begin[b]; i < g.begin[b + 1] && !everySecond; ++i) {
                const header_check_entry& e = entries[i];
                if (e.offset == 0 && e.value.size() >= 2 && uint8_t(e.value[0]) == first)
                    out.add(0, e.value.data(), 2);
                else
                    everySecond = true;
            }
            if (everySecond)
                out.add(g.offset, &first, 1);
        }
    }
}

bool CFileOtherSupport::CheckHeader(platform::ByteView header)
{
    if (!carve_index_ready())
        return false;
    static thread_local file_recovery scratch;
    return carve_lookup(header.sub(0, std::min(header.size(), kReadable)), kHeaderBufferSize, clearedRecord(),
                        scratch) != nullptr;
}

bool CFileOtherSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (!carve_index_ready())
        return false;
    const int64_t start = reader.m_WindowStart + reader.m_Position;
    uint8_t scratch[kReadable];
    const platform::ByteView header = headerBytes(reader, start, scratch, sizeof scratch);
    // Inside the last reported file the header checks see its record and may refuse a header
    // that belongs to it; anywhere else a cleared one.
    const bool inside = start >= g_extentStart && start < g_extentEnd;
    file_recovery fresh;
    if (!carve_lookup(header, kHeaderBufferSize, inside ? carve_current_record : clearedRecord(), fresh))
        return false;
    fresh.location = {};
    carve_current_record = fresh;
    g_extentStart = g_extentEnd = 0;
    file_recovery& rec = carve_current_record;
    // Only a data check sizes a file; a record without one (or without an extension) is not
    // reported.
    if (!rec.data_check || !rec.extension)
        return false;
    const uint64_t size = walk(reader, start, rec);
    if (size == 0 || size <= rec.min_size)
        return false;
    g_extentStart = start;
    g_extentEnd = start + static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX - start));
    return accept(info, static_cast<int64_t>(g_extentEnd - start), rec.extension);
}

const file_recovery& CFileOtherSupport::currentRecord() { return carve_current_record; }

void CFileOtherSupport::lastExtent(int64_t& start, int64_t& end)
{
    start = g_extentStart;
    end = g_extentEnd;
}
