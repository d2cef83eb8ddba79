// The text module, on text, script, table and web-page files written by the sample script and
// on small fixtures of each rule.
#include <gtest/gtest.h>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;


// Lines of prose after the given start, up to n bytes, ending with a line end.
Bytes prose(std::string_view start, size_t n)
{
    static constexpr std::string_view kWords[] = {"the", "disk", "was", "read", "again", "and", "every",
                                                  "sector", "copied", "to", "another", "volume"};
    std::string s(start);
    for (size_t i = 0; s.size() < n; ++i)
        s += std::string(kWords[i % std::size(kWords)]) + ((i % 9 == 8) ? ".\n" : " ");
    s.resize(n - 1);
    s += '\n';
    return bytesOf(s);
}
Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes repeated(std::string_view line, size_t times)
{
    std::string s;
    for (size_t i = 0; i < times; ++i)
        s += line;
    return bytesOf(s);
}
// b with text written over it at `at`.
Bytes with(Bytes b, size_t at, std::string_view text)
{
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
}
// An HTML page whose closing tag (in the given case) starts at `at`, then a line end.
Bytes page(size_t tagAt, std::string_view tag = "</html>")
{
    Bytes b = prose("<html><body>\n", tagAt);
    text(b, tag);
    text(b, "\n");
    return b;
}

TEST(TextModules, CaseTable)
{
    const Bytes notes = sample("text/notes.txt");
    const Bytes script = sample("text/backup.sh");
    const Bytes python = sample("text/report.py");
    const Bytes table = sample("text/files.csv");
    const Bytes web = sample("text/page.html");
    const Bytes source = sample("text/scan.c");
    const Bytes fortran = cat(bytesOf("c     count the sectors\n"sv),
                              repeated("      integer n\n      n = n + 1\n", 12));
    runCases({
        {"prose across a step", notes, &file_hint_txt, "txt", 0, notes.size()},
        {"a shell script: its interpreter names no known language", script, &file_hint_txt, "txt", 0, script.size()},
        {"a Python script", python, &file_hint_txt, "py", 0, python.size()},
        {"a semicolon-separated table", table, &file_hint_txt, "csv", 0, table.size()},
        {"a web page ends with its closing tag and line end", web, &file_hint_txt, "html", 0, web.size()},
        {"a C source", source, &file_hint_txt, "c", 0, source.size()},
        // Mail exports, fixed prefixes and interpreter lines.
        {"a mail export", cat(bytesOf("0123\nReturn-Path: <a@b.example>\n"sv), prose("", 400)), &file_hint_txt, "emlx",
         128, 0},
        {"a mail export without a length", cat(bytesOf("\nReceived: from host\n"sv), prose("", 400)), &file_hint_txt,
         "emlx", 1, 0},
        {"@ECHO OFF", prose("@ECHO OFF\r\ncopy a b\r\n", 600), &file_hint_txt, "bat", 0, 600},
        {"@echo off and a zero byte", cat(bytesOf("@echo off"sv), Bytes(300, 0)), nullptr},
        {"an ASP page", prose("<%@ LANGUAGE=\"VBScript\" %>\n", 700), &file_hint_txt, "asp", 0, 700},
        {"a Visual Basic form", prose("VERSION 4.00\r\nBegin VB.Form Form1\r\n", 700), &file_hint_txt, "vb", 0, 700},
        {"a vCard", prose("BEGIN:VCARD\nVERSION:3.0\n", 300), &file_hint_txt, "vcf", 0, 300},
        {"a Perl script", prose("#!/usr/bin/perl -w\n", 500), &file_hint_txt, "pl", 0, 500},
        {"a Python script through env", prose("#!/usr/bin/env python\n", 500), &file_hint_txt, "py", 0, 500},
        {"a Ruby script", prose("#!/usr/bin/ruby\n", 500), &file_hint_txt, "rb", 0, 500},
        // The generic path.
        {"rem", prose("rem copies the files\n", 500), &file_hint_txt, "bat", 0, 500},
        {"an LDIF entry", prose("dn: cn=disk,dc=example\n", 500), &file_hint_txt, "ldif", 0, 500},
        {"nine text bytes and a zero byte", cat(bytesOf("abcdefgh\n"sv), Bytes(300, 0)), nullptr},
        {"256 text bytes without a line end", repeated("abcdefghijklmnop", 20), nullptr},
        {"an autorun section in any case", prose("x\n[AutoRun]\nopen=setup.exe\n", 400), &file_hint_txt, "inf", 0,
         400},
        {"an ini section of seven letters", prose("[Recover]\nfolder=/tmp\n", 400), &file_hint_txt, "ini", 0, 400},
        {"a section of two letters is not ini", prose("[Re]\nfolder=/tmp\n", 400), &file_hint_txt, "txt", 0, 400},
        {"PHP", prose("<html>\n<?php echo 1; ?>\n", 400), &file_hint_txt, "php", 0, 400},
        {"TeX", prose("\\documentclass{article}\n\\begin{document}\n", 400), &file_hint_txt, "tex", 0, 400},
        {"JSP", prose("<%@ page language=\"java\" %>\n", 400), &file_hint_txt, "jsp", 0, 400},
        {"ASP", prose("<% Response.Write(1) %>\n", 400), &file_hint_txt, "asp", 0, 400},
        {"Java with private static", prose("public class Scan {\n  private static int n;\n", 400), &file_hint_txt,
         "jav", 0, 400},
        {"Go", prose("package main\nimport (\n\t\"fmt\"\n)\n", 400), &file_hint_txt, "go", 0, 400},
        {"Java imports", prose("package scan;\nimport java.util.List;\n", 400), &file_hint_txt, "java", 0, 400},
        {"Python imports", prose("\"\"\"Scan.\"\"\"\nimport os\n", 400), &file_hint_txt, "py", 0, 400},
        {"a class", prose("class Volume:\n    pass\n", 400), &file_hint_txt, "jav", 0, 400},
        {"Fortran", fortran, &file_hint_txt, "f", 0, fortran.size()},
        {"LilyPond", prose("\\version \"2.24\"\n\\score {\n", 400), &file_hint_txt, "ly", 0, 400},
        {"a C header", prose("/* sizes of the volume */\n", 400), &file_hint_txt, "h", 0, 400},
        {"JSON", prose("{\"files\": [1, 2, 3],\n", 400), &file_hint_txt, "json", 0, 400},
        {"one character repeated", repeated(std::string(63, 'a') + "\n", 10), nullptr},
        {"fewer than 100 text bytes", cat(bytesOf("a short note\nof two lines\n"sv), Bytes(300, 0)), nullptr},
        {"a paragraph tag makes text a web page", prose("Found files:<p>\n", 600), &file_hint_txt, "html", 0, 600},
        {"a line break tag makes text a web page", prose("Found files:<br>\n", 600), &file_hint_txt, "html", 0, 600},
        // Characters.
        {"a UTF-8 start", prose("\xC3\xA9t\xC3\xA9 2021\n", 500), &file_hint_txt, "txt", 0, 500},
        {"a right quotation mark folds to an apostrophe", prose("the disk\xE2\x80\x99s sectors\n", 500),
         &file_hint_txt, "txt", 0, 500},
        {"a left quotation mark ends the sample",
         cat(bytesOf("the disk\n\xE2\x80\x98quoted\xE2\x80\x99\n"sv), prose("", 400)), nullptr},
        {"a first byte that cannot begin a text", cat(bytesOf("\x01"sv), prose("", 400)), nullptr},
        // Walks.
        {"a closing tag in capitals split across the step", page(4093, "</HTML>"), &file_hint_txt, "html", 0,
         4093 + 7 + 1},
        {"a closing tag in the second step", page(6000), &file_hint_txt, "html", 0, 6000 + 7 + 1},
        {"a page without its closing tag ends where the text does", prose("<html>\n", 5000), &file_hint_txt, "html", 0,
         5000},
        {"fewer than 10 text bytes after a step end the file at the step", prose("", 4096 + 5), &file_hint_txt, "txt",
         0, 4096},
        {"ten text bytes after a step", prose("", 4096 + 10), &file_hint_txt, "txt", 0, 4096 + 10},
        // Plain text is walked sixteen bytes at a time: where other bytes break its blocks.
        {"a control byte in a block of the second step", with(prose("", 4096 + 200), 4096 + 37, "\x01"sv),
         &file_hint_txt, "txt", 0, 4096 + 37},
        {"three-byte characters across blocks, then a delete", with(with(prose("", 4096 + 200), 4096 + 14, "\xE2\x80\x99"sv), 4096 + 90, "\x7F"sv),
         &file_hint_txt, "txt", 0, 4096 + 90},
        {"a text byte of its own above ASCII, then a zero in the last block", with(with(prose("", 4096 + 64), 4096 + 31, "\xA0"sv), 4096 + 60, "\0"sv),
         &file_hint_txt, "txt", 0, 4096 + 60},
    });
}

TEST(TextModules, EveryTextByteAndFiveUtf8LeadsAreRegistered)
{
    CFileOtherSupport::Init();
    size_t n = 0;
    for (const header_check_entry& e : carve_index_entries())
        if (e.stat->hint == &file_hint_txt) {
            ++n;
            EXPECT_EQ(e.offset, 0u);
            EXPECT_EQ(e.value.size(), 1u);
        }
    EXPECT_EQ(n, 167u);
}

TEST(TextModules, InsideAFileOnlyTheFixedTestsAccept)
{
    // A compiled help file of 12000 bytes holding a plain text and a batch file.
    Bytes chm = bytesOf("ITSF\x03\0\0\0\x60\0\0\0\x01\0\0\0"sv);
    padTo(chm, 104, 0);
    le32(chm, 12000);
    padTo(chm, 4096, 0x01);
    const Bytes plain = prose("", 1000);
    chm.insert(chm.end(), plain.begin(), plain.end());
    padTo(chm, 8192, 0x01);
    const Bytes batch = prose("@echo off\n", 1000);
    chm.insert(chm.end(), batch.begin(), batch.end());
    padTo(chm, 12000, 0x01);
    const Laid l = lay({chm});
    Medium m(l.image);
    CFileOtherSupport::Init();
    EXPECT_EQ(analyseAt(m, l.at[0]).size, 12000);
    const Hit text = analyseAt(m, l.at[0] + 4096);
    EXPECT_TRUE(text.header);
    EXPECT_FALSE(text.reported);
    const Hit bat = analyseAt(m, l.at[0] + 8192);
    EXPECT_TRUE(bat.reported);
    EXPECT_EQ(bat.extension, "bat");
    EXPECT_EQ(bat.size, 1000);
}

// UTF-16LE of an ASCII text, after a byte-order mark.
Bytes utf16(std::string_view s)
{
    Bytes b = {0xFF, 0xFE};
    for (char c : s) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(0);
    }
    return b;
}

const format_list_entry kCarriedTextList[] = {{0, &file_hint_snz}, {0, &file_hint_tx}, {0, nullptr}};

// The records of texts with a fixed leading text and of SeeNez odoramas are carried, never
// registered: an index of their own runs them.
TEST(TextModules, LeadingTextRecordsCarriedBesideTheList)
{
    const Bytes rtf = cat(prose("{\\rtf1\\ansi{\\fonttbl\\f0 Times;}\\{not a group\\} ", 5000), bytesOf("}\r\nafter"sv));
    const Bytes xml16 = cat(utf16("<?xml version=\"1.0\"?>\r\n<list>entries</list>\r\n"), Bytes{0, 0, 0x41, 0x42});
    const Bytes reg16 = utf16("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n");
    const Bytes page = cat(prose("<!DOCTYPE html>\n<html><body>\n", 3000), bytesOf("</html>\nmore text after it\n"sv));
    runCases(
        {
            {"an odorama naming its scent files", prose("DEFAULT\nscene1.snz rose\n", 400), &file_hint_snz, "snz", 0, 400},
            {"an odorama with CR LF lines", prose("DEFAULT\r\nscene1.snz\r\n", 300), &file_hint_snz, "snz", 0, 300},
            {"an odorama naming no scent file", prose("DEFAULT\nscene1 rose\n", 400), nullptr},
            {"a shell script", prose("#!/bin/sh\necho start\n", 900), &file_hint_tx, "sh", 0, 900},
            {"a registry export", prose("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER]\r\n", 700), &file_hint_tx, "reg", 0, 700},
            {"a UTF-16 registry export", reg16, &file_hint_tx, "reg", 0, reg16.size()},
            {"a SYLK table", prose("ID;PWXL;N;E\nC;Y1;X1;K1\n", 200), &file_hint_tx, "slk", 0, 200},
            {"a desktop entry", prose("[Desktop Entry]\nName=Tool\n", 150), &file_hint_tx, "Desktop.in", 0, 150},
            {"a leading text that text does not follow", bytesOf("#EXTM3U\0\0\0\0"sv), nullptr},
            {"an mbox", prose("From someone@example.org Mon Jan  1 00:00:00 2024\nSubject: notes\n", 2000),
             &file_hint_tx, "mbox", 0, 2000},
            {"a From line without an address", prose("From the start of the book\n", 2000), nullptr},
            {"an RTF document ends at its outermost closing brace", rtf, &file_hint_tx, "rtf", 0, rtf.size() - 5},
            {"an RTF document cut by a zero byte ends where it stands",
             cat(bytesOf("{\\rtf1 {\\b bold} text"sv), Bytes(20, 0)), &file_hint_tx, "rtf", 0, 21},
            {"an XML document", prose("<?xml version=\"1.0\"?>\n<catalog>\n", 600), &file_hint_tx, "xml", 0, 600},
            {"an SVG picture", prose("<?xml version=\"1.0\"?>\n<svg width=\"10\">\n", 500), &file_hint_tx, "svg", 0, 500},
            {"an XHTML page ends after its closing tag",
             cat(prose("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<html>\n", 700), bytesOf("</html>\ntrailing words\n"sv)),
             &file_hint_tx, "xhtml", 0, 708},
            {"a UTF-16 XML document ends at its first zero unit", xml16, &file_hint_tx, "xml", 0, xml16.size() - 4},
            {"an HTML page ends after its closing tag", page, &file_hint_tx, "html", 0, 3008},
            {"a text STL model", prose("solid cube\n  facet normal 0 0 1\n", 800), &file_hint_tx, "stl", 0, 800},
            {"a solid that is no model", prose("solid colours are\nbest\n", 800), nullptr},
            {"a Perl module", prose("package Disk::Reader;\nuse strict;\n", 300), &file_hint_tx, "pm", 0, 300},
            {"a Go program", prose("package main\n\nimport \"fmt\"\n", 300), &file_hint_tx, "go", 0, 300},
            {"a package line that is neither", prose("package of books\n", 300), nullptr},
        },
        kCarriedTextList);

    // Every row names its extension: the records' own ("tx?") is never a file's.
    for (const format_hint* hint : {&file_hint_tx, &file_hint_snz})
        for (const carve_signature& row : hint->signatures) {
            ASSERT_NE(row.extension, nullptr);
            EXPECT_EQ(std::string_view(row.extension).find_first_of("/?"), std::string_view::npos) << row.extension;
            EXPECT_NE(row.data_check, nullptr) << row.extension;
        }
}

} // namespace
