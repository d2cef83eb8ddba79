// Plain text: scripts, program sources, markup, configuration files, semicolon-separated tables,
// mail exports and prose. The module has no fixed signature: every candidate whose first byte can
// begin a text reaches it, so it refuses at the first byte that cannot be text, before any keyword
// is looked for.
#include "file_support/file_other/carve_module.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using namespace carve;

constexpr std::array<bool, 256> kTextBytes = [] {
    std::array<bool, 256> t{};
    auto range = [&](int from, int to) {
        for (int v = from; v <= to; ++v)
            t[v] = true;
    };
    for (int v : {8, 9, 10, 13, 128, 156, 171, 174, 176, 180, 183, 187, 192, 199, 201, 214, 215, 217, 244, 246})
        t[v] = true;
    range(32, 126);
    range(130, 141);
    range(146, 153);
    range(160, 163);
    range(167, 169);
    range(223, 228);
    range(230, 235);
    range(237, 239);
    range(248, 252);
    return t;
}();

bool txt_is_text_byte(uint8_t code) { return kTextBytes[code]; }

bool continuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

// The one-byte code of a two-byte sequence lead, c (0: ends the text).
uint8_t foldTwo(uint8_t lead, uint8_t c)
{
    switch (lead) {
    case 0xC2: return c == 0xA0 ? 0x20 : c;
    case 0xC3: return c == 0xB3 ? 0xA2 : c | 0xC0;
    case 0xC5:
        switch (c) {
        case 0x92: return 0x8C;
        case 0x93: return 0x9C;
        case 0xA0: return 0x8A;
        case 0xA1: return 0x9A;
        case 0xB8: return 0x8F;
        case 0xBD: return 0x8E;
        case 0xBE: return 0x9E;
        }
        return 0;
    case 0xC6: return c == 0x92 ? 0x83 : 0;
    case 0xCB: return c == 0x86 ? 0x88 : c == 0x9C ? 0x98 : 0;
    }
    return 0;
}

// The one-byte code of a three-byte sequence (0: ends the text).
uint8_t foldThree(uint8_t a, uint8_t b, uint8_t c)
{
    if (a != 0xE2)
        return 0;
    if (b == 0x82)
        return c == 0xAC ? 0x80 : 0;
    if (b == 0x84)
        return c == 0xA2 ? 0x99 : 0;
    if (b != 0x80)
        return 0;
    switch (c) {
    case 0x93: return 0x96;
    case 0x94: return 0x97;
    case 0x98: return 0x91;
    case 0x99: return 0x27;
    case 0x9A: return 0x82;
    case 0x9C: return 0x93;
    case 0x9D: return 0x94;
    case 0x9E: return 0x84;
    case 0xA0: return 0x86;
    case 0xA1: return 0x87;
    case 0xA2: return 0x95;
    case 0xA6: return 0x85;
    case 0xB0: return 0x89;
    case 0xB9: return 0x8B;
    case 0xBA: return 0x9B;
    }
    return 0;
}

// Copies the text at the start of in, lowered and with UTF-8 sequences folded to one-byte codes,
// into out (room for length + 1 bytes), ended by a zero; answers the input bytes taken. It stops
// at the first byte (or sequence) that is not text.
size_t txt_utf8_to_cp1252_lower(uint8_t* out, platform::ByteView in, size_t length)
{
    size_t taken = 0, written = 0;
    while (taken < length && in.has(taken, 1) && in.u8(taken) != 0) {
        const uint8_t b = in.u8(taken);
        uint8_t code;
        size_t n = 1;
        if (b >= 0xE0 && b <= 0xEF && in.has(taken, 3) && continuation(in.u8(taken + 1)) &&
            continuation(in.u8(taken + 2))) {
            code = foldThree(b, in.u8(taken + 1), in.u8(taken + 2));
            n = 3;
        } else if (b >= 0xC0 && b <= 0xDF && in.has(taken, 2) && continuation(in.u8(taken + 1))) {
            code = foldTwo(b, in.u8(taken + 1));
            n = 2;
        } else {
            code = b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
        }
        if (code == 0 || !txt_is_text_byte(code))
            break;
        out[written++] = code;
        taken += n;
    }
    out[written] = 0;
    return taken;
}

// Bytes of valid text at the start of b, at most length.
uint64_t txt_text_length(platform::ByteView b, uint64_t length)
{
    uint64_t i = 0;
    while (i < length) {
        const uint8_t c = b.u8(i);
        if (!b.has(i, 1) || c == 0x00 || c == 0xC0 || c == 0xC1 || c == 0xF7 || c == 0xFD || c == 0xFE || c == 0xFF)
            break;
        const uint64_t left = length - i;
        if (c >= 0xE0 && c <= 0xEF && (left < 3 || (continuation(b.u8(i + 1)) && continuation(b.u8(i + 2))))) {
            i += 3;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF && (left < 2 || continuation(b.u8(i + 1)))) {
            i += 2;
            continue;
        }
        if ((c >= 0x01 && c <= 0x07) || c == 0x0B || c == 0x0C || (c >= 0x10 && c <= 0x1F) || c == 0x7F)
            break;
        ++i;
    }
    return std::min(i, length);
}

// Text goes on while a whole half is text; a half that begins with fewer than 10 text bytes ends
// the file where the last half did.
int txtEnd(uint64_t c, uint64_t h, file_recovery& rec)
{
    if (c == h) {
        rec.expected_size = rec.file_size + h;
        return DATA_CHECK_CONTINUE;
    }
    if (c >= 10)
        rec.expected_size = rec.file_size + c;
    return DATA_CHECK_STOP;
}

int txt_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const uint64_t h = buffer.size() / 2;
    return txtEnd(txt_text_length(buffer.from(h), h), h, rec);
}

// A web page ends with its closing tag and the line end after it, searched from the last bytes of
// the half before but never before the file.
int html_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const uint64_t h = buffer.size() / 2;
    const uint64_t from = buffer.size() < 18 ? 0 : h - std::min<uint64_t>(8, rec.file_size);
    for (uint64_t p = from; p + 7 < buffer.size(); ++p) {
        if (buffer.u8(p) == '<' &&
            carve_compare_nocase(reinterpret_cast<const char*>(buffer.data() + p), "</html>", 7) == 0) {
            rec.expected_size = rec.file_size + p + 7 - h + carve_line_end_length(buffer, p + 7);
            return DATA_CHECK_STOP;
        }
    }
    return txtEnd(txt_text_length(buffer.from(h), h), h, rec);
}

// Text prefixes compared without case.
bool startsNocase(platform::ByteView b, std::string_view prefix)
{
    return b.has(0, prefix.size()) &&
           carve_compare_nocase(reinterpret_cast<const char*>(b.data()), prefix.data(), prefix.size()) == 0;
}

int accept(file_recovery& rec, const char* extension)
{
    carve_clear_record(rec);
    rec.extension = extension;
    rec.data_check = std::strcmp(extension, "html") == 0 ? html_data_check : txt_data_check;
    rec.file_check = carve_file_check_by_size;
    return 1;
}

// A mail exported by Apple Mail: its length in digits, a line end, then its headers.
int mailExport(platform::ByteView b, file_recovery& rec)
{
    uint64_t digits = 0, n = 0;
    while (digits < 10 && b.u8(digits) >= '0' && b.u8(digits) <= '9')
        n = n * 10 + (b.u8(digits++) - '0');
    if (b.u8(digits) != '\n')
        return 0;
    const platform::ByteView headers = b.from(digits + 1);
    if (!headers.equals(0, "Return-Path: ", 13) && !headers.equals(0, "Received: from", 14))
        return 0;
    carve_clear_record(rec);
    rec.extension = "emlx";
    rec.expected_size = digits + n + 1;
    rec.file_check = carve_file_check_stored;
    return 1;
}

// Leading texts that name the kind of file; -1 when none begins the bytes, 0 when one does but is
// the whole text.
int fixedPrefix(platform::ByteView b, file_recovery& rec)
{
    static constexpr struct {
        std::string_view prefix;
        const char* extension;
    } kPrefixes[] = {
        {"@echo off", "bat"},
        {"<%@ language=\"vbscript", "asp"},
        {"version 4.00\r\nbegin", "vb"},
        {"begin:vcard", "vcf"},
    };
    for (const auto& p : kPrefixes) {
        if (!startsNocase(b, p.prefix))
            continue;
        return b.u8(p.prefix.size()) != 0 ? accept(rec, p.extension) : 0;
    }
    return -1;
}

// An interpreter line that names perl, python or ruby.
int interpreterLine(platform::ByteView b, file_recovery& rec)
{
    if (!b.equals(0, "#!", 2))
        return -1;
    const platform::ByteView rest = b.sub(2, std::min<uint64_t>(b.size() - 2, 510));
    const void* lf = std::memchr(rest.data(), '\n', rest.size());
    const std::string_view line(reinterpret_cast<const char*>(rest.data()),
                                lf ? static_cast<const uint8_t*>(lf) - rest.data() : rest.size());
    if (line.find("perl") != std::string_view::npos)
        return accept(rec, "pl");
    if (line.find("python") != std::string_view::npos)
        return accept(rec, "py");
    if (line.find("ruby") != std::string_view::npos)
        return accept(rec, "rb");
    return -1;
}

constexpr size_t kSample = 2048;

struct Sample {
    std::array<uint8_t, kSample + 16> copy; // the lowered copy, then zeros up to d
    size_t d = 0;                           // input bytes taken
    std::string_view text() const { return std::string_view(reinterpret_cast<const char*>(copy.data())); }
    bool has(std::string_view s) const { return text().find(s) != std::string_view::npos; }
};

// Every LF-terminated line holds as many semicolons as the first, which holds at least one, over
// at least ten lines.
bool tableShape(const Sample& s)
{
    uint64_t lines = 0, first = 0, count = 0;
    for (size_t i = 0; i < s.d; ++i) {
        if (s.copy[i] == ';') {
            ++count;
        } else if (s.copy[i] == '\n') {
            if (lines == 0)
                first = count;
            else if (count != first)
                return false;
            ++lines;
            count = 0;
        }
    }
    return first > 0 && lines >= 10;
}

double indexOfCoincidence(const Sample& s)
{
    std::array<uint64_t, 256> counts{};
    for (size_t i = 0; i < s.d; ++i)
        ++counts[s.copy[i]];
    double sum = 0;
    for (uint64_t n : counts)
        sum += double(n) * double(n > 0 ? n - 1 : 0);
    return sum / double(s.d) / double(s.d - 1);
}

// "[", at least three letters, digits or spaces, then "]".
bool iniSection(platform::ByteView b, const Sample& s)
{
    if (b.u8(0) != '[' || s.copy[0] != '[')
        return false;
    size_t i = 1;
    while (i < s.d && ((s.copy[i] >= 'a' && s.copy[i] <= 'z') || (s.copy[i] >= '0' && s.copy[i] <= '9') || s.copy[i] == ' '))
        ++i;
    return i >= 4 && s.copy[i] == ']';
}

// The extension of a text sample by its keywords and statistics; null to refuse.
const char* classify(platform::ByteView b, const Sample& s, const file_recovery& current)
{
    const size_t d = s.d;
    const std::string_view t = s.text();
    uint64_t indented = 0;
    for (size_t at = t.find("\n      "); at != std::string_view::npos; at = t.find("\n      ", at + 1))
        ++indented;
    const double ic = indexOfCoincidence(s);
    if (s.has("[autorun]"))
        return "inf";
    if (d >= 51 && iniSection(b, s))
        return "ini";
    if (s.has("<?php"))
        return "php";
    if (tableShape(s))
        return "csv";
    if (s.has("\\begin{"))
        return "tex";
    if (s.has("#include"))
        return "c";
    if (d >= 21 && (s.has("<%@") || s.has("<%=")))
        return "jsp";
    if (d >= 21 && s.has("<% "))
        return "asp";
    if (s.has("<html"))
        return "html";
    if (s.has("private static") || s.has("public interface"))
        return "jav";
    if (s.has("\nimport ("))
        return "go";
    if (const size_t at = t.find("\nimport "); at != std::string_view::npos) {
        const std::string_view rest = t.substr(at + 8);
        return rest.substr(0, rest.find('\n')).find(';') != std::string_view::npos ? "java" : "py";
    }
    if (s.has("class ") && (d >= 100 || !current.stat))
        return "jav";
    if (indented >= 11 && ic < 0.9 && s.has("integer"))
        return "f";
    if (s.has("\\score {"))
        return "ly";
    if (s.has("/*") && d >= 51)
        return "h";
    if (ic > 0.9 || d < 100 || ic < 0.03)
        return nullptr;
    if (t.substr(0, 2) == "{\"")
        return "json";
    return s.has("<br>") || s.has("<p>") ? "html" : "txt";
}

int header_check_txt(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (mailExport(b, rec))
        return 1;
    if (const int fixed = fixedPrefix(b, rec); fixed >= 0)
        return fixed;
    if (interpreterLine(b, rec) > 0)
        return 1;
    if (in.current.stat)
        return 0;
    Sample s;
    s.d = txt_utf8_to_cp1252_lower(s.copy.data(), b, std::min<size_t>(in.buffer_size, kSample));
    if (s.d < 10 || !std::memchr(b.data(), '\n', std::min<size_t>(s.d, 512)))
        return 0;
    // Folded sequences leave the copy shorter than the bytes taken; the statistics count zeros
    // there.
    const size_t written = std::strlen(reinterpret_cast<const char*>(s.copy.data()));
    std::memset(s.copy.data() + written, 0, s.d + 1 - written);
    if (startsNocase(b, "rem "))
        return accept(rec, "bat");
    if (startsNocase(b, "dn: "))
        return accept(rec, "ldif");
    const char* extension = classify(b, s, in.current);
    return extension ? accept(rec, extension) : 0;
}

void txt_register(format_stat& stat)
{
    static constexpr std::array<char, 256> kIdentity = [] {
        std::array<char, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[v] = static_cast<char>(v);
        return t;
    }();
    for (int v = 0; v < 256; ++v) {
        const bool utf8Lead = v == 0xC2 || v == 0xC3 || v == 0xC5 || v == 0xC6 || v == 0xCB;
        if (txt_is_text_byte(static_cast<uint8_t>(v)) || utf8Lead)
            carve_add_header_check(0, std::string_view(&kIdentity[v], 1), header_check_txt, stat);
    }
}

} // namespace

const format_hint file_hint_txt = {.extension = "txt",
                                   .description = "Other text files: txt,html,asp,bat,C,jsp,perl,php,py/emlx... scripts",
                                   .register_signatures = txt_register};
