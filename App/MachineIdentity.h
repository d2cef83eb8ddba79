// Facts about this machine that the settings report: the network address the machine code is
// made from, the system version, the language the user's locale suggests and where the program
// was downloaded from. Plain Linux sources, no tools run.
#pragma once

#include <cstdint>
#include <string>

// The six bytes of the primary interface's hardware address as decimal numbers joined by ":"
// (00:1c:42:ab:cd:ef gives "0:28:66:171:205:239"); "0:0:0:0:0:0" when there is none. The primary
// interface is the one of the default route in routeFile, else the first Ethernet interface of
// netRoot that belongs to a device (by name).
std::string primaryMacAddressText(const std::string& netRoot = "/sys/class/net",
                                  const std::string& routeFile = "/proc/net/route");

// VERSION_ID of os-release ("12" on Debian 12); "" when the file or the field is missing.
std::string systemVersionFrom(const std::string& osReleasePath = "/etc/os-release");

// The user's first locale name: the first entry of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG.
std::string preferredLocaleName();
// 2 (traditional Chinese) for the locales of Taiwan, Hong Kong and Macao and for zh_Hant names,
// 0 (English) for every other locale and for none.
int64_t languageForLocale(const std::string& localeName);

// The address recorded in the file's user.xdg.origin.url attribute when it was downloaded;
// "unknown" when there is none.
std::string downloadOriginOf(const std::string& path);
