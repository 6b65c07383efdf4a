#include "composer/composition-driver.h"
#include "composer/song-production.h"
#include "composer/studio-context.h"
#include "online/offline-planner.h"
#include "processor/veltor-tromz-processor.h"
#include "temporary-home.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <ctime>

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
// engine's SoundFont loading and the parameters. That multiple has no goal of its own: a warm
// start's composition is a fraction of a millisecond, so the multiple grows with any fixed cost
// however small; what a launch waits for carries the goals below. It also prints the first song
// alone (composition, content passes, full-song layout and kit, as the processor makes it),
// which every start has to take whatever else it does, and the first processor of the process,
// timed before anything else has run: the cost of every launch (goal: 250 ms). Last, where a
// display is open, the time from a fresh process's start to its window showing the song (the
// processor, its editor on the desktop, painted once), in fresh processes of this program
// (goal: under 1 s cold).
//
//   processor-start-bench              prints the figures
//   processor-start-bench --starts N   after the first processor, only starts N more (for a profiler)
//   processor-start-bench --window     shows the window, then prints the monotonic clock's seconds
namespace
{
constexpr int kWarmUpRuns = 2;
constexpr int kTimedRuns = 12;
constexpr double kTargetFirstProcessorSeconds = 0.25;
constexpr double kTargetWindowSeconds = 1.0;
constexpr int kWindowRounds = 5;
constexpr int kWindowTimeoutMs = 60000;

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
// Seconds on the clock every process of the machine shares.
double monotonicSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

// The program runs with the framework's X error handlers; a bare process would die of the
// first error a window manager's missing property gives.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The child's part: start the studio as the program does and show its window with the song.
int showWindow()
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    XSetErrorHandler(ignoreXError);
    double shown = 0.0;
    {
        benchhome::QuietStdout quiet;
        auto processor = std::make_unique<VeltorTromzProcessor>();
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
        editor->addToDesktop(0);
        editor->setVisible(true);
        if (auto* peer = editor->getPeer())
            peer->performAnyPendingRepaintsNow();
        shown = monotonicSeconds();
        editor->removeFromDesktop();
        editor.reset();
    }
    std::printf("%.6f\n", shown);
    return 0;
}

// The time from starting a fresh process of this program to its window; empty without a display.
std::vector<double> windowTimes(const char* program)
{
    std::vector<double> times;
    if (std::getenv("DISPLAY") == nullptr)
        return times;
    for (int round = 0; round < kWindowRounds; ++round)
    {
        juce::ChildProcess child;
        const double started = monotonicSeconds();
        if (!child.start(juce::StringArray { program, "--window" }, juce::ChildProcess::wantStdOut))
            break;
        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish(kWindowTimeoutMs);
        const auto lines = juce::StringArray::fromLines(output.trim());
        if (lines.isEmpty() || !lines[lines.size() - 1].containsOnly("0123456789."))
            break;
        times.push_back(lines[lines.size() - 1].getDoubleValue() - started);
    }
    std::sort(times.begin(), times.end());
    return times;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--window") == 0)
    {
        const benchhome::TemporaryHome home;
        return showWindow();
    }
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
        std::fprintf(stderr, "usage: processor-start-bench [--starts N | --window]\n");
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
    std::printf("processor start to first song %8.3f ms, composition alone %8.3f ms, ratio %.2f\n", startSeconds * 1000.0,
                composeSeconds * 1000.0, ratio);
    std::printf("the first song alone (composition, content passes, layout, kit) %8.3f ms, ratio %.2f\n",
                songSeconds * 1000.0, songSeconds / composeSeconds);
    std::printf("first processor of the process (decodes its song's kit, loads the fonts) %8.3f ms  target < %.0f ms: %s\n",
                firstStartSeconds * 1000.0, kTargetFirstProcessorSeconds * 1000.0,
                firstStartSeconds < kTargetFirstProcessorSeconds ? "met" : "MISSED");
    const auto window = windowTimes(argv[0]);
    if (window.empty())
        std::printf("start to a window showing the song: not measured (no display)\n");
    else
        std::printf("start to a window showing the song, %zu fresh processes: min %.0f ms, median %.0f ms, max %.0f ms  "
                    "target < %.0f ms: %s\n",
                    window.size(), window.front() * 1000.0, window[window.size() / 2] * 1000.0, window.back() * 1000.0,
                    kTargetWindowSeconds * 1000.0, window[window.size() / 2] < kTargetWindowSeconds ? "met" : "MISSED");
    return 0;
}
