#include "composer/genre-stem-fx-defaults.h"
#include "processor/veltor-tromz-processor.h"
#include "temporary-home.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <vector>

// The processor's first song played once from start to end through processBlock, as the audio
// device would call it: 256-sample blocks at 48 kHz with the song's part and stem chains and
// the master chain on. Prints the 99.9th-percentile block time as a share of the block's
// playing time (goal: at most 25%), beside the median and the worst block.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr double kTargetShare = 0.25;

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}
} // namespace

int main()
{
    const benchhome::TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI messageThread;

    std::vector<double> blockSeconds;
    {
        const benchhome::QuietStdout quiet;
        VeltorTromzProcessor processor;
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
    }

    const double period = kBlock / kRate;
    const double share = percentile(blockSeconds, 0.999) / period;
    std::printf("%zu blocks of %d at %.0f Hz: median %.3f ms, 99.9th percentile %.3f ms, worst %.3f ms of %.3f ms; "
                "99.9th-percentile share %.1f%%  target <= %.0f%%: %s\n",
                blockSeconds.size(), kBlock, kRate, percentile(blockSeconds, 0.5) * 1000.0,
                percentile(blockSeconds, 0.999) * 1000.0, percentile(blockSeconds, 1.0) * 1000.0, period * 1000.0,
                share * 100.0, kTargetShare * 100.0, share <= kTargetShare ? "met" : "MISSED");
    return 0;
}
