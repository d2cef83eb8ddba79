// Conversions of file-system names between wide text (one code point per wchar_t), the engine's
// UTF-8 text and the code-page bytes of FAT short names; splitting wide paths; date texts.
// Every function keeps its conversion state to the call, so any thread may use them at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// Wide text to UTF-8. The empty text for a null pointer or when a character is no Unicode scalar
// value (above U+10FFFF, negative, or a surrogate).
std::string WStringToNSString(const wchar_t* wide);
std::string WStringToNSString(const std::wstring& wide);

// UTF-8 to wide text. The empty wide text for a null pointer or an invalid sequence (overlong
// forms, surrogates, values above U+10FFFF, cut-off sequences).
std::wstring NSStringToWString(const char* utf8);
std::wstring NSStringToWString(const std::string& utf8);

// FAT short-name bytes in code page 936 (GBK) to wide text. The result ends before the first
// 0 byte or before the first byte sequence that cannot be decoded.
std::wstring NarrowToWideChs(const std::string& narrow);

// Wide text to code page 936 bytes, ending before the first character the code page lacks.
std::string WideToNarrowChs(const std::wstring& wide);

// Wide text (0-terminated) to UTF-8 in buf, at most size bytes. Only whole characters are
// written; a 0 byte follows when there is room for it. Answers the bytes written (without the 0),
// or -1 when a character cannot be encoded. A null buf measures the length instead.
ssize_t WideToUtf8(const wchar_t* wide, char* buf, size_t size);

// 0-terminated UTF-8 to wide text in buf, at most size characters, a 0 character following when
// there is room. Answers the characters written (without the 0), or -1 for an invalid sequence.
// A null buf measures the length instead.
ssize_t Utf8ToWide(const char* utf8, wchar_t* buf, size_t size);

// Longest component NextPathComponent copies; its buffer holds this plus the closing 0.
constexpr size_t kMaxPathComponent = 256;

// Copies one component from cursor into buf (at least kMaxPathComponent + 1 characters): the
// first character always, then up to a "/", a double quote, the end or 256 characters in all.
// Closes buf with 0, moves cursor past the component and every "/" and double quote after it,
// and answers the component's length. A cursor on "/" copies that "/" (callers skip a leading
// separator themselves).
size_t NextPathComponent(const wchar_t*& cursor, wchar_t* buf);

// The position just after the last "/" of wide, or null when it has none (or wide is null).
const wchar_t* LastPathSeparator(const wchar_t* wide);
wchar_t* LastPathSeparator(wchar_t* wide);

// Seconds since 1970-01-01 00:00 UTC as "yyyy-MM-dd HH:mm:ss" in the process's local time zone;
// the empty text when the time cannot be represented.
std::string TimeToDateString(int64_t seconds);
