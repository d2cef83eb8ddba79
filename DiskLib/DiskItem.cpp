#include "DiskLib/DiskItem.h"

#include <charconv>

namespace {
double scaled(uint64_t bytes, float unit) { return static_cast<double>(static_cast<float>(bytes) / unit); }

// Always with a ".": scan records compare these texts across machines and locales.
std::string twoDecimals(double v)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, res.ptr);
}
} // namespace

double DiskItem::getMBSize() const { return scaled(MediaByteSize, 1000000.0f); }
double DiskItem::getGBSize() const { return scaled(MediaByteSize, 1000000000.0f); }
double DiskItem::getFreeMBSize() const { return scaled(MediaFreeSize, 1000000.0f); }
double DiskItem::getFreeGBSize() const { return scaled(MediaFreeSize, 1000000000.0f); }
std::string DiskItem::getMBSizeFormatString() const { return twoDecimals(getMBSize()); }
std::string DiskItem::getGBSizeFormatString() const { return twoDecimals(getGBSize()); }
std::string DiskItem::getFreeMBSizeFormatString() const { return twoDecimals(getFreeMBSize()); }
std::string DiskItem::getFreeGBSizeFormatString() const { return twoDecimals(getFreeGBSize()); }
