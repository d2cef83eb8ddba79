#include "TextFormat.h"

#include <charconv>
#include <cmath>

namespace {

enum class Kind { Text, Integer, Unsigned, Decimal, Percent };

struct Placeholder {
    Kind kind;
    int position = 0;  // 0: next in order
    int decimals = 6;  // for Decimal
    size_t length = 0; // characters of the placeholder, "%" included
    std::string spelling;
};

// Parses a placeholder at format[i] == '%'; false when what follows is none of ours.
bool parsePlaceholder(const std::string& f, size_t i, Placeholder& out)
{
    size_t p = i + 1;
    if (p < f.size() && f[p] == '%') {
        out = {Kind::Percent, 0, 0, 2, "%"};
        return true;
    }
    int position = 0;
    size_t q = p;
    while (q < f.size() && f[q] >= '0' && f[q] <= '9' && q - p < 2)
        ++q;
    if (q > p && q < f.size() && f[q] == '$' && f[p] != '0') {
        position = std::stoi(f.substr(p, q - p));
        p = q + 1;
    }
    const std::string rest = f.substr(p, 4);
    auto starts = [&](const char* s) { return rest.rfind(s, 0) == 0; };
    Placeholder s{Kind::Text, position, 6, 0, {}};
    if (starts("@")) {
        s.spelling = "@";
    } else if (starts("lld") || starts("llu")) {
        s.spelling = rest.substr(0, 3);
    } else if (starts("ld") || starts("lu")) {
        s.spelling = rest.substr(0, 2);
    } else if (starts("d") || starts("u") || starts("f")) {
        s.spelling = rest.substr(0, 1);
    } else if (starts(".")) {
        size_t d = p + 1;
        while (d < f.size() && d - p <= 2 && f[d] >= '0' && f[d] <= '9')
            ++d;
        if (d == p + 1 || d >= f.size() || f[d] != 'f')
            return false;
        s.decimals = std::stoi(f.substr(p + 1, d - p - 1));
        s.spelling = f.substr(p, d - p + 1);
    } else {
        return false;
    }
    const char last = s.spelling.back();
    s.kind = last == '@' ? Kind::Text : last == 'f' ? Kind::Decimal : last == 'u' ? Kind::Unsigned : Kind::Integer;
    s.length = p - i + s.spelling.size();
    out = s;
    return true;
}

std::string integerText(int64_t v) { return std::to_string(v); }

std::string render(const Placeholder& placeholder, const TextArg* arg)
{
    if (!arg)
        return {};
    switch (placeholder.kind) {
    case Kind::Text:
        if (auto s = std::get_if<std::string>(arg))
            return *s;
        if (auto i = std::get_if<int64_t>(arg))
            return integerText(*i);
        if (auto u = std::get_if<uint64_t>(arg))
            return std::to_string(*u);
        return FixedNumber(std::get<double>(*arg), 6);
    case Kind::Integer:
    case Kind::Unsigned: {
        if (auto i = std::get_if<int64_t>(arg))
            return placeholder.kind == Kind::Integer ? integerText(*i) : std::to_string(static_cast<uint64_t>(*i));
        if (auto u = std::get_if<uint64_t>(arg))
            return placeholder.kind == Kind::Unsigned ? std::to_string(*u) : integerText(static_cast<int64_t>(*u));
        if (auto d = std::get_if<double>(arg))
            return std::isfinite(*d) && std::fabs(*d) < 9.2e18 ? integerText(static_cast<int64_t>(*d)) : "0";
        return std::get<std::string>(*arg);
    }
    case Kind::Decimal: {
        double v = 0;
        if (auto d = std::get_if<double>(arg))
            v = *d;
        else if (auto i = std::get_if<int64_t>(arg))
            v = static_cast<double>(*i);
        else if (auto u = std::get_if<uint64_t>(arg))
            v = static_cast<double>(*u);
        else
            return std::get<std::string>(*arg);
        return FixedNumber(v, placeholder.decimals);
    }
    case Kind::Percent:
        return "%";
    }
    return {};
}

} // namespace

std::string FixedNumber(double value, int decimals)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

std::string FormatTextArgs(const std::string& format, const std::vector<TextArg>& args)
{
    std::string out;
    out.reserve(format.size() + 16);
    size_t next = 0; // next argument for placeholders without a position
    for (size_t i = 0; i < format.size();) {
        Placeholder placeholder;
        if (format[i] != '%' || !parsePlaceholder(format, i, placeholder)) {
            out += format[i++];
            continue;
        }
        i += placeholder.length;
        if (placeholder.kind == Kind::Percent) {
            out += '%';
            continue;
        }
        const size_t index = placeholder.position > 0 ? static_cast<size_t>(placeholder.position - 1) : next++;
        out += render(placeholder, index < args.size() ? &args[index] : nullptr);
    }
    return out;
}

std::string FormatText(const std::string& format, std::initializer_list<TextArgValue> args)
{
    std::vector<TextArg> values;
    values.reserve(args.size());
    for (const auto& a : args)
        values.push_back(a.value);
    return FormatTextArgs(format, values);
}

std::vector<TextPlaceholder> TextPlaceholders(const std::string& format)
{
    std::vector<TextPlaceholder> found;
    int next = 1;
    for (size_t i = 0; i < format.size();) {
        Placeholder placeholder;
        if (format[i] != '%' || !parsePlaceholder(format, i, placeholder)) {
            ++i;
            continue;
        }
        i += placeholder.length;
        if (placeholder.kind != Kind::Percent)
            found.push_back({placeholder.position > 0 ? placeholder.position : next++, placeholder.spelling});
    }
    return found;
}
