/*
 * Sweeps a raw device for clusters where a file may start, has the matching file-type handler
 * analyse each one, reports what it accepts, and later reads reported hits back for saving or
 * preview. Handlers must be registered before a scan. For each window, searchThread lets helper
 * threads read and search pieces while the scan thread replays their finds in offset order;
 * AnalysisFileThread then has the hits still waiting analysed on the helpers. Helpers work with
 * handlers and readers of their own, while the hit list, the counters and the reports belong to
 * the scan thread. Reading back needs only the hit's record and a descriptor, not the scan's
 * state.
 */
#include "file_support/common/SuperRecover.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <new>
#include <thread>
#include <unistd.h>

#include "file_support/common/FileSupportTable.h"
#include "platform/InterfaceHooks.h"
#include "HFSLib/HFSPlusVolume.h"
#include "ScanLib/RecoveryOutput.h"

namespace {

constexpr int64_t kIsoLeadIn = 32768; // a disc image's signature lies this far into it

} // namespace

SuperRecover::SuperRecover() = default;

SuperRecover::~SuperRecover()
{
    uninitFileSupport();
    clear();
    close();
}

// Rounds maxWindow down to whole blocks, but never below one block: blocks of 4096 and a maximum
// of 10000 give 8192. A block size of zero or less counts as 512.
int64_t SuperRecover::windowSizeFor(int64_t blockBytes, int64_t maxWindow)
{
    const int64_t b = std::clamp<int64_t>(blockBytes > 0 ? blockBytes : 512, 1, kMaxWindowSize);
    return b * std::max<int64_t>(1, maxWindow / b);
}

bool SuperRecover::isStop() const { return scanManagerDelegate && scanManagerDelegate->isStop(); }

// Blocks for as long as the delegate reports a pause, asking once a second, and returns false in
// every case. Callers use it as a waiting point and ask isStop afterwards; a stop also ends the
// wait.
bool SuperRecover::isPause() const
{
    if (!scanManagerDelegate)
        return false;
    while (scanManagerDelegate->isPause()) {
        if (isStop())
            return false;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return false;
}

// Choosing the handlers

bool SuperRecover::addFileSupport(std::unique_ptr<CFileSupport> handler, const FileSupportEntry& entry,
                                  const std::vector<std::string>* types)
{
    // strnlen keeps to the array, so a name that fills all 21 bytes without a terminator still
    // gives a valid string.
    char name[21];
    handler->GetTypeName(name);
    const std::string typeName(name, strnlen(name, sizeof name));
    // A null list accepts every handler, an empty one none. This comes before an index is taken,
    // so a refused handler leaves no gap in the numbering.
    if (types && std::find(types->begin(), types->end(), typeName) == types->end())
        return false;
    // The handler's position in m_FileInfo is its identity everywhere: in the signature tree, the
    // header tests, a PieceFind and nSigID. newWorkerContext builds the helpers' handlers in
    // m_entries order, so m_FileInfo and m_entries must grow together.
    const auto index = static_cast<int32_t>(m_FileInfo.size());
    SignatureData signature{};
    const bool inTree =
        handler->HasSignature() && handler->GetSignature(signature) && signature.Length > 0 && signature.Length <= 255;
    if (inTree) {
        m_SigTree.AddSignature(signature, index); // a conflict keeps the first handler
        // searchPiece skips a cluster that m_prefixes rejects before asking any handler, so each
        // signature and each header test has to be entered there too; one left out would never be
        // found.
        m_prefixes.add(0, signature.Signature, static_cast<size_t>(signature.Length));
    }
    // A handler may be in the tree and have a header test as well, when its entry supplies
    // headerBytes. One with neither a usable signature nor headerBytes is entered for every
    // cluster, so that its CheckHeader still gets asked.
    if (!inTree || entry.headerBytes) {
        HeaderTest test{index, {}};
        if (entry.headerBytes)
            entry.headerBytes(*handler, test.bytes);
        else
            test.bytes.addEveryCluster();
        m_prefixes.merge(test.bytes);
        m_headerTests.push_back(std::move(test));
    }
    m_FileInfo.push_back(std::move(handler));
    m_entries.push_back(&entry);
    return true;
}

void SuperRecover::initFileSupport(const std::vector<std::string>* types)
{
    initFileSupport(fileSupportTable(), types);
}

void SuperRecover::initFileSupport(const std::vector<FileSupportEntry>& table, const std::vector<std::string>* types)
{
    for (const FileSupportEntry& entry : table) {
        std::unique_ptr<CFileSupport> handler = entry.create();
        // Runs before addFileSupport, which already asks the handler for its name and signature.
        if (entry.prepare)
            entry.prepare(*handler);
        addFileSupport(std::move(handler), entry, types);
    }
}

std::vector<std::string> SuperRecover::getSupportFileExtension() const
{
    std::vector<std::string> names;
    for (const auto& h : m_FileInfo) {
        char name[21];
        h->GetTypeName(name);
        names.emplace_back(name, strnlen(name, sizeof name));
    }
    return names;
}

// The signature tree holds indices into m_FileInfo but is emptied by clear(), not here; do both
// before registering another set of handlers.
void SuperRecover::uninitFileSupport()
{
    m_headerTests.clear();
    m_prefixes = ClusterPrefixFilter();
    m_FileInfo.clear();
    m_entries.clear();
}

void SuperRecover::clear()
{
    m_LostFileList.clear();
    m_SigTree.Release();
}

// Opening the device

bool SuperRecover::open(const std::string& bsdName)
{
    // A device that is already open is kept and the call refused; close() must come first.
    if (m_disk >= 0)
        return false;
    m_disk = platform::openDeviceReadOnly(bsdName);
    if (m_disk < 0)
        return false;
    // report copies this name into each hit and openVolumeOf opens it again for the read-back, so
    // it must name the very device on which the offsets were counted.
    m_strVolumeName = "/dev/" + bsdName;
    return true;
}

bool SuperRecover::openAPFS(const std::string& wholeDisk)
{
    if (m_disk >= 0)
        return false;
    m_disk = platform::openDeviceReadOnly(wholeDisk);
    if (m_disk < 0) {
        std::printf("%d\n", errno);
        return false;
    }
    m_strVolumeName = "/dev/" + wholeDisk;
    return true;
}

bool SuperRecover::openHFS(const std::string& bsdName)
{
    // The HFS+ reader decides whether the volume opens and gives its block size; the sweep reads
    // through the driver's own descriptor.
    CHFSPlusVolume volume;
    const bool hfs = volume.OpenVolume(bsdName);
    volume.CloseVolume();
    if (!open(bsdName))
        return false;
    // Not readable as HFS+: swept as a raw device in the driver's own steps.
    if (hfs)
        m_nClusterSize = volume.m_VolumeHeader.blockSize;
    return true;
}

void SuperRecover::close()
{
    if (m_disk >= 0)
        ::close(m_disk);
    // A negative descriptor is what open and openAPFS take as closed, so the object can open
    // another device.
    m_disk = -1;
}

// Runs the whole sweep before it returns. A device that cannot be opened ends in deepError,
// without deepScanDiskComplete. For APFS the whole disk is swept when its name is known, else the
// volume given.
void SuperRecover::scan(const std::string& bsdName, int64_t sPoint, int64_t ePoint, int64_t offset)
{
    bool opened;
    if (isHFS())
        opened = openHFS(bsdName);
    else if (isAPFS())
        opened = openAPFS(m_wholeDiskName.empty() ? bsdName : m_wholeDiskName);
    else
        opened = open(bsdName);
    if (!opened) {
        std::printf("【日志】[深度扫描磁盘]bsdName:%s 打开磁盘失败\n", bsdName.c_str());
        if (delegate)
            delegate->deepError();
        return;
    }
    ScanDisk(sPoint, ePoint, offset);
    close();
}

// The sweep

// A cluster where a file may start, found by a helper thread, and the handler that claims it.
struct SuperRecover::PieceFind {
    int64_t b; // in-window offset
    int32_t index;
};

// One stretch of a window, read and searched by a helper thread: the clusters at in-window
// offsets first, first + C, ... below end, each followed by kLookAhead readable bytes.
struct SuperRecover::Piece {
    int64_t first = 0;
    int64_t end = 0;
    // The window's bytes from first on (the examined ones from position); allocated once, as
    // fresh pages would cost the system a zero-fill for every piece.
    std::unique_ptr<uint8_t[]> bytes;
    // Bytes allocated, as opposed to those in use: searchPiece enlarges the buffer only when a
    // piece needs more, and a window's shorter last piece leaves part of it unused.
    size_t capacity = 0;
    size_t size = 0;
    std::vector<PieceFind> finds;
    // Until this is ready the bytes and finds belong to the helper; the scan thread reads them
    // only after get().
    std::future<void> searched;

    // The buffer begins at windowStart + first, so the cluster at in-window offset b lies position
    // + b - first bytes into it: position 512, first 65536 and b 69632 give 4608. The view runs to
    // the end of the piece's bytes, which leaves at least kLookAhead of them for any b below end.
    platform::ByteView view(int64_t position, int64_t b) const
    {
        const auto at = static_cast<size_t>(position + b - first);
        return platform::ByteView(bytes.get() + at, size - at);
    }
};

// What a sweep keeps for its whole run.
struct SuperRecover::Sweep {
    int64_t cluster = 0;     // search step
    int64_t window = 0;      // bytes per window
    int64_t position = 0;    // the start's place in its sector: windows are examined from here
    int64_t windowStart = 0; // the current window's first byte
    int64_t diskSize = 0;
    int64_t endLimit = 0;    // last cluster start that may be examined; 0 for none
    double total = 0;        // the progress messages' total
    std::unique_ptr<SweepWorkers> workers;
    std::vector<Piece> ring; // the pieces out at once, reused from window to window
};

// A set m_sweepThreads is taken as it is. hardware_concurrency may answer 0 when the count is
// unknown, hence the lower bound of one.
unsigned SuperRecover::sweepThreads() const
{
    if (m_sweepThreads)
        return m_sweepThreads;
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxSweepThreads);
}

// Analysing moves a reader's view, so each thread needs its own; they share only the descriptor
// m_disk.
std::unique_ptr<CDiskMappingPointer> SuperRecover::newAnalysisReader(const Sweep& sweep) const
{
    return std::make_unique<CDiskMappingPointer>(m_disk, m_startPoint, sweep.window,
                                                 static_cast<uint32_t>(sweep.cluster), m_endPoint, 0,
                                                 CDiskMappingPointer::Reading::OnDemand);
}

// Gives one helper its own handlers, in the order of m_entries so that an index found with them
// also fits m_FileInfo. The memo of searches is the one thing these handlers share with the other
// threads.
std::unique_ptr<SweepWorkers::Context> SuperRecover::newWorkerContext() const
{
    auto context = std::make_unique<SweepWorkers::Context>();
    for (const FileSupportEntry* entry : m_entries) {
        context->handlers.push_back(entry->create());
        context->handlers.back()->setScanSearches(m_searches.get());
    }
    return context;
}

// The scan thread's own reader, made for the first hit that needs it and kept until the sweep
// ends. Null when memory runs out: replayPiece then drops that hit, and the next one tries again.
CDiskMappingPointer* SuperRecover::analysisReader(const Sweep& sweep)
{
    if (!m_analysis) {
        try {
            m_analysis = newAnalysisReader(sweep);
        } catch (const std::bad_alloc&) {
            std::printf("【日志】[深度扫描] 内存不足\n");
        }
    }
    return m_analysis.get();
}

// Examines clusters at sPoint + offset and every cluster size after it, up to ePoint, or to the
// end of the medium when ePoint is 0. An offset of zero or less is ignored. Windows begin on a
// cluster boundary and position carries the rest: with clusters of 4096, an sPoint of 10000 gives
// windowStart 8192 and position 1808.
void SuperRecover::ScanDisk(int64_t sPoint, int64_t ePoint, int64_t offset)
{
    if (m_nClusterSize == 0)
        m_nClusterSize = 4096;
    Sweep sweep;
    sweep.cluster = static_cast<int64_t>(m_nClusterSize);
    sweep.window = windowSizeFor(m_BlockBytes, m_maxWindowSize);
    // Rounds towards minus infinity, where plain division would round towards zero: with clusters
    // of 4096, -1 becomes -4096 and 10000 becomes 8192.
    const auto alignDown = [&](int64_t v) { return (v / sweep.cluster - (v % sweep.cluster < 0)) * sweep.cluster; };
    sweep.position = sPoint - alignDown(sPoint);
    sweep.windowStart = alignDown(sPoint) + (offset > 0 ? offset : 0);
    sweep.endLimit = alignDown(ePoint);
    m_startPoint = sPoint;
    m_endPoint = ePoint;
    platform::Geometry geometry;
    if (platform::deviceGeometry(m_disk, geometry))
        sweep.diskSize = static_cast<int64_t>(geometry.byteSize);
    // A failed geometry query leaves diskSize at 0 and ends here too.
    if (sweep.diskSize == 0) {
        // Nothing to sweep; the interface still waits for the end.
        m_IsSearching = false;
        if (delegate)
            delegate->deepScanDiskComplete();
        return;
    }
    sweep.total = std::max(0.0, double(sweep.endLimit ? sweep.endLimit : sweep.diskSize) - double(sPoint));
    // Before the helpers make their handlers, which take it too; dropped on every way out, as
    // read-backs through these handlers search alone.
    if (m_keepSearches)
        m_searches = std::make_unique<ScanSearches>(m_keptPerSet);
    for (const auto& handler : m_FileInfo)
        handler->setScanSearches(m_searches.get());
    // Declared after sweep and so destroyed before it, while the workers can still be reached.
    // drop() may run twice, by hand at the end and again in the destructor; the second run finds
    // the pointers already null.
    struct DropSearches {
        SuperRecover& s;
        Sweep& sweep;
        ~DropSearches() { drop(); }
        void drop()
        {
            sweep.workers.reset(); // no helper searches any more
            for (const auto& handler : s.m_FileInfo)
                handler->setScanSearches(nullptr);
            // Goes last, because the helpers' handlers and those of m_FileInfo held plain pointers
            // to it.
            s.m_searches.reset();
        }
    } dropSearches{*this, sweep};
    try {
        sweep.workers = std::make_unique<SweepWorkers>(sweepThreads(), [this] { return newWorkerContext(); });
    } catch (const std::exception&) {
        std::printf("【日志】[深度扫描] 内存不足\n");
        if (delegate)
            delegate->deepError();
        return;
    }
    m_IsSearching = true;
    m_CurrentBlockBytes = sweep.window;
    // m_globalcount is the medium offset of the window's first examined cluster and becomes llBase
    // of the window's hits. searchThread advances it by one window per round, in step with
    // windowStart in the loop below.
    m_globalbegin = m_globalcount = sweep.windowStart + sweep.position;
    m_globalindex = 0;
    std::printf("【日志】[深度扫描] 开始扫描数据\n");
    for (; sweep.windowStart + sweep.position < sweep.diskSize; sweep.windowStart += sweep.window) {
        isPause();
        // A cluster that starts exactly at endLimit is still examined; searchThread counts it in
        // the same way.
        if (sweep.endLimit && sweep.windowStart + sweep.position > sweep.endLimit)
            break;
        // Fills m_LostFileList, which AnalysisFileThread empties again, so no hit waits beyond its
        // own window.
        searchThread(sweep);
        AnalysisFileThread(sweep);
        if (delegate)
            delegate->deepScanRefresh();
        // Past the end of the medium there is nothing left to read.
        if (isStop() || sweep.windowStart + sweep.window + sweep.position >= sweep.diskSize)
            break;
    }
    // Called by hand so that the helpers have ended and the handlers have let go of the memo
    // before the delegate hears that the scan is over.
    dropSearches.drop();
    m_analysis.reset();
    m_LostFileList.clear();
    m_IsSearching = false;
    std::printf("【日志】[深度扫描] 完成扫描数据\n");
    // Sent after a stop as well as after a full sweep.
    if (delegate)
        delegate->deepScanDiskComplete();
}

// Answers the index of the handler that claims the cluster, or -1. The signature tree comes first,
// then the header tests in registration order, and the first claim wins. handlers must be the
// calling thread's own set, ordered like m_FileInfo.
int32_t SuperRecover::fastGetSpecFileExt(platform::ByteView bytes, const Handlers& handlers) const
{
    const int32_t index = m_SigTree.FindSignature(bytes);
    if (index >= 0 && static_cast<size_t>(index) < m_FileInfo.size())
        return index;
    for (const HeaderTest& test : m_headerTests)
        if (test.bytes.passes(bytes.data()) && handlers[static_cast<size_t>(test.index)]->CheckHeader(bytes))
            return test.index;
    return -1;
}

// Runs on a helper thread and writes to nothing but its piece and the helper's context.
// Consecutive pieces overlap in what they read, since each also loads the bytes its last clusters
// are tested with.
void SuperRecover::searchPiece(const Sweep& s, Piece& piece, SweepWorkers::Context& context) const
{
    // The examined bytes of the piece's clusters and kLookAhead after the last; zeros past the
    // end of the medium or where a read fails.
    const int64_t from = s.windowStart + piece.first;
    piece.size = static_cast<size_t>(s.position + (piece.end - piece.first) + kLookAhead);
    if (piece.capacity < piece.size) {
        // The old contents need no copying: the read and the zero fill below set every byte in
        // use.
        piece.bytes.reset(new uint8_t[piece.size]);
        piece.capacity = piece.size;
    }
    uint8_t* bytes = piece.bytes.get();
    const ssize_t got = platform::preadFull(m_disk, bytes, piece.size, from);
    const size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
    if (kept < piece.size)
        std::memset(bytes + kept, 0, piece.size - kept);
    piece.finds.clear();
    const uint8_t* base = bytes + s.position - piece.first;
    for (int64_t b = piece.first; b < piece.end; b += s.cluster) {
        // One check against the prefixes of all handlers together, made before the costlier tree
        // search and the tests of single handlers.
        if (!m_prefixes.passes(base + b))
            continue;
        const int32_t index = fastGetSpecFileExt(piece.view(s.position, b), context.handlers);
        if (index >= 0)
            piece.finds.push_back({b, index});
    }
}

// Turns a searched piece into the calls a sweep by a single thread would make: progress messages
// and finds merged in offset order, with progress first where both fall on one offset. Returns
// false when a stop was asked for after an analysis, which ends the window.
bool SuperRecover::replayPiece(const Sweep& s, const Piece& piece)
{
    const int64_t every = kProgressClusters * s.cluster;
    // Rounds the piece's start up to the next multiple of every, so the messages fall on the same
    // in-window offsets however the window is cut: a start of 1000 with a step of 400 gives 1200.
    int64_t progressAt = (piece.first + every - 1) / every * every;
    size_t f = 0;
    for (;;) {
        // INT64_MAX after the last find lets the remaining progress messages run on to the end of
        // the piece.
        const int64_t findAt = f < piece.finds.size() ? piece.finds[f].b : INT64_MAX;
        if (progressAt < piece.end && progressAt <= findAt) {
            if (delegate)
                delegate->deepScanBytes(static_cast<uint64_t>(s.windowStart + s.position + progressAt - m_startPoint),
                                        static_cast<uint64_t>(s.total), m_LostFileList.size());
            progressAt += every;
            continue;
        }
        if (f == piece.finds.size())
            return true;
        const PieceFind& find = piece.finds[f++];
        StorageData hit{};
        hit.nSigID = find.index;
        // llBase + llOffset is the hit's offset on the medium; analyse and the read-back use only
        // this sum.
        hit.llBase = m_globalcount;
        hit.llOffset = find.b;
        ++m_globalindex;
        CFileSupport& handler = *m_FileInfo[static_cast<size_t>(find.index)];
        // These hits are analysed right here on the scan thread, so they are reported ahead of the
        // window's waiting hits, even of those at lower offsets.
        if (handler.AnalyseAtOnce()) {
            if (CDiskMappingPointer* analysis = analysisReader(s))
                AnalysisFile(*analysis, hit);
            // An analysis may take long: a stop need not wait for the end of the piece.
            isPause();
            if (isStop())
                return false;
        } else {
            // Taken now because the ring reuses the piece's buffer later. analyse overwrites the
            // size only if the handler's result carries one.
            if (handler.HasHeaderSize())
                hit.llFileSize = handler.GetSizeFromHeader(piece.view(s.position, find.b));
            m_LostFileList.push_back(hit);
        }
    }
}

// Searches one window in pieces on the helper threads and replays them in order on the scan
// thread, so hits and progress do not depend on which helper finishes first.
void SuperRecover::searchThread(Sweep& s)
{
    // The in-window offsets of the window's clusters that lie on the medium and inside the range.
    const int64_t examined = s.windowStart + s.position;
    int64_t end = std::min(s.window, s.diskSize - examined);
    // The + 1 keeps the cluster that starts at the limit: with clusters of 4096, examined 0 and a
    // limit of 4096, end is 4097, so offsets 0 and 4096 are both examined.
    if (s.endLimit)
        end = std::min(end, s.endLimit - examined + 1);
    // Whole clusters, at least one, so that each piece starts on a cluster and none falls into two
    // pieces: with clusters of 4096, 10000 piece bytes give a step of 8192 and 1000 give 4096.
    const int64_t step = std::max<int64_t>(s.cluster, m_pieceBytes / s.cluster * s.cluster);
    const int64_t pieces = end > 0 ? (end + step - 1) / step : 0;

    // Pieces are handed out a few ahead of the one the scan thread reports, in a ring.
    std::vector<Piece>& ring = s.ring;
    if (ring.empty())
        ring.resize(s.workers->ahead());
    int64_t next = 0;
    // Gives piece number next to a helper. Its slot must be free, that is, the piece that last
    // used it has been replayed.
    const auto handOut = [&] {
        Piece& piece = ring[static_cast<size_t>(next) % ring.size()];
        piece.first = next * step;
        piece.end = std::min(piece.first + step, end);
        // The job holds references to s and to the slot, so neither may go away or be refilled
        // before its future is ready.
        piece.searched = s.workers->run<void>([this, &s, &piece](SweepWorkers::Context& c) { searchPiece(s, piece, c); });
        ++next;
    };
    try {
        while (next < pieces && next < static_cast<int64_t>(ring.size()))
            handOut();
        for (int64_t j = 0; j < pieces; ++j) {
            isPause();
            if (isStop())
                break;
            Piece& piece = ring[static_cast<size_t>(j) % ring.size()];
            // Waits for the helper and rethrows what it threw. The catch below then gives up the
            // rest of this window, and the sweep goes on with the next.
            piece.searched.get();
            if (!replayPiece(s, piece))
                break;
            // Here next equals j plus the ring's size, so the new piece takes the slot just
            // replayed: with 4 slots, piece 5 goes into slot 1 once piece 1 is done.
            if (next < pieces)
                handOut();
        }
    } catch (const std::exception&) {
        std::printf("【日志】恢复界面执行数据刷新\n");
    }
    // Pieces still out finish before their buffers go.
    for (Piece& piece : ring)
        if (piece.searched.valid())
            piece.searched.wait();
    // Advances even when the window was cut short, to stay in step with windowStart.
    m_globalcount += s.window;
}

// Analysing hits

void SuperRecover::dataOffsetCorrect(StorageData& hit)
{
    if (std::strncmp(hit.szExtName, "iso", 3) != 0)
        return;
    // The hit was found at the signature, so the image begins kIsoLeadIn bytes earlier: base
    // 1000000 and offset 40960 give 1008192. Where that would lie before the medium's start, the
    // hit stays as it is.
    const int64_t start = hit.llBase + hit.llOffset - kIsoLeadIn;
    if (start < 0)
        return;
    hit.llBase = start;
    hit.llOffset = 0;
}

// Has the handler examine the hit and copies into it only the fields the result flags as set.
// Called from the helpers and the scan thread alike, so it changes nothing but its arguments.
// False means the hit is not reported.
bool SuperRecover::analyse(CDiskMappingPointer& analysis, CFileSupport& handler, StorageData& hit) const
{
    const int64_t start = hit.llBase + hit.llOffset;
    if (!analysis.MoveTo(start))
        return false;
    SUPERREC_FILEINFO info{};
    info.cbSize = 80;
    if (!handler.AnalyseFile(analysis, info))
        return false;
    if (info.uFlags & SUPERREC_FILEINFO::FlagSize)
        hit.llFileSize = info.llFileSize;
    if (info.uFlags & SUPERREC_FILEINFO::FlagExtName) {
        std::memcpy(hit.szExtName, info.szExtName, sizeof hit.szExtName);
        // The handler's name may fill the whole field; report later reads it as a terminated
        // string.
        hit.szExtName[sizeof hit.szExtName - 1] = 0;
    }
    if (info.uFlags & SUPERREC_FILEINFO::FlagInfo)
        std::memcpy(hit.szInfo, info.szInfo, sizeof hit.szInfo);
    // A result without a verdict counts as a rejection.
    if (!(info.uFlags & SUPERREC_FILEINFO::FlagValid))
        return false;
    hit.bValid = info.bValid;
    if (!hit.bValid)
        return false;
    // A file cannot run past the end of the medium: what lies on it is what can be read back.
    const int64_t diskSize = analysis.m_DiskSize;
    if (hit.llFileSize > diskSize - start)
        hit.llFileSize = diskSize - start;
    // Tested after the cut above, so the limits apply to the size that can be read back: a file of
    // 300 bytes starting 100 before the medium's end counts as 100.
    if (m_bLimitFileSize && (hit.llFileSize < m_MinFileSize || hit.llFileSize > m_MaxFileSize))
        return false;
    dataOffsetCorrect(hit);
    return true;
}

// Builds a record that outlives the hit list and carries what a read-back needs: device name,
// place, size and block size.
void SuperRecover::report(const StorageData& hit)
{
    if (!delegate)
        return;
    auto file = std::make_shared<DeepScanFile>();
    file->isAPFS = isAPFS();
    file->Base = static_cast<uint64_t>(hit.llBase);
    file->Offset = static_cast<uint64_t>(hit.llOffset);
    file->FileSize = static_cast<uint64_t>(hit.llFileSize);
    file->ReadBlockSize = static_cast<uint64_t>(m_BlockBytes);
    file->Extname = hit.szExtName;
    file->VolumeName = m_strVolumeName;
    delegate->deepScanFile(file);
}

void SuperRecover::AnalysisFile(CDiskMappingPointer& analysis, StorageData& hit)
{
    if (hit.nSigID >= 0 && static_cast<size_t>(hit.nSigID) < m_FileInfo.size() &&
        analyse(analysis, *m_FileInfo[static_cast<size_t>(hit.nSigID)], hit))
        report(hit);
}

void SuperRecover::AnalysisFileThread(Sweep& s)
{
    // The waiting hits are analysed a few at a time on the helper threads, each through a reader
    // of its own; the scan thread reports them in list order.
    std::vector<std::future<bool>> analysed(m_LostFileList.size());
    size_t handedOut = 0;
    const auto handOut = [&] {
        // The job refers to this element, so m_LostFileList must neither grow nor shrink until all
        // the futures are done.
        StorageData& hit = m_LostFileList[handedOut];
        analysed[handedOut++] = s.workers->run<bool>([this, &s, &hit](SweepWorkers::Context& c) {
            // Made on the helper's first hit and reused for its later ones. If this throws, the
            // exception reaches the scan thread through the future and costs only this hit.
            if (!c.analysis)
                c.analysis = newAnalysisReader(s);
            return analyse(*c.analysis, *c.handlers[static_cast<size_t>(hit.nSigID)], hit);
        });
    };
    for (size_t i = 0; i < m_LostFileList.size(); ++i) {
        isPause();
        if (isStop())
            break;
        // Keeps at most ahead() hits out, counted from the one awaited: with 8 and i at 3, hits up
        // to number 10 are handed out. After a stop, few jobs remain to wait for.
        while (handedOut < m_LostFileList.size() && handedOut < i + s.workers->ahead())
            handOut();
        bool accepted = false;
        try {
            accepted = analysed[i].get();
        } catch (const std::exception&) {
            std::printf("【日志】[深度扫描] 内存不足\n");
        }
        if (accepted)
            report(m_LostFileList[i]);
    }
    // After a stop some jobs are still running on elements of the list, so it may be cleared only
    // once they have ended.
    for (std::future<bool>& f : analysed)
        if (f.valid())
            f.wait();
    m_LostFileList.clear();
}

// Reading a hit back

platform::FileDescriptor SuperRecover::openVolumeOf(const DeepScanFile& file)
{
    // Only a plain kernel name under /dev is opened.
    const std::string prefix = "/dev/";
    if (file.VolumeName.compare(0, prefix.size(), prefix) != 0)
        return platform::FileDescriptor();
    const std::string name = file.VolumeName.substr(prefix.size());
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return platform::FileDescriptor();
    return platform::FileDescriptor(platform::openDeviceReadOnly(name));
}

// Whether the hit lies wholly on the medium. start >= Base catches a sum that wrapped around, and
// start <= byteSize must be tested before the subtraction, which could wrap otherwise. On a medium
// of 1000 bytes, a start of 900 allows at most 100 bytes. An empty file passes.
bool SuperRecover::hitOnMedium(int fd, const DeepScanFile& file)
{
    platform::Geometry geometry;
    const uint64_t start = file.Base + file.Offset;
    // The fields may come from an imported record: every sum is checked.
    return fd >= 0 && platform::deviceGeometry(fd, geometry) && start >= file.Base && start <= geometry.byteSize &&
           file.FileSize <= geometry.byteSize - start && start <= uint64_t(INT64_MAX);
}

// Hands the hit's bytes to sink in order, at most kPieceBytes at a time, until the end or until
// sink answers false. firstReadFailed tells a hit of which nothing could be read from one that
// failed later or was refused by sink. An empty file succeeds without a call to sink.
template <class Sink>
bool SuperRecover::readHit(int fd, const DeepScanFile& file, Sink&& sink, bool& firstReadFailed)
{
    firstReadFailed = false;
    const uint64_t start = file.Base + file.Offset;
    if (!hitOnMedium(fd, file)) {
        firstReadFailed = true;
        return false;
    }
    std::vector<uint8_t> piece;
    try {
        piece.resize(static_cast<size_t>(std::min<uint64_t>(file.FileSize, kPieceBytes)));
    } catch (const std::bad_alloc&) {
        firstReadFailed = true;
        return false;
    }
    for (uint64_t done = 0; done < file.FileSize;) {
        const size_t len = static_cast<size_t>(std::min<uint64_t>(kPieceBytes, file.FileSize - done));
        const ssize_t got = platform::preadFull(fd, piece.data(), len, static_cast<int64_t>(start + done));
        // A short read counts as a failure, so sink gets only complete pieces.
        if (got < 0 || static_cast<size_t>(got) != len) {
            firstReadFailed = done == 0;
            return false;
        }
        if (!sink(piece.data(), len))
            return false;
        done += len;
    }
    return true;
}

void SuperRecover::showWrongDisk()
{
    platform::InterfaceHooks& hooks = platform::hooks();
    platform::AlertText alert;
    alert.informative = hooks.languageText("Message", "WrongDisk");
    alert.buttons = {"OK"};
    hooks.runModalAlert(alert);
}

bool SuperRecover::RecoveryFile(const DeepScanFile& file, const std::string& fileName, const std::string& savePath)
{
    platform::FileDescriptor fd = openVolumeOf(file);
    return fd.valid() && RecoveryFile(file, fd.get(), fileName, savePath);
}

bool SuperRecover::RecoveryFile(const DeepScanFile& file, int deviceFd, const std::string& fileName,
                                const std::string& savePath)
{
    // A hit that does not lie on the medium creates no output.
    if (!hitOnMedium(deviceFd, file))
        return false;
    RecoveryOutput out(nullptr, file.FileSize, fileName); // progress is reported per piece here
    if (!out.create(savePath))
        return false;
    RecoverFileDataSource* progress = recoverFileDataSource;
    if (progress)
        progress->RecoverProgress(file.FileSize, 0, fileName);
    bool firstFailed = false;
    const bool ok = readHit(
        deviceFd, file,
        [&](const uint8_t* data, size_t len) {
            if (!out.writePiece(data, len))
                return false;
            // Only full pieces report here, and the message after the loop covers the rest: a file
            // of two and a half pieces reports at the start, after each full piece and at the end.
            if (len == static_cast<size_t>(kPieceBytes) && progress)
                progress->RecoverProgress(file.FileSize, out.written(), fileName);
            return true;
        },
        firstFailed);
    // Comes before the result is looked at, so the output is closed after a failure too.
    out.close();
    if (!ok)
        return false;
    if (progress)
        progress->RecoverProgress(file.FileSize, file.FileSize, fileName);
    return true;
}

FileBytes SuperRecover::getFileData(const DeepScanFile& file)
{
    platform::FileDescriptor fd = openVolumeOf(file);
    if (!fd.valid())
        return std::nullopt;
    return getFileData(file, fd.get());
}

// Collects the whole file in memory. An empty file gives an empty vector and a failure nullopt;
// the alert appears only when not even the first piece could be read.
FileBytes SuperRecover::getFileData(const DeepScanFile& file, int deviceFd)
{
    if (deviceFd < 0)
        return std::nullopt;
    std::vector<uint8_t> data;
    bool firstFailed = false;
    bool ok = false;
    try {
        ok = readHit(
            deviceFd, file,
            [&](const uint8_t* bytes, size_t len) {
                data.insert(data.end(), bytes, bytes + len);
                return true;
            },
            firstFailed);
    } catch (const std::bad_alloc&) {
        // Memory ran out while collecting, after a successful read, so firstFailed is still false
        // and no alert about the disk appears.
        ok = false;
    }
    if (!ok) {
        if (firstFailed)
            showWrongDisk();
        return std::nullopt;
    }
    return data;
}

// Previews through a reader on the device, without loading the whole file first. A null result
// with unreadable false sends the caller on to getFileData; with unreadable true the alert has
// already been shown and the caller gives up.
PreviewPtr SuperRecover::deepPreview(int fd, const DeepScanFile& file, bool& unreadable)
{
    unreadable = false;
    const std::string ext = "." + file.Extname;
    if (!FileSupportManager::hasDeepPreview(ext))
        return nullptr;
    const uint32_t sector = file.isAPFS ? 4096 : 512;
    const int64_t start = static_cast<int64_t>(file.Base + file.Offset);
    const int64_t block = file.ReadBlockSize ? static_cast<int64_t>(file.ReadBlockSize) : 512;
    int64_t window = start % sector + static_cast<int64_t>(file.FileSize);
    // The window covers the file from the start of its first sector, rounded up to whole blocks
    // and held between one block and kMaxWindowSize: a start of 1000 with sectors of 512 leaves
    // 488, plus 5000 bytes makes 5488, and blocks of 4096 give 8192.
    window = std::clamp<int64_t>((window + block - 1) / block * block, block, kMaxWindowSize);
    CDiskMappingPointer reader(fd, start, window, sector, 0, 0);
    if (reader.m_Error == -1) {
        showWrongDisk();
        unreadable = true;
        return nullptr;
    }
    FileSupportManager manager;
    return manager.getPreviewDeepData(reader, file.FileSize, ext);
}

PreviewBytes SuperRecover::getPreviewThumbnail(const DeepScanFile& file)
{
    platform::FileDescriptor fd = openVolumeOf(file);
    return fd.valid() ? getPreviewThumbnail(file, fd.get()) : nullptr;
}

PreviewPtr SuperRecover::getPreview(const DeepScanFile& file)
{
    platform::FileDescriptor fd = openVolumeOf(file);
    return fd.valid() ? getPreview(file, fd.get()) : nullptr;
}

PreviewBytes SuperRecover::getPreviewThumbnail(const DeepScanFile& file, int deviceFd)
{
    if (deviceFd < 0)
        return nullptr;
    bool unreadable = false;
    // The result points at the bytes inside the preview but shares ownership of the whole, so the
    // preview lives as long as its bytes are used.
    if (PreviewPtr p = deepPreview(deviceFd, file, unreadable))
        return PreviewBytes(p, &p->bytes);
    // Skipped when the device was unreadable, as reading again could show the same alert a second
    // time.
    const FileBytes data = unreadable ? std::nullopt : getFileData(file, deviceFd);
    FileSupportManager manager;
    return data ? manager.getPreviewThumbnailData(*data, "." + file.Extname) : nullptr;
}

// Tries the preview from the device first and falls back to the whole file in memory, under the
// same rule for an unreadable device as the thumbnail.
PreviewPtr SuperRecover::getPreview(const DeepScanFile& file, int deviceFd)
{
    if (deviceFd < 0)
        return nullptr;
    bool unreadable = false;
    if (PreviewPtr p = deepPreview(deviceFd, file, unreadable))
        return p;
    const FileBytes data = unreadable ? std::nullopt : getFileData(file, deviceFd);
    FileSupportManager manager;
    return data ? manager.getPreviewData(*data, "." + file.Extname) : nullptr;
}
