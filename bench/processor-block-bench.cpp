#include "composer/genre-stem-fx-defaults.h"
#include "processor/veltor-tromz-processor.h"
#include "temporary-home.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <vector>

// The processor's first song (trap), then an R&B and a rock song as GENERATE makes them, each
// played once from start to end through processBlock, as the audio device would call it:
// 256-sample blocks at 48 kHz with the song's part and stem chains and the master chain on.
// Prints for each the 99.9th-percentile block time as a share of the block's playing time
// (goal: at most 25%), beside the median and the worst block.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr double kTargetShare = 0.25;
constexpr const char* kEmotion = "dark, confident";
// Besides the first song: the genres whose blocks cost the most and a band-led one.
constexpr const char* kGeneratedGenres[] { "R&B", "rock" };

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// Plays the processor's song (a generated one of genre when given) to its end; the block times.
std::vector<double> playSong(const char* genre)
{
    std::vector<double> blockSeconds;
    const benchhome::QuietStdout quiet;
    VeltorTromzProcessor processor;
    if (genre != nullptr)
        processor.generateBeat(genre, kEmotion, {}, 1, false, 0, false);
    {
        const juce::ScopedLock hold(processor.stateLock);
        genreStemFxDefaults(processor.stemFx, processor.song.family, processor.emotion, processor.song);
    }
    processor.prepareToPlay(kRate, kBlock);
    processor.playing = true;

    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    // The song stops by itself at its end.
    while (processor.playing.load())
    {
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock(buffer, midi);
        blockSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    processor.releaseResources();
    std::cout << std::flush;
    std::fflush(stdout);
    return blockSeconds;
}

void report(const char* name, const std::vector<double>& blockSeconds)
{
    const double period = kBlock / kRate;
    const double share = percentile(blockSeconds, 0.999) / period;
    std::printf("%-12s %zu blocks of %d at %.0f Hz: median %.3f ms, 99.9th percentile %.3f ms, worst %.3f ms of %.3f ms; "
                "99.9th-percentile share %.1f%%  target <= %.0f%%: %s\n",
                name, blockSeconds.size(), kBlock, kRate, percentile(blockSeconds, 0.5) * 1000.0,
                percentile(blockSeconds, 0.999) * 1000.0, percentile(blockSeconds, 1.0) * 1000.0, period * 1000.0,
                share * 100.0, kTargetShare * 100.0, share <= kTargetShare ? "met" : "MISSED");
}
} // namespace

int main()
{
    const benchhome::TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const auto trap = playSong(nullptr);
    report("first song", trap);
    for (const char* genre : kGeneratedGenres)
        report(genre, playSong(genre));
    return 0;
}
