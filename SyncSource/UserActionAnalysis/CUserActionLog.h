// One queued usage event: a code, an optional value and the count it carries.
#pragma once

#include <cstdint>
#include <string>

struct CUserActionLog {
    enum : int32_t { ModeNoValue = 1, ModeValue = 2 };

    CUserActionLog(const std::string& code, uint32_t times, bool hasValue, const std::string& value)
        : Code(code), Value(value), Times(static_cast<int32_t>(times)), Mode(hasValue ? ModeValue : ModeNoValue)
    {
    }

    std::string Code;
    std::string Value; // "" when none
    int32_t Times = 0; // sent as an unsigned number, so counts above 2^31 come out unchanged
    int32_t Mode = ModeNoValue;
};
