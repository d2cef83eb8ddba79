// Tells HFS+ from HFSX by the signature of the volume header at byte 1024.
#pragma once

#include <string>

#include "platform/ByteView.h"

// The kind a 512-byte volume header announces: "hfs+" for "H+", "hfsx" for "HX", "" otherwise.
std::string hfsKindOfHeader(const platform::ByteView& header);

// Reads the volume header of the device; "" when it cannot be opened or read, or is neither.
std::string getHFSType(const std::string& bsdName);
