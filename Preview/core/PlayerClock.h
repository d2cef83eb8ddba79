// The players' rules without a display: the time texts, the video player's play state and what its
// play button does, and when the sound player's progress tick has reached the end.
#pragma once

#include <cstdint>
#include <string>

// The instant s seconds after midnight UTC as "HH:mm:ss" from one hour on, else "mm:ss"; hours
// wrap after 24.
std::string convertTime(double seconds);
// Whole hours, minutes and seconds, each of two digits at least, joined by ":"; hours do not wrap.
std::string stringFromTime(double seconds);

// The video player's playState: 1 playing, 2 ready or at the end, 3 paused.
enum VideoPlayState : int64_t { kVideoPlaying = 1, kVideoReady = 2, kVideoPaused = 3 };
struct VideoButtonStep {
    bool play = false; // else pause
    const char* image = "";
    int64_t playState = kVideoReady;
};
// What the play button does in a state: ready or paused plays, anything else pauses.
VideoButtonStep videoPlayButton(int64_t playState);
// The total duration in whole seconds from milliseconds; failed when the duration is not positive.
struct VideoDuration {
    int64_t seconds = 0;
    bool failed = false;
};
VideoDuration videoDuration(int64_t milliseconds);

// The sound player's tick has reached the end once the position is within 0.5 s of the duration.
inline bool soundReachedEnd(double position, double duration) { return position + 0.5 >= duration; }
