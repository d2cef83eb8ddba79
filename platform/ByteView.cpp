#include "platform/ByteView.h"

#include <vector>

namespace platform {

std::wstring utf16ToWide(const uint16_t* units, size_t count)
{
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

static std::wstring utf16(const ByteView& v, uint64_t o, uint64_t count, bool big)
{
    if (count > (uint64_t(1) << 31) || !v.has(o, count * 2))
        return {};
    std::vector<uint16_t> units(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i)
        units[i] = big ? v.be16(o + 2 * i) : v.le16(o + 2 * i);
    return utf16ToWide(units.data(), units.size());
}

std::wstring ByteView::utf16le(uint64_t o, uint64_t count) const { return utf16(*this, o, count, false); }
std::wstring ByteView::utf16be(uint64_t o, uint64_t count) const { return utf16(*this, o, count, true); }

} // namespace platform
