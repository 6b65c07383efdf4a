#pragma once

#include <juce_core/juce_core.h>

#include <optional>

class ChartStore;

// What one run of the local renderer makes: a take's request (or an adjustment's target) as
// the renderer reads it. Plain record and pure readers.
struct RenderJob
{
    juce::String family { "trap" };
    juce::String emotion;
    juce::String reference;
    /** The composer's seed: request.json's "seed" (0..2147483646), never 0. */
    juce::uint32 seed = 1;
    /** About how long the take is; the composed song is cut to it when it is shorter. */
    double durationSeconds = 180.0;
    /** A tempo to render at exactly, 60..200; 0 keeps the composed tempo. */
    int bpm = 0;
    /** A key to move the song to ("A minor"); empty keeps the composed key. */
    juce::String key;
};

inline constexpr double kShortestTakeSeconds = 4.0;
inline constexpr double kLongestTakeSeconds = 600.0;
inline constexpr int kSlowestBpm = 60;
inline constexpr int kFastestBpm = 200;

/** The job of a request object: "family", "direction" (the emotion, then ". " and the
    reference), "seed", "duration", and "bpm" and "key" when present. The message when the
    object cannot be rendered (not an object, a duration or tempo outside its range). */
std::optional<RenderJob> readRenderJob(const juce::var& request, juce::String& problem);

/** The tempo to compose the job at: its own "bpm", else the tempo the studio's window shows
    for a reference text that names no song the composer knows ("97 bpm"), so a take keeps the
    tempo its reference set; 0 keeps the composed tempo. */
int requestedTempo(const RenderJob& job, ChartStore& charts);

/** The direction split at its first ". ": the emotion before, the reference after. */
void splitDirection(const juce::String& direction, juce::String& emotion, juce::String& reference);
