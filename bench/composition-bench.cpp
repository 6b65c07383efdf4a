#include "composer/arrangement-builder.h"
#include "composer/composition-driver.h"
#include "composer/song-production.h"
#include "composer/studio-context.h"
#include "temporary-home.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Composition time as a fraction of the composed song's playing time, for the first song of the
// processor (seed 1, "trap", "dark, confident") and the same request stretched to 32 bars, with
// the process's CPU time beside the wall time: wall time far above CPU time means the composer
// waited (on the disk, say) rather than worked. Beside the loop, the whole song as GENERATE
// makes it: the composition, the content passes, the full-song layout and the kit choice. The composer's log files go to a temporary home;
// its console lines are discarded while timing.
namespace
{
constexpr int kWarmUpRuns = 3;
constexpr int kTimedRuns = 40;
constexpr double kTargetFraction = 1.0 / 500.0;

constexpr const char* kDefaultGenre = "trap";
constexpr const char* kDefaultEmotion = "dark, confident";
constexpr int kDefaultSeed = 1;
constexpr int kLongSongBars = 32;

double playingSeconds(const Arrangement& song)
{
    return song.bars * kBeatsPerBar * 60.0 / std::max(song.bpm, 1);
}

struct Measurement
{
    double firstSeconds = 0.0;
    double medianSeconds = 0.0;
    double medianCpuSeconds = 0.0;
    double playSeconds = 0.0;
};

/** CPU time of every thread of the process so far. */
double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Measurement measure(const std::function<Arrangement()>& compose)
{
    using Clock = std::chrono::steady_clock;
    Measurement result;
    std::vector<double> times;
    std::vector<double> cpuTimes;
    benchhome::QuietStdout quiet;
    for (int run = 0; run < kWarmUpRuns + kTimedRuns; ++run)
    {
        const double cpuStart = processCpuSeconds();
        const auto start = Clock::now();
        const auto song = compose();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpuSeconds = processCpuSeconds() - cpuStart;
        if (run == 0)
            result.firstSeconds = seconds;
        if (run >= kWarmUpRuns)
        {
            times.push_back(seconds);
            cpuTimes.push_back(cpuSeconds);
        }
        result.playSeconds = playingSeconds(song);
    }
    result.medianSeconds = median(times);
    result.medianCpuSeconds = median(cpuTimes);
    return result;
}

void report(const char* name, const Measurement& m)
{
    const double fraction = m.medianSeconds / m.playSeconds;
    std::printf("%-34s median %8.3f ms wall, %8.3f ms CPU (first %8.3f ms wall)  song %6.2f s  fraction %.6f = 1/%.0f"
                "  target 1/500: %s\n",
                name, m.medianSeconds * 1000.0, m.medianCpuSeconds * 1000.0, m.firstSeconds * 1000.0, m.playSeconds,
                fraction, 1.0 / fraction, fraction < kTargetFraction ? "met" : "MISSED");
}

Arrangement composeDefault(StudioContext& studio)
{
    return composeArrangement(kDefaultGenre, kDefaultEmotion, {}, kDefaultSeed, {}, {}, {}, studio);
}

// Each call asks for the next seed, as pressing GENERATE again does, so that nothing the
// studio kept from the previous song answers for this one.
Arrangement produceWholeSong(StudioContext& studio, LayerFxBank& partFx, int& seed)
{
    SongRequest request;
    request.genre = kDefaultGenre;
    request.emotion = kDefaultEmotion;
    request.seed = seed++;
    return producePlayableSong(request, studio, partFx).song;
}

Arrangement composeLong(StudioContext& studio)
{
    auto style = composeStyle(kDefaultGenre, kDefaultEmotion, {}, kDefaultSeed, {}, {}, {}, studio);
    style.bars = kLongSongBars;
    return buildArrangement(style, studio);
}
} // namespace

int main()
{
    const benchhome::TemporaryHome home;
    {
        StudioContext studio;
        const auto composeDefaultSong = [&studio] { return composeDefault(studio); };
        const auto composeLongSong = [&studio] { return composeLong(studio); };
        report("default song (start-up switches)", measure(composeDefaultSong));
        report("32-bar song (start-up switches)", measure(composeLongSong));
        LayerFxBank partFx;
        int seed = kDefaultSeed;
        report("whole song as GENERATE makes it", measure([&] { return produceWholeSong(studio, partFx, seed); }));

        auto& switches = studio.composition.listening;
        switches.performanceEngineMode = 3;
        switches.newEngineEnabled = true;
        switches.listenSlotB = true;
        report("default song (editor switches)", measure(composeDefaultSong));
        report("32-bar song (editor switches)", measure(composeLongSong));
    }
    return 0;
}
