// Plain text: scripts, program sources, markup, configuration files, semicolon-separated tables,
// mail exports and prose. The module has no fixed signature: every candidate whose first byte can
// begin a text reaches it, so it refuses at the first byte that cannot be text, before any keyword
// is looked for. The records of texts with a fixed leading text and of SeeNez odoramas are carried
// beside it, never registered.
#include "file_support/file_other/carve_module.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The bytes from i on (before length) that are printable ASCII, tab or a line end: each is text
// of its own and starts no sequence, so a text walk passes them sixteen at a time.
uint64_t plainRun(platform::ByteView b, uint64_t i, uint64_t length)
{
    uint64_t n = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi8(0x1F), high = _mm_set1_epi8(0x7F);
    const __m128i tab = _mm_set1_epi8(9), lf = _mm_set1_epi8(10), cr = _mm_set1_epi8(13);
    while (i + n + 16 <= length && b.has(i + n, 16)) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + i + n));
        // Bytes from 0x80 on compare as negative, so they fail the lower bound.
        const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, low), _mm_cmplt_epi8(v, high));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(printable, ends)));
        if (plain != 0xFFFF)
            return n + static_cast<uint64_t>(__builtin_ctz(~plain));
        n += 16;
    }
#endif
    return n;
}

// Bytes of valid text at the start of b, at most length.
uint64_t txt_text_length(platform::ByteView b, uint64_t length)
{
    uint64_t i = 0;
    while (i < length) {
        i += plainRun(b, i, length);
        if (i >= length)
            break;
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

// ---------------------------------------------------------------------------------------------
// Texts that begin with a fixed leading text, and SeeNez odoramas (both carried, never
// registered: the text module above finds such files).

// The bytes a leading-text check looks at.
constexpr uint64_t kLeadLooked = 512;

// The leading text goes on as text.
int header_check_leading_text(const header_check_input& in, file_recovery&)
{
    const platform::ByteView b = in.buffer;
    return txt_text_length(b, std::min<uint64_t>(b.size(), kLeadLooked)) > in.signature->value.size();
}

// The first line of the bytes (without its line end).
std::string_view firstLine(platform::ByteView b)
{
    const platform::ByteView looked = b.sub(0, std::min<uint64_t>(b.size(), kLeadLooked));
    const std::string_view t(reinterpret_cast<const char*>(looked.data()), looked.size());
    return t.substr(0, t.find_first_of("\r\n"));
}

// An mbox's first line names the sender's address.
int header_check_mbox(const header_check_input& in, file_recovery& rec)
{
    return header_check_leading_text(in, rec) && firstLine(in.buffer).find('@') != std::string_view::npos;
}

// A Perl module begins with its package statement.
int header_check_pm(const header_check_input& in, file_recovery& rec)
{
    const std::string_view line = firstLine(in.buffer);
    return header_check_leading_text(in, rec) && !line.empty() && line.back() == ';';
}

// A text STL model's second line begins its first facet (or ends an empty solid).
int header_check_stl_text(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    const int64_t lf = b.sub(0, std::min<uint64_t>(b.size(), kLeadLooked)).find('\n');
    if (lf < 0 || !header_check_leading_text(in, rec))
        return 0;
    uint64_t i = static_cast<uint64_t>(lf) + 1;
    while (b.u8(i) == ' ' || b.u8(i) == '\t')
        ++i;
    return b.equals(i, "facet", 5) || b.equals(i, "endsolid", 8);
}

// An XML document is named after its root element.
int header_check_xml(const header_check_input& in, file_recovery& rec)
{
    if (!header_check_leading_text(in, rec))
        return 0;
    const platform::ByteView looked = in.buffer.sub(0, std::min<uint64_t>(in.buffer.size(), kLeadLooked));
    static constexpr struct {
        std::string_view root;
        const char* extension;
    } kRoots[] = {{"<svg", "svg"}, {"<x:xmpmeta", "xmp"}, {"<smil", "smil"}, {"<html", "xhtml"}};
    for (const auto& r : kRoots) {
        if (looked.find(r.root.data(), r.root.size()) >= 0) {
            rec.extension = r.extension;
            break;
        }
    }
    if (std::strcmp(rec.extension, "xhtml") == 0)
        rec.data_check = html_data_check;
    return 1;
}

// An RTF document ends at the brace that closes its outermost group (a brace after a backslash is
// text), with the line end after it; a zero byte ends it where it stands. The walk keeps the
// group depth in resume_state and a pending backslash in flags.
int rtf_data_check(platform::ByteView buffer, file_recovery& rec)
{
    constexpr uint32_t kEscaped = 1;
    const carve_walk w(buffer, rec);
    uint64_t& pos = rec.expected_size;
    for (; w.visible(pos, 1); ++pos) {
        const uint8_t c = w.at(pos).u8(0);
        if (rec.flags & kEscaped) {
            rec.flags &= ~kEscaped;
        } else if (c == 0) {
            return DATA_CHECK_STOP;
        } else if (c == '\\') {
            rec.flags |= kEscaped;
        } else if (c == '{') {
            ++rec.resume_state;
        } else if (c == '}' && (rec.resume_state == 0 || --rec.resume_state == 0)) {
            pos += 1 + carve_line_end_length(w.at(pos + 1), 0);
            return DATA_CHECK_STOP;
        }
    }
    return DATA_CHECK_CONTINUE;
}

// Bytes of UTF-16LE text at the start of b, at most length (whole units): units other than zero
// and the control characters besides TAB, LF and CR.
uint64_t utf16TextLength(platform::ByteView b, uint64_t length)
{
    uint64_t i = 0;
    for (; i + 2 <= length && b.has(i, 2); i += 2) {
        const uint16_t u = b.le16(i);
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7F)
            break;
    }
    return i;
}

int utf16_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const uint64_t h = buffer.size() / 2;
    return txtEnd(utf16TextLength(buffer.from(h), h), h, rec);
}

// The UTF-16 leading text goes on as UTF-16 text.
int header_check_utf16_text(const header_check_input& in, file_recovery&)
{
    const uint64_t n = std::min<uint64_t>(in.buffer.size(), kLeadLooked);
    return n >= 2 && utf16TextLength(in.buffer.from(2), n - 2) + 2 > in.signature->value.size();
}

// A row of a text whose leading text names its kind.
constexpr carve_signature lead(std::string_view text, const char* extension,
                               header_check_t check = header_check_leading_text, data_check_t walk = txt_data_check)
{
    return {.value = text, .extension = extension, .data_check = walk, .file_check = carve_file_check_by_size,
            .check = check};
}

constexpr carve_signature tx_signatures[] = {
    // Fixed leading texts.
    lead("#!/bin/sh"sv, "sh"),
    lead("#!/bin/bash"sv, "sh"),
    lead("#!/usr/bin/env bash"sv, "sh"),
    lead("#!/usr/bin/env sh"sv, "sh"),
    lead("Opera Hotlist version 2.0"sv, "adr"),
    lead("VERSION 1.0 CLASS"sv, "cls"),
    lead("FILE \""sv, "cue"),
    lead("PERFORMER \""sv, "cue"),
    lead("REM GENRE "sv, "cue"),
    lead("TITLE \""sv, "cue"),
    lead("TABLE\r\n0,1\r\n"sv, "dif"),
    lead("TABLE\n0,1\n"sv, "dif"),
    lead("-----BEGIN DSA PRIVATE KEY-----"sv, "dsa"),
    lead("package main\n"sv, "go"),
    lead("ENVI\n"sv, "hdr"),
    lead("ENVI\r\n"sv, "hdr"),
    lead("MIDlet-1:"sv, "jad"),
    lead("MIDlet-Name:"sv, "jad"),
    lead("{\""sv, "json"),
    lead("[{\""sv, "json"),
    lead("-----BEGIN PRIVATE KEY-----"sv, "key"),
    lead("-----BEGIN RSA PRIVATE KEY-----"sv, "key"),
    lead("-----BEGIN EC PRIVATE KEY-----"sv, "key"),
    lead("-----BEGIN OPENSSH PRIVATE KEY-----"sv, "key"),
    lead("#LyX "sv, "lyx"),
    lead("\\version \""sv, "ly"),
    lead("#EXTM3U"sv, "m3u"),
    lead("// <!-- <mdb:mork:z v=\"1.4\"/> -->"sv, "msf"),
    lead("-- MySQL dump "sv, "sql"),
    lead("-- phpMyAdmin SQL Dump"sv, "sql"),
    lead("--\n-- PostgreSQL database dump"sv, "sql"),
    lead("PuTTY-User-Key-File-"sv, "ppk"),
    lead("-----BEGIN PGP PRIVATE KEY BLOCK-----"sv, "priv"),
    lead("-----BEGIN PGP PUBLIC KEY BLOCK-----"sv, "pub"),
    lead("ssh-rsa "sv, "pub"),
    lead("ssh-ed25519 "sv, "pub"),
    lead("<!DOCTYPE qgis "sv, "qgs"),
    lead("rtsp://"sv, "ram"),
    lead("pnm://"sv, "ram"),
    lead("REGEDIT4"sv, "reg"),
    lead("Windows Registry Editor Version 5.00"sv, "reg"),
    lead("<REAPER_PROJECT "sv, "rpp"),
    lead("ID;P"sv, "slk"),
    lead("ISO-10303-21;"sv, "stp"),
    lead("[InternetShortcut]"sv, "url"),
    lead("<?wpl version=\"1.0\"?>"sv, "wpl"),
    lead("\"use strict\";"sv, "js"),
    lead("// ==UserScript=="sv, "js"),
    lead("Model {"sv, "mdl"),
    lead("Library {"sv, "mdl"),
    lead("[Desktop Entry]"sv, "Desktop.in"),

    // Leading texts with checks or walks of their own.
    lead("From "sv, "mbox", header_check_mbox),
    lead("Return-Path: <"sv, "eml"),
    lead("Received: from "sv, "eml"),
    lead("Delivered-To: "sv, "eml"),
    lead("Message-ID: <"sv, "eml"),
    lead("BEGIN:VCALENDAR"sv, "ics"),
    lead("{\\rtf1"sv, "rtf", header_check_leading_text, rtf_data_check),
    lead("<smil"sv, "smil"),
    lead("solid "sv, "stl", header_check_stl_text),
    lead("<?xml version="sv, "xml", header_check_xml),
    lead("\xEF\xBB\xBF<?xml version="sv, "xml", header_check_xml),
    lead("\xFF\xFE<\0?\0x\0m\0l\0"sv, "xml", header_check_utf16_text, utf16_data_check),
    lead("\xFF\xFEW\0i\0n\0d\0o\0w\0s\0 \0R\0e\0g\0i\0s\0t\0r\0y\0"sv, "reg", header_check_utf16_text, utf16_data_check),
    lead("<!DOCTYPE html"sv, "html", header_check_leading_text, html_data_check),
    lead("<!doctype html"sv, "html", header_check_leading_text, html_data_check),
    lead("<BackupMeta"sv, "vbm"),
    lead("<x:xmpmeta"sv, "xmp"),
    lead("<?xpacket begin="sv, "xmp"),
    lead("<svg"sv, "svg"),
    lead("-----BEGIN CERTIFICATE-----"sv, "pem"),
    lead("package "sv, "pm", header_check_pm),
};

// A SeeNez odorama names its ".snz" files near its start.
int header_check_snz(const header_check_input& in, file_recovery&)
{
    return in.buffer.sub(0, std::min<uint64_t>(in.buffer.size(), kLeadLooked)).find(".snz", 4) >= 0;
}

constexpr carve_signature snz_signatures[] = {
    lead("DEFAULT\n"sv, "snz", header_check_snz),
    lead("DEFAULT\r\n"sv, "snz", header_check_snz),
};

} // namespace

// Carried, never registered.
const format_hint file_hint_snz = {
    .extension = "snz", .description = "Olfaction SeeNez odorama", .signatures = snz_signatures};
const format_hint file_hint_tx = {
    .extension = "tx?",
    .description = "Text files with header: rtf,xml,xhtml,mbox/imm,pm,ram,reg,sh,slk,stp,jad,url",
    .signatures = tx_signatures};

const format_hint file_hint_txt = {.extension = "txt",
                                   .description = "Other text files: txt,html,asp,bat,C,jsp,perl,php,py/emlx... scripts",
                                   .register_signatures = txt_register};
