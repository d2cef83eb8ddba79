#include "Preview/core/PlayerClock.h"

#include <cmath>
#include <cstdio>

namespace {
std::string twoDigits(int64_t v)
{
    return v > 9 ? std::to_string(v) : "0" + std::to_string(v);
}
} // namespace

std::string convertTime(double seconds)
{
    const int64_t t = static_cast<int64_t>(std::floor(seconds));
    const int64_t day = ((t % 86400) + 86400) % 86400;
    const std::string ms = twoDigits(day % 3600 / 60) + ":" + twoDigits(day % 60);
    return seconds / 3600 >= 1 ? twoDigits(day / 3600) + ":" + ms : ms;
}

std::string stringFromTime(double seconds)
{
    const int64_t t = static_cast<int64_t>(seconds);
    return twoDigits(t / 3600) + ":" + twoDigits(t % 3600 / 60) + ":" + twoDigits(t % 60);
}

VideoButtonStep videoPlayButton(int64_t playState)
{
    if (playState == kVideoReady || playState == kVideoPaused)
        return {true, "pauseVideo", kVideoPlaying};
    return {false, "playVideo", kVideoPaused};
}

VideoDuration videoDuration(int64_t milliseconds)
{
    if (milliseconds <= 0)
        return {0, true};
    return {milliseconds / 1000, false};
}
