// Times the studio's own local renderer as the studio runs it: render.py for a fresh 180-second
// beat (composition, the offline render of the mix through every chain, and the ten stems
// written beside it), on one core (the program pins itself and so its children to the first
// core it may use). The figure is render time as a ratio of song time; the goal is at most
// 10 s for the 180-second beat. Each genre's time is the best of its runs (other load on the
// machine only adds time).
//
//   local-render-bench [--runs N] [--genres id,id,...]
#include "temporary-home.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sched.h>

namespace
{
constexpr int kSongSeconds = 180;
constexpr double kGoalSeconds = 10.0;
constexpr int kDefaultRuns = 2;

bool pinToOneCore()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            return sched_setaffinity(0, sizeof(one), &one) == 0;
        }
    return false;
}

bool run(const juce::StringArray& command)
{
    juce::ChildProcess child;
    return child.start(command, 0) && child.waitForProcessToFinish(-1) && child.getExitCode() == 0;
}

juce::File rendererFolder()
{
    return juce::File(juce::String(std::getenv("HOME"))).getChildFile(".local/share/VELTOR Tromz/NeuralRenderer");
}

juce::String python()
{
    return juce::JSON::parse(rendererFolder().getChildFile("runtime.json").loadFileAsString())["python"].toString();
}

// One render.py run of a fresh take; its seconds, or a negative value when it failed.
double renderOnce(const juce::String& genre, int seed)
{
    const auto take = rendererFolder().getChildFile("Takes").getChildFile(juce::Uuid().toString());
    take.createDirectory();
    const auto request = take.getChildFile("request.json");
    request.replaceWithText("{\"family\": \"" + genre + "\", \"direction\": \"dark, confident. \", \"duration\": "
                            + juce::String(kSongSeconds) + ", \"planner\": true, \"seed\": " + juce::String(seed) + "}");
    const auto start = std::chrono::steady_clock::now();
    const bool ok = run({ python(), rendererFolder().getChildFile("render.py").getFullPathName(), request.getFullPathName() });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto result = juce::JSON::parse(take.getChildFile("result.json").loadFileAsString());
    take.deleteRecursively();
    return ok && (bool) result["success"] ? seconds : -1.0;
}
} // namespace

int main(int argc, char** argv)
{
    int runs = kDefaultRuns;
    juce::StringArray genres { "trap", "drill", "boombap", "rnb", "house", "lofi" };
    for (int index = 1; index + 1 < argc; index += 2)
    {
        const std::string option = argv[index];
        if (option == "--runs")
            runs = std::max(1, juce::String(argv[index + 1]).getIntValue());
        else if (option == "--genres")
            genres = juce::StringArray::fromTokens(argv[index + 1], ",", "");
        else
        {
            std::fprintf(stderr, "usage: local-render-bench [--runs N] [--genres id,id,...]\n");
            return 2;
        }
    }
    const benchhome::TemporaryHome home;
    const bool pinned = pinToOneCore();
    if (!run({ "/bin/bash", juce::String(VELTOR_SOURCE_TREE) + "/scripts/install-renderer.sh", VELTOR_BUILD_TREE }))
    {
        std::fprintf(stderr, "could not install the local renderer from %s\n", VELTOR_BUILD_TREE);
        return 1;
    }
    std::printf("render.py for a %d-second beat%s, best of %d runs each (goal: at most %.0f s, %.3f of song time)\n",
                kSongSeconds, pinned ? " on one core" : "", runs, kGoalSeconds, kGoalSeconds / kSongSeconds);
    std::vector<double> ratios;
    for (const auto& genre : genres)
    {
        double best = 1e30;
        for (int attempt = 0; attempt < runs; ++attempt)
        {
            const double seconds = renderOnce(genre, 1 + attempt);
            if (seconds < 0.0)
            {
                std::printf("  %-10s render failed\n", genre.toRawUTF8());
                return 1;
            }
            best = std::min(best, seconds);
        }
        ratios.push_back(best / kSongSeconds);
        std::printf("  %-10s %6.2f s  %.3f of song time  %s\n", genre.toRawUTF8(), best, best / kSongSeconds,
                    best <= kGoalSeconds ? "ok" : "over the goal");
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("least %.3f, median %.3f, largest %.3f of song time (goal %.3f)\n", ratios.front(),
                ratios[ratios.size() / 2], ratios.back(), kGoalSeconds / kSongSeconds);
    return 0;
}
