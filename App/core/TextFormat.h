// Fills the format texts of the language files. Only the placeholders the texts may use are
// replaced: "%@" (text), "%d", "%ld", "%lld", "%u", "%lu", "%llu" (integers), "%f" and "%.Nf"
// (decimals), each optionally with a position ("%2$@"), and "%%". Anything else stays as written,
// a missing argument fills in nothing and an argument of another kind is converted, so a
// translation can never crash the program. Numbers are written with a "." in every locale.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

using TextArg = std::variant<std::string, int64_t, uint64_t, double>;

std::string FormatTextArgs(const std::string& format, const std::vector<TextArg>& args);

// Convenience overloads so callers write FormatText(text, {name, 3}) with plain values.
struct TextArgValue {
    TextArg value;
    TextArgValue(const std::string& s) : value(s) {}
    TextArgValue(const char* s) : value(std::string(s ? s : "")) {}
    TextArgValue(int v) : value(static_cast<int64_t>(v)) {}
    TextArgValue(long v) : value(static_cast<int64_t>(v)) {}
    TextArgValue(long long v) : value(static_cast<int64_t>(v)) {}
    TextArgValue(unsigned v) : value(static_cast<uint64_t>(v)) {}
    TextArgValue(unsigned long v) : value(static_cast<uint64_t>(v)) {}
    TextArgValue(unsigned long long v) : value(static_cast<uint64_t>(v)) {}
    TextArgValue(double v) : value(v) {}
};
std::string FormatText(const std::string& format, std::initializer_list<TextArgValue> args);

// One placeholder of a format text: the argument it takes (1-based) and its spelling without
// the position, such as "@", "lld" or ".02f". "%%" is no placeholder.
struct TextPlaceholder {
    int argument = 0;
    std::string placeholder;
    bool operator==(const TextPlaceholder&) const = default;
    auto operator<=>(const TextPlaceholder&) const = default;
};
std::vector<TextPlaceholder> TextPlaceholders(const std::string& format);

// A decimal with a fixed number of decimals and a "." whatever the locale ("%.02f").
std::string FixedNumber(double value, int decimals);
