#include "composer/composition-driver.h"
#include "composer/song-production.h"
#include "composer/studio-context.h"
#include "online/offline-planner.h"
#include "processor/veltor-tromz-processor.h"
#include "temporary-home.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

// The time from constructing the processor to its first playable song, as a multiple of the
// time the composer alone takes for that song (seed 1, "trap", "dark, confident"). The rest is
// what the start-up adds: the content passes, the full-song layout, the kit choice, the
// engine's SoundFont loading and the parameters. Goal: under 2x. It also prints the first song
// alone (composition, content passes, full-song layout and kit, as the processor makes it),
// which every start has to take whatever else it does, and the first processor of the process,
// timed before anything else has run: the cost of every launch (goal: 250 ms).
//
//   processor-start-bench              prints the figures
//   processor-start-bench --starts N   after the first processor, only starts N more (for a profiler)
namespace
{
constexpr int kWarmUpRuns = 2;
constexpr int kTimedRuns = 12;
constexpr double kTargetRatio = 2.0;
constexpr double kTargetFirstProcessorSeconds = 0.25;

double medianSeconds(const std::function<void()>& work)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    benchhome::QuietStdout quiet;
    for (int run = 0; run < kWarmUpRuns + kTimedRuns; ++run)
    {
        const auto start = Clock::now();
        work();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (run >= kWarmUpRuns)
            times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    const benchhome::TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI messageThread;
    if (argc == 3 && std::strcmp(argv[1], "--starts") == 0)
    {
        benchhome::QuietStdout quiet;
        const int starts = std::max(1, std::atoi(argv[2]));
        for (int run = 0; run <= starts; ++run)
            auto processor = std::make_unique<VeltorTromzProcessor>();
        return 0;
    }
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: processor-start-bench [--starts N]\n");
        return 2;
    }

    // The launch's own processor, before anything else of the process has loaded a kit or a font.
    double firstStartSeconds = 0.0;
    {
        benchhome::QuietStdout quiet;
        const auto start = std::chrono::steady_clock::now();
        auto processor = std::make_unique<VeltorTromzProcessor>();
        firstStartSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    StudioContext studio;
    const double composeSeconds = medianSeconds([&studio] {
        const auto song = composeArrangement("trap", "dark, confident", {}, 1, {}, {}, {}, studio);
        (void) song;
    });

    // The first song as the constructor makes it, with nothing of the processor around it.
    LayerFxBank partFx;
    const double songSeconds = medianSeconds([&studio, &partFx] {
        SongRequest request;
        request.genre = "trap";
        request.emotion = "dark, confident";
        request.plan = planOffline(request.genre, request.emotion, request.reference, request.climate, request.seed,
                                   request.taste);
        const auto playable = producePlayableSong(request, studio, partFx);
        (void) playable;
    });

    // Each processor is destroyed outside the timed stretch: destruction waits for the
    // start-up's background jobs, which are not part of the start.
    std::vector<double> startTimes;
    {
        benchhome::QuietStdout quiet;
        for (int run = 0; run < kWarmUpRuns + kTimedRuns; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            auto processor = std::make_unique<VeltorTromzProcessor>();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (run >= kWarmUpRuns)
                startTimes.push_back(seconds);
        }
    }
    std::sort(startTimes.begin(), startTimes.end());
    const double startSeconds = startTimes[startTimes.size() / 2];

    const double ratio = startSeconds / composeSeconds;
    std::printf("processor start to first song %8.3f ms, composition alone %8.3f ms, ratio %.2f  target < %.1f: %s\n",
                startSeconds * 1000.0, composeSeconds * 1000.0, ratio, kTargetRatio,
                ratio < kTargetRatio ? "met" : "MISSED");
    std::printf("the first song alone (composition, content passes, layout, kit) %8.3f ms, ratio %.2f\n",
                songSeconds * 1000.0, songSeconds / composeSeconds);
    std::printf("first processor of the process (loads the built-in kits and fonts) %8.3f ms  target < %.0f ms: %s\n",
                firstStartSeconds * 1000.0, kTargetFirstProcessorSeconds * 1000.0,
                firstStartSeconds < kTargetFirstProcessorSeconds ? "met" : "MISSED");
    return 0;
}
