// Small stateless helpers that turn file names and byte counts into display texts. Texts are
// UTF-8; where a rule counts characters it counts UTF-16 code units, as the interface does.
// Safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The extension after the last ".", with its dot, lower-cased (ASCII letters); the whole text
// lower-cased when there is no dot.
std::string Suffix(const std::string& text);
// The same without the dot: the text after the last ".", or the whole text when there is none.
std::string SuffixN(const std::string& text);

// The lower-cased extension with its dot when it is one of the known extensions, else "unknown".
std::string VerifyFileType(const std::string& text);

// The six lists of known extensions, entries with their dot, duplicates kept as stored.
enum class ExtensionList { Picture, Document, Archive, Audio, Video, Other };
const std::vector<std::string>& KnownExtensions(ExtensionList list);

// "F", number zero-padded to at least 7 digits, then extension (usually ".jpg").
std::string CreateFileName(const std::string& extension, int64_t number);

// Sizes in decimal units with two decimals up to GB ("1.50 MB") or none up to MB ("2500 MB").
// Numbers are always written with a "." whatever the process locale.
std::string byte(uint64_t size);
std::string MB(uint64_t size);

// The text, or its head and tail around "..." so that each half is at most width / 2 wide.
// Characters from U+0800 up count 2, others 1; a character outside the BMP counts 2 and is
// never split.
std::string ShowLeng(const std::string& text, int32_t width);

// Text before (ExtractHeadStr) or after (ExtractEndStr) the first occurrence of a one-character
// separator; the whole text when the separator does not occur or is not one character.
std::string ExtractHeadStr(const std::string& text, const std::string& separator);
std::string ExtractEndStr(const std::string& text, const std::string& separator);
