/*
 * Predicts how long a render takes and turns its messages and log into a percentage and a
 * remaining time. estimateRenderStages sets the seconds of five stages from defaults or from
 * earlier takes. updateRenderProgress is then called repeatedly with the same estimate: it moves
 * the phase forward, reads the log and formats the line. The estimate carries the phase, its
 * start, the last fraction, the last log read and the last percentage between calls. All times
 * must come from one clock, since only their differences are used.
 */
#include "neural/render-estimate.h"

#include "common/regular-file.h"
#include "neural/take-files.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace
{
constexpr int kDefaultDurationSeconds = 180;
constexpr double kSetupSeconds = 35.0;
constexpr double kPlanningSeconds = 120.0;
constexpr double kRenderSeconds = 165.0;
constexpr double kTranscriptionSeconds = 95.0;
constexpr double kFinishingSeconds = 15.0;
constexpr size_t kHistoryRenders = 5;
// The history holds one time for planning with rendering and another for transcription with
// finishing; these shares split each of them.
constexpr double kPlanningShare = 0.45;
constexpr double kTranscriptionShare = 0.88;
constexpr double kLogReadInterval = 1.0;
constexpr juce::int64 kLogTailBytes = 4096;
constexpr juce::int64 kLargestTakeJsonBytes = 1024 * 1024;

// The order matters: the values index stageSeconds, and a phase is entered only when its number is
// higher than the current one.
enum Stage { setup, planning, render, transcription, finishing };

// Needs at least one sample, which the callers check. With an even count it takes the higher
// middle value: 100, 200, 300 and 400 give 300.
double upperMedian(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

int requestDuration(const juce::var& request)
{
    const auto& duration = request["duration"];
    return duration.isInt() || duration.isInt64() || duration.isDouble() ? static_cast<int>(duration)
                                                                          : kDefaultDurationSeconds;
}

bool requestPlanner(const juce::var& request)
{
    const auto& planner = request["planner"];
    return planner.isBool() ? static_cast<bool>(planner) : true;
}

/** The measured seconds a take file reports, when it succeeded and the time is usable. */
std::optional<double> measuredSeconds(const juce::var& file, const char* key)
{
    const auto& value = file[key];
    if (! takefiles::resultSucceeded(file) || ! (value.isInt() || value.isInt64() || value.isDouble()))
        return std::nullopt;
    const double seconds = value;
    if (! std::isfinite(seconds) || seconds <= 1.0)
        return std::nullopt;
    return seconds;
}

RenderHistory readHistory(const juce::File& renderer, int duration, bool planner)
{
    auto takes = renderer.getChildFile(takefiles::kTakesFolderName)
                     .findChildFiles(juce::File::findDirectories | juce::File::ignoreHiddenFiles, false);
    std::stable_sort(takes.begin(), takes.end(), [](const juce::File& a, const juce::File& b)
                     { return a.getLastModificationTime() > b.getLastModificationTime(); });

    RenderHistory history;
    for (const auto& take : takes)
    {
        const auto request = takefiles::readObject(take.getChildFile(takefiles::kRequestFile), kLargestTakeJsonBytes);
        if (requestDuration(request) != duration || requestPlanner(request) != planner)
            continue;

        const auto result = takefiles::readObject(take.getChildFile(takefiles::kResultFile), kLargestTakeJsonBytes);
        if (const auto seconds = measuredSeconds(result, "render_seconds"))
            history.renderSeconds.push_back(*seconds);

        const auto transcription = takefiles::readObject(take.getChildFile(takefiles::kTranscriptionFile));
        if (const auto seconds = measuredSeconds(transcription, "elapsed_seconds"))
            history.transcriptionSeconds.push_back(*seconds);

        // Only render times count towards the five, and the check follows both reads, so the take
        // that completes them still adds its transcription time.
        if (history.renderSeconds.size() >= kHistoryRenders)
            break;
    }
    return history;
}

int phaseNamedBy(const juce::String& message)
{
    if (message.containsIgnoreCase("Planning musical phrases"))
        return planning;
    if (message.startsWithIgnoreCase("Rendering audio") || message.startsWithIgnoreCase("Ready"))
        return render;
    // -1 is below every stage, so an unknown message never changes the phase.
    return -1;
}
} // namespace

double secondsNow()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

RenderEstimate estimateStages(int durationSeconds, bool planner, const RenderHistory& history, double now)
{
    // The defaults are for 180 seconds. At 90 with planner the scale is 0.5 and the stages are 35,
    // 60, 82.5, 47.5 and 7.5, in total 232.5; setup does not scale.
    const double scale = durationSeconds / 180.0;
    RenderEstimate estimate;
    auto& stages = estimate.stageSeconds;
    stages = { kSetupSeconds, planner ? kPlanningSeconds * scale : 0.0, kRenderSeconds * scale,
               kTranscriptionSeconds * scale, kFinishingSeconds * scale };

    if (! history.renderSeconds.empty())
    {
        // Measured times are not scaled, as readHistory admits only takes of the same duration. A
        // median of 200 gives 90 for planning and 110 for rendering; without planner all 200 go to
        // rendering.
        const double median = upperMedian(history.renderSeconds);
        stages[planning] = planner ? kPlanningShare * median : 0.0;
        stages[render] = planner ? (1.0 - kPlanningShare) * median : median;
    }
    if (! history.transcriptionSeconds.empty())
    {
        const double median = upperMedian(history.transcriptionSeconds);
        stages[transcription] = kTranscriptionShare * median;
        stages[finishing] = (1.0 - kTranscriptionShare) * median;
    }

    estimate.phaseStart = now;
    estimate.total = std::accumulate(stages.begin(), stages.end(), 0.0);
    return estimate;
}

RenderEstimate estimateRenderStages(const juce::File& jobFile, const juce::File& renderer, double now)
{
    const auto request = takefiles::readObject(jobFile, kLargestTakeJsonBytes);
    const int duration = requestDuration(request);
    const bool planner = requestPlanner(request);
    return estimateStages(duration, planner, readHistory(renderer, duration, planner), now);
}

juce::String formatProgressEta(RenderEstimate& estimate, double now, double fraction)
{
    const auto& stages = estimate.stageSeconds;
    const int phase = estimate.phase;
    const double elapsed = std::max(now - estimate.phaseStart, 0.0);
    const double expected = stages[(size_t) phase];
    // A negative fraction means no measured progress, so elapsed time stands in, capped at 0.95; a
    // measured one is capped at 0.99. The lower bound of 1.0 avoids dividing by zero when a stage
    // expects no time, such as planning without planner.
    const double f = fraction >= 0.0 ? std::min(fraction, 0.99) : std::min(elapsed / std::max(expected, 1.0), 0.95);

    const double done = std::accumulate(stages.begin(), stages.begin() + phase, 0.0);
    const double rest = std::accumulate(stages.begin() + phase + 1, stages.end(), 0.0);

    // With the default stages for 180 seconds and planning half done, this is (35 + 60) * 100 /
    // 430, rounded down to 22. A result that is not finite becomes 0 below.
    const double exactPercent = std::floor((done + expected * f) * 100.0 / estimate.total);
    int percent = static_cast<int>(std::clamp(std::isfinite(exactPercent) ? exactPercent : 0.0, 0.0, 99.0));
    // The percentage never goes back, even when a new phase gives a lower value.
    percent = std::max(percent, estimate.lastPercent);
    estimate.lastPercent = percent;

    double remaining = 0.0;
    // Measured progress is extrapolated once it is past the start: 60 seconds at 0.25 leave 180.
    // Otherwise the expected time runs down, and after an overrun 15 percent of the elapsed time
    // is assumed, so 200 seconds leave 30.
    if (fraction > 0.01 && elapsed > 2.0)
        remaining = std::max(elapsed * (1.0 - f) / f, 5.0);
    else if (elapsed <= expected)
        remaining = std::max(expected - elapsed, 5.0);
    else
        remaining = std::max(0.15 * elapsed, 10.0);

    const double roundedEta = 5.0 * std::ceil((rest + remaining) / 5.0);
    // A day is far beyond any render; the bound keeps the conversion defined.
    const int eta = static_cast<int>(std::clamp(roundedEta, 5.0, 86400.0));

    return "~" + juce::String(percent) + "% complete  |  ETA ~" + juce::String(eta / 60) + "m " + juce::String(eta % 60)
           + "s";
}

double progressFromLogText(const juce::String& text, double fraction)
{
    const auto characters = text.toUTF32();
    const juce::juce_wchar* chars = characters.getAddress();
    const int length = (int) characters.length();

    // A number "d+" or "d+.d+" starting at `at`; its end, or -1.
    auto numberEnd = [&](int at)
    {
        int end = at;
        while (end < length && juce::CharacterFunctions::isDigit(chars[end]))
            ++end;
        if (end == at)
            return -1;
        if (end + 1 < length && chars[end] == '.' && juce::CharacterFunctions::isDigit(chars[end + 1]))
            for (++end; end < length && juce::CharacterFunctions::isDigit(chars[end]);)
                ++end;
        return end;
    };

    // The counter "x/y [" starting at `at`: the end of the match, or -1.
    auto counterEnd = [&](int at, double& x, double& y)
    {
        const int xEnd = numberEnd(at);
        if (xEnd < 0 || xEnd >= length || chars[xEnd] != '/')
            return -1;
        const int yEnd = numberEnd(xEnd + 1);
        if (yEnd < 0)
            return -1;
        int end = yEnd;
        while (end < length && juce::CharacterFunctions::isWhitespace(chars[end]))
            ++end;
        if (end >= length || chars[end] != '[')
            return -1;
        x = juce::String(juce::CharPointer_UTF32(chars + at), juce::CharPointer_UTF32(chars + xEnd)).getDoubleValue();
        y = juce::String(juce::CharPointer_UTF32(chars + xEnd + 1), juce::CharPointer_UTF32(chars + yEnd)).getDoubleValue();
        return end + 1;
    };

    for (int at = 0; at < length;)
    {
        double x = 0.0, y = 0.0;
        const int end = counterEnd(at, x, y);
        if (end < 0)
        {
            // Moving on by one character lets a match begin inside failed text: in "3/12/50 [" the
            // start at 3 fails and 12/50 is found.
            ++at;
            continue;
        }
        // The highest ratio wins, so 30/50 followed by 10/50 leaves 0.6. Counters with a zero
        // total or a count above the total are ignored.
        if (y > 0.0 && x <= y && std::isfinite(x / y))
            fraction = std::max(fraction, x / y);
        at = end;
    }
    return fraction;
}

double readRenderProgress(const juce::File& takeFolder, double fraction)
{
    const auto log = takeFolder.getChildFile(takefiles::kRenderLogFile);
    // Only a regular file: a pipe in its place would block the poll.
    if (! regularfile::isRegularFileWithin(log, std::numeric_limits<juce::int64>::max()))
        return fraction;
    juce::FileInputStream input(log);
    if (! input.openedOk())
        return fraction;
    // Only the last 4096 bytes are read, so the cost stays flat as the log grows; a shorter log is
    // read from 0.
    input.setPosition(std::max(input.getTotalLength() - kLogTailBytes, juce::int64 { 0 }));
    juce::MemoryBlock tail;
    input.readIntoMemoryBlock(tail, kLogTailBytes);
    return progressFromLogText(juce::String::fromUTF8(static_cast<const char*>(tail.getData()), (int) tail.getSize()),
                               fraction);
}

juce::String updateRenderProgress(RenderEstimate& estimate, const juce::String& message, const juce::File& takeFolder,
                                  double now)
{
    const int candidate = phaseNamedBy(message);
    bool considerLog = estimate.lastLogRead < 0.0 || now - estimate.lastLogRead >= kLogReadInterval;
    // Only a later phase is taken. The old fraction belongs to the previous phase, so it is reset
    // to unknown, and the log is considered at once rather than after the interval.
    if (candidate > estimate.phase)
    {
        estimate.phase = candidate;
        estimate.phaseStart = now;
        estimate.fraction = -1.0;
        considerLog = true;
    }
    if (considerLog)
    {
        estimate.lastLogRead = now;
        // Only planning takes its progress from the log; rendering starts at -1 and so goes by
        // elapsed time.
        if (estimate.phase == planning)
            estimate.fraction = readRenderProgress(takeFolder, estimate.fraction);
    }
    return formatProgressEta(estimate, now, estimate.fraction);
}
