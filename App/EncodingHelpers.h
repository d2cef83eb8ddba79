// Base64 (RFC 4648, no line breaks) and OLE Automation dates (days since 1899-12-30, the
// fraction being the time of day). Re-entrant; no Qt needed.
#pragma once

#include <cstdint>
#include <string>

std::string base64_encode(const unsigned char* bytes, int32_t length);
// Decodes up to length characters; stops quietly at the first "=" or non-alphabet character.
std::string base64_decode(const char* text, int32_t length);

// 1.0 for an invalid date; an invalid time is left out.
double ole_date_encode(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                       uint16_t second, uint16_t millisecond);
// False (outputs untouched) outside -657434 .. 2958466; otherwise all outputs are written and the
// answer is true only for years 1901-2499 on a day other than 1 January or 31 December.
bool ole_date_decode(double date, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour,
                     uint16_t& minute, uint16_t& second, uint16_t& millisecond);
int32_t div_mod_short(int32_t dividend, int32_t divisor, int16_t& quotient, int16_t& remainder);
