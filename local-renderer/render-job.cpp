/*
 * Turns a parsed JSON request into a RenderJob and works out the tempo to compose it at.
 * readRenderJob starts from the struct's defaults and overwrites the fields the request carries. A
 * bad seed, duration or tempo ends it with nullopt and a message in problem, while a family,
 * direction or key that is not a string is ignored. requestedTempo works on the finished job,
 * because it also needs the chart store.
 */
#include "local-renderer/render-job.h"

#include "processor/song-mix-state.h"
#include "style/reference-songs.h"

#include <cmath>

namespace
{
bool isWholeNumber(const juce::var& value)
{
    // The type test comes first, so text such as "120" fails instead of being converted; 120.0
    // passes and 120.5 does not.
    return (value.isInt() || value.isInt64() || value.isDouble()) && std::isfinite((double) value)
           && std::floor((double) value) == (double) value;
}
} // namespace

int requestedTempo(const RenderJob& job, ChartStore& charts)
{
    if (job.bpm > 0)
        return job.bpm;
    // A song the composer knows brings its own tempo, which the composer may still hold to
    // the style's range (a dark pocket's); that stands, as it does for a composed song.
    if (findReferenceSong(job.reference) != nullptr)
        return 0;
    // A tempo outside the range counts as none: 97 is passed on, 240 becomes 0.
    const int bpm = localBpmForReference(job.reference, charts);
    return bpm >= kSlowestBpm && bpm <= kFastestBpm ? bpm : 0;
}

void splitDirection(const juce::String& direction, juce::String& emotion, juce::String& reference)
{
    // "Dark. 97 bpm" gives "Dark" and "97 bpm"; without a period followed by a space the whole
    // text is the emotion.
    const int split = direction.indexOf(". ");
    emotion = (split < 0 ? direction : direction.substring(0, split)).trim();
    reference = (split < 0 ? juce::String() : direction.substring(split + 2)).trim();
}

std::optional<RenderJob> readRenderJob(const juce::var& request, juce::String& problem)
{
    if (request.getDynamicObject() == nullptr)
    {
        problem = "The request is not a JSON object.";
        return std::nullopt;
    }
    RenderJob job;
    if (const auto& family = request["family"]; family.isString() && family.toString().trim().isNotEmpty())
        job.family = family.toString().trim();
    if (const auto& direction = request["direction"]; direction.isString())
        splitDirection(direction.toString(), job.emotion, job.reference);

    if (const auto& seed = request["seed"]; !seed.isVoid())
    {
        // The range is checked on the double, before the cast below. The upper limit leaves
        // 2147483647 free to stand for seed 0, so no two accepted seeds compose with the same
        // number.
        if (!isWholeNumber(seed) || (double) seed < 0.0 || (double) seed > 2147483646.0)
        {
            problem = "The request's seed must be a whole number from 0 to 2147483646.";
            return std::nullopt;
        }
        // The composer takes 0 as "choose one at random"; the renderer's takes are repeatable.
        job.seed = (double) seed == 0.0 ? 2147483647u : (juce::uint32) (juce::int64) seed;
    }
    if (const auto& duration = request["duration"]; !duration.isVoid())
    {
        // Anything that is not a number becomes -1 and fails the lower bound, so it gets the same
        // message as a bad length.
        const double seconds = duration.isInt() || duration.isInt64() || duration.isDouble() ? (double) duration : -1.0;
        if (!std::isfinite(seconds) || seconds < kShortestTakeSeconds || seconds > kLongestTakeSeconds)
        {
            problem = "The request's duration must lie between 4 and 600 seconds.";
            return std::nullopt;
        }
        job.durationSeconds = seconds;
    }
    if (const auto& bpm = request["bpm"]; !bpm.isVoid())
    {
        if (!isWholeNumber(bpm) || (double) bpm < kSlowestBpm || (double) bpm > kFastestBpm)
        {
            problem = "The request's bpm must be a whole number from 60 to 200.";
            return std::nullopt;
        }
        job.bpm = (int) bpm;
    }
    if (const auto& key = request["key"]; key.isString())
        job.key = key.toString().trim();
    return job;
}
