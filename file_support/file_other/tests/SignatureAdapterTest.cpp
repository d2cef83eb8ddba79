// The signature-module adapter over small formats of the tests' own: how a walk becomes the
// reported size, the bytes a data check sees, and refusals inside the last reported file.
#include <gtest/gtest.h>

#include <thread>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;

// "SZ" + le32 expected size + le32 min size: sized by the by-size check.
int sizedCheck(const header_check_input& in, file_recovery& rec)
{
    rec.expected_size = in.buffer.le32(2);
    rec.min_size = in.buffer.le32(6);
    return 1;
}

// "WK" + le32 steps to continue + byte answer (1, 2, 3; 4: remove the check, 5: never end) +
// le32 expected size set when it answers.
int walkCheck(platform::ByteView, file_recovery& rec)
{
    if (rec.resume_offset > 0) {
        --rec.resume_offset;
        return DATA_CHECK_CONTINUE;
    }
    switch (rec.resume_state) {
    case 4:
        rec.data_check = nullptr;
        return DATA_CHECK_CONTINUE;
    case 5:
        return DATA_CHECK_CONTINUE;
    default:
        rec.expected_size = rec.good_offset;
        return static_cast<int>(rec.resume_state);
    }
}
int walkHeader(const header_check_input& in, file_recovery& rec)
{
    rec.resume_offset = in.buffer.le32(2);
    rec.resume_state = in.buffer.u8(6);
    rec.good_offset = in.buffer.le32(7);
    return 1;
}

// "NO" sets an expected size but no data check.
// "SF" refuses inside a file of its own format.
int selfCheck(const header_check_input& in, file_recovery& rec)
{
    if (in.current.stat && in.current.stat->hint->extension == std::string_view("sf"))
        return 0;
    rec.expected_size = in.buffer.le32(2);
    return 1;
}

constexpr carve_signature kSized[] = {{.value = "SZ"sv, .size = carve::by_size_const(0), .check = sizedCheck}};
constexpr carve_signature kWalk[] = {{.value = "WK"sv, .data_check = walkCheck, .check = walkHeader}};
constexpr carve_signature kNoCheck[] = {{.value = "NO"sv, .size = carve::expected_const(5000)}};
constexpr carve_signature kSelf[] = {{.value = "SF"sv, .size = carve::by_size_const(0), .check = selfCheck}};
constexpr carve_signature kFar[] = {{.offset = 257, .value = "FAR"sv, .size = carve::by_size_const(9000)}};

const format_hint kSizedHint = {.extension = "sz", .signatures = kSized};
const format_hint kWalkHint = {.extension = "wk", .signatures = kWalk};
const format_hint kNoCheckHint = {.extension = "no", .signatures = kNoCheck};
const format_hint kSelfHint = {.extension = "sf", .signatures = kSelf};
const format_hint kFarHint = {.extension = "far", .signatures = kFar};
const format_list_entry kList[] = {{0, &kSizedHint}, {0, &kWalkHint}, {0, &kNoCheckHint},
                                   {0, &kSelfHint},  {0, &kFarHint},  {0, nullptr}};

Bytes sized(uint32_t expected, uint32_t min = 0)
{
    Bytes b;
    text(b, "SZ");
    le32(b, expected);
    le32(b, min);
    return b;
}
Bytes walking(uint32_t continues, int answer, uint32_t expected)
{
    Bytes b;
    text(b, "WK");
    le32(b, continues);
    b.push_back(static_cast<uint8_t>(answer));
    le32(b, expected);
    return b;
}

Hit analyseAlone(const Bytes& file, int64_t at = 8192)
{
    Bytes image(static_cast<size_t>(at) + file.size() + (1 << 16), 0);
    std::fill(image.begin(), image.begin() + at, 0x11);
    std::copy(file.begin(), file.end(), image.begin() + at);
    CFileOtherSupport::Init(kList);
    Medium medium(image);
    return analyseAt(medium, at);
}

TEST(SignatureAdapter, ReportedSizeOfAWalk)
{
    struct Case {
        const char* name;
        Bytes file;
        int64_t reported; // 0: not reported
    } cases[] = {
        {"a by-size file of 4 KiB or less keeps its size", sized(700), 700},
        {"a by-size file ends at its expected size", sized(10000), 10000},
        {"a by-size file of exactly one step", sized(4096), 4096},
        {"min size: the file must be larger", sized(700, 700), 0},
        {"min size below the size", sized(700, 699), 700},
        {"an empty expected size", sized(0), 0},
        {"STOP with the end inside the last step", walking(2, DATA_CHECK_STOP, 9000), 9000},
        {"STOP with the end past the last step takes the steps", walking(2, DATA_CHECK_STOP, 100000), 8192},
        {"STOP without an end takes the steps", walking(3, DATA_CHECK_STOP, 0), 12288},
        {"ERROR is treated as STOP", walking(0, DATA_CHECK_ERROR, 300), 300},
        {"STOP at once without an end leaves nothing", walking(0, DATA_CHECK_STOP, 0), 0},
        {"a data check that removes itself ends at the size reached", walking(3, 4, 1), 16384},
        // The medium ends 65,547 bytes after the hit: the walk stops at the first step given only
        // bytes past it.
        {"a walk that never ends stops past the medium's end", walking(0, 5, 0), 73728},
        {"a by-size file beyond 2 GiB keeps the size its header gives", sized(0xFFFFFFFF), 4294967295},
    };
    for (const Case& c : cases) {
        const Hit hit = analyseAlone(c.file);
        EXPECT_TRUE(hit.header) << c.name;
        EXPECT_EQ(hit.reported ? hit.size : 0, c.reported) << c.name;
        if (hit.reported) {
            EXPECT_EQ(hit.extension, c.file[0] == 'S' ? "sz" : "wk") << c.name;
        }
    }
}

TEST(SignatureAdapter, ARecordWithoutADataCheckIsNotReportedButBecomesCurrent)
{
    Bytes file;
    text(file, "NO");
    const Hit hit = analyseAlone(file);
    EXPECT_TRUE(hit.header);
    EXPECT_FALSE(hit.reported);
    EXPECT_EQ(CFileOtherSupport::currentRecord().stat->hint, &kNoCheckHint);
    EXPECT_EQ(CFileOtherSupport::currentRecord().expected_size, 5000u);
    int64_t start, end;
    CFileOtherSupport::lastExtent(start, end);
    EXPECT_EQ(start, end);
}

TEST(SignatureAdapter, ASignaturePastTheLookedUpOffsetsIsNeverFound)
{
    Bytes file(257, 0);
    text(file, "FAR");
    EXPECT_FALSE(analyseAlone(file).header);
}

// Refusals by the current record reach only as far as the last reported file.
TEST(SignatureAdapter, OwnFormatIsRefusedOnlyInsideTheLastReportedFile)
{
    Bytes image(4096, 0x22);
    auto place = [&](size_t at, const Bytes& file) {
        padTo(image, at + file.size());
        std::copy(file.begin(), file.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    };
    Bytes self;
    text(self, "SF");
    le32(self, 10240);
    place(4096, self);  // a file of 10240 bytes
    place(8192, self);  // a header inside it
    place(14336, self); // right after it (back to back)
    Bytes none;
    text(none, "NO");
    place(32768, none); // accepted, never reported
    place(36864, self);
    padTo(image, 1 << 17);
    CFileOtherSupport::Init(kList);
    Medium medium(image);
    struct Step {
        int64_t at;
        bool reported;
        int64_t size;
    } steps[] = {{4096, true, 10240}, {8192, false, 0}, {14336, true, 10240}, {32768, false, 0}, {36864, true, 10240}};
    for (const Step& s : steps) {
        const Hit hit = analyseAt(medium, s.at);
        EXPECT_TRUE(hit.header) << s.at; // the header test does not know the position
        EXPECT_EQ(hit.reported, s.reported) << s.at;
        EXPECT_EQ(hit.size, s.size) << s.at;
    }
}

// The bytes a data check is given: [file_size - 4096, file_size + 4096) of the file, zeros before
// the medium's start and past its end, across reader windows.
int64_t g_start = 0;
int64_t g_disk = 0;
int g_calls = 0;
bool g_layoutOk = true;
uint8_t pattern(int64_t a) { return static_cast<uint8_t>((a * 7 + a / 251) & 0xFF); }
int layoutCheck(platform::ByteView buffer, file_recovery& rec)
{
    ++g_calls;
    if (buffer.size() != 8192)
        g_layoutOk = false;
    for (size_t i = 0; i < buffer.size(); ++i) {
        const int64_t a = g_start + static_cast<int64_t>(rec.file_size) - 4096 + static_cast<int64_t>(i);
        const uint8_t want = a < 0 || a >= g_disk ? 0 : (a == g_start ? 'L' : a == g_start + 1 ? 'Y' : pattern(a));
        if (buffer.u8(i) != want)
            g_layoutOk = false;
    }
    return rec.file_size < 200000 ? DATA_CHECK_CONTINUE : DATA_CHECK_STOP;
}
constexpr carve_signature kLayout[] = {{.value = "LY"sv, .data_check = layoutCheck}};
const format_hint kLayoutHint = {.extension = "ly", .signatures = kLayout};
const format_list_entry kLayoutList[] = {{0, &kLayoutHint}, {0, nullptr}};

TEST(SignatureAdapter, DataChecksSeeTheStepBeforeAndTheNewStep)
{
    for (int64_t start : {int64_t(0), int64_t(512), int64_t(70000), int64_t(300000)}) {
        for (int64_t disk : {start + 250000, start + 100000}) {
            Bytes image(static_cast<size_t>(disk));
            for (int64_t a = 0; a < disk; ++a)
                image[static_cast<size_t>(a)] = pattern(a);
            image[static_cast<size_t>(start)] = 'L';
            image[static_cast<size_t>(start) + 1] = 'Y';
            CFileOtherSupport::Init(kLayoutList);
            Medium medium(image);
            g_start = start;
            g_disk = disk;
            g_calls = 0;
            g_layoutOk = true;
            const Hit hit = analyseAt(medium, start, 65536);
            EXPECT_TRUE(hit.reported);
            EXPECT_TRUE(g_layoutOk) << start << " " << disk;
            // Steps up to 200000, or until the bytes given lie past the medium's end.
            int calls = 0;
            for (int64_t f = 0;; f += 4096) {
                ++calls;
                if (f >= 200000 || start + f >= disk)
                    break;
            }
            EXPECT_EQ(g_calls, calls) << start;
        }
    }
}

TEST(SignatureAdapter, TheHeaderTestIsTheSameFromEveryThread)
{
    CFileOtherSupport::Init();
    Bytes bytes(8192, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<int> answers(64 * 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            CFileOtherSupport adapter;
            for (int i = 0; i < 64; ++i) {
                Bytes b = bytes;
                b[0] = static_cast<uint8_t>(i * 4);
                answers[static_cast<size_t>(t * 64 + i)] = adapter.CheckHeader(platform::ByteView(b.data(), b.size()));
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 1; t < 8; ++t)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(answers[static_cast<size_t>(t * 64 + i)], answers[static_cast<size_t>(i)]);
}

TEST(SignatureAdapter, FormatListHoldsEveryModuleInOrder)
{
    const char* expected =
        "1cd 3dm a abr acb accdb ace ab ado afdesign ahn aif all als amd amr apa ape apple ari arj asf asl asm atd au "
        "axp axx bac bdm db bim bin binvox bkf blend bpg bvr bz2 c4d cab caf cam catdrawing cdt che chm class "
        "comicdoc cp_ cow cpi crw csh ctg cwk d2s dad dar dat dbf dbn dcm ddf dex diskimage djv dmp drw dpx ds2 dsc "
        "dss dst dta dump dv dvi dvr dwg dxf e01 eCryptfs edb elf emf ess evt exs fbf fbk fcp fcs fdb fds fh10 fh5 "
        "sparseimage fits flac flp flv fob fos fp5 fp7 freeway frm fs fwd gam gct gho gi gm* gp2 gp5 gpg gpx gsm "
        "hdf hdr hds hm hr9 http ibd icc icns idx ifo imb indd info it itu jks jsonlz4 kdb kdbx key ldf lit logic "
        "lso lxo lzh lzo m2ts mat max mb mcd mdb mdf mfa mfg mid mig mk5 mkv mlv mobi mpg mpl mrw msa mus myo MYI "
        "mxf nd2 nds nes njx nk2 nsf oci one paf pap par2 pcap pcb pct pcx pdf pds pfx dump plr plt pnm prc prd prt "
        "ps psf psp ptb ptf pyc pzf pzh qbb qkt qxd r3d ra raf raw rdc reg res rfp rlv rm rns rpm rx2 save ses "
        "sgcta shn sib custom sit skd skp spe spf sav sqlite sqm steuer2014 stl studio sit swf tar tax tg tib TiVo "
        "torrent tph tpl ts ttf txt tz v2i vault vdj vfb vdi veg vib vmdk vmg wallet wee wim wks wld wmf wnk woff "
        "wpb wpd wtv wv x3f x3i x4a xar xcf xfi xfs xm xml xsv xpt xv xz z2d zcode zpr";
    std::string got;
    size_t n = 0;
    for (; format_list[n].hint; ++n)
        got += (n ? " " : "") + std::string(format_list[n].hint->extension);
    EXPECT_EQ(n, 288u);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(format_list[225].hint, &file_hint_custom);
}

// Records carried but never registered: each is found by its extension, none is in the deep
// scan's list, and an index built from the scan's list holds none of their signatures.
TEST(SignatureAdapter, CarriedFormatsAreFoundByExtensionButNeverRegistered)
{
    struct Carried {
        const char* extension;
        const format_hint* hint;
        const char* description;
    } carried[] = {
        {"psd", &file_hint_psd, "Adobe Photoshop Image"},
        {"ico", &file_hint_ico, "Windows Icon"},
        {"wdp", &file_hint_wdp, "JPEG XR"},
        {"tif", &file_hint_tif, "Tag Image File Format and some raw file formats (pef/nef/dcr/sr2/cr2)"},
        {"mov", &file_hint_mov, "mov/mp4/3gp/3g2/jp2"},
        {"mov/mdat", &file_hint_mov_mdat, "Recover mdat atom as a separate file"},
        {"png", &file_hint_png, "Portable/JPEG/Multiple-Image Network Graphics"},
        {"bmp", &file_hint_bmp, "BMP bitmap image"},
        {"orf", &file_hint_orf, "Olympus Raw Format picture"},
        {"rw2", &file_hint_rw2, "Panasonic/Leica RAW"},
        {"doc", &file_hint_doc, "Microsoft Office Document (doc/xls/ppt/vsd/...), 3ds Max, MetaStock, Wilcom ES"},
        {"gif", &file_hint_gif, "Graphic Interchange Format"},
        {"jpg", &file_hint_jpg, "JPG picture"},
        {"snz", &file_hint_snz, "Olfaction SeeNez odorama"},
        {"tx?", &file_hint_tx, "Text files with header: rtf,xml,xhtml,mbox/imm,pm,ram,reg,sh,slk,stp,jad,url"},
        {"psb", &file_hint_psb, "Adobe Photoshop Image"},
    };
    size_t n = 0;
    for (; carried_format_list[n].hint; ++n) {
        ASSERT_LT(n, std::size(carried));
        EXPECT_EQ(carried_format_list[n].hint, carried[n].hint) << carried[n].extension;
    }
    EXPECT_EQ(n, std::size(carried));
    for (const Carried& c : carried) {
        EXPECT_EQ(carve_carried_format(c.extension), c.hint) << c.extension;
        EXPECT_STREQ(c.hint->extension, c.extension);
        EXPECT_STREQ(c.hint->description, c.description);
        for (size_t i = 0; format_list[i].hint; ++i)
            EXPECT_NE(format_list[i].hint, c.hint) << c.extension;
    }
    EXPECT_EQ(carve_carried_format("txt"), nullptr) << "a registered format is not a carried one";
    EXPECT_EQ(carve_carried_format("mov/"), nullptr);
    EXPECT_EQ(file_hint_tif.max_size, 104857600u);
    EXPECT_EQ(file_hint_mov_mdat.enabled_by_default, 0u);

    CFileOtherSupport::Init();
    for (const header_check_entry& e : carve_index_entries())
        for (const Carried& c : carried)
            EXPECT_NE(e.stat->hint, c.hint) << c.extension;
}

} // namespace
