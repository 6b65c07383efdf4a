#pragma once

// Settings records of the delay, reverb and limiter stages of the insert chain. The ranges
// in the comments are the clamps the chain's setters apply.

struct DelaySettings
{
    float timeMs = 375.0f;     // 1..2000
    bool sync = false;
    int division = 3;          // 0..13, see delayDivisionBeats
    float feedback = 0.26f;    // 0..0.95
    float mix = 0.05f;         // 0..1
    float width = 1.0f;        // 0..1.5
    bool pingPong = false;
    float lowCutHz = 0.0f;     // 0 = off, else 20..2000
    float highCutHz = 20000.0f; // 20000 = off, else 1000..20000
    float outputDb = 0.0f;     // -12..+6
    bool bypass = false;
};

namespace reverbtype
{
constexpr int room = 0;
constexpr int chamber = 1;
constexpr int plate = 2;
constexpr int hall = 3;
constexpr int ambient = 4;
constexpr int spring = 5;
constexpr int count = 6;
} // namespace reverbtype

/** Display names of the reverb types 0..5 ("ROOM" .. "SPRING"). */
inline constexpr const char* reverbTypeNames[reverbtype::count] { "ROOM", "CHAMBER", "PLATE", "HALL", "AMBIENT", "SPRING" };

struct ReverbSettings
{
    int type = reverbtype::room; // 0..5
    float preDelayMs = 12.0f;    // 0..250
    bool sync = false;
    int division = 1;            // 0..11, see preDelayDivisionBeats
    float decaySec = 1.6f;       // 0.1..20
    float size = 0.45f;          // 0..1
    float damping = 0.45f;       // 0..1
    float lowCutHz = 80.0f;      // as for the delay
    float highCutHz = 12000.0f;  // as for the delay
    float width = 1.0f;          // 0..1
    float early = 0.55f;         // 0..1
    float mix = 0.1f;            // 0..1
    float outputDb = 0.0f;       // -12..+6
    bool bypass = false;
};

struct LimiterSettings
{
    float inputDb = 0.0f;     // -12..+18
    float ceilingDb = -1.0f;  // -6..0
    float releaseMs = 100.0f; // 20..1000
    float lookaheadMs = 1.5f; // 0..10
    float stereoLink = 1.0f;  // 0..1
    bool truePeak = true;
    float outputDb = 0.0f;    // -12..+3
    bool bypass = false;
    bool autoRelease = false;
};

/** A low cut above 0 held to 20..2000 Hz, otherwise 0 (off). */
float clampedLowCutHz(float hz);
/** A high cut below 19999 held to 1000..20000 Hz, otherwise 20000 (off). */
float clampedHighCutHz(float hz);

DelaySettings clampedDelaySettings(const DelaySettings& settings);
ReverbSettings clampedReverbSettings(const ReverbSettings& settings);
LimiterSettings clampedLimiterSettings(const LimiterSettings& settings);

/** A value held to [low, high]; NaN falls to low so that it never reaches the audio. */
inline float clampSetting(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}
