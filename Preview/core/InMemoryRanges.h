// How an in-memory media source answers a player's request for a byte range: the bytes it holds
// start at media position offset and run for available bytes.
#pragma once

#include <cstdint>

struct RangeAnswer {
    bool answered = false; // false: the start lies outside what is held, or nothing is held
    uint64_t from = 0;     // index into the held bytes
    uint64_t count = 0;
    bool complete = false; // the whole requested range was answered
};

RangeAnswer answerRange(bool hasData, uint64_t offset, uint64_t available, uint64_t start, uint64_t requested);
