// Renders one 2,000-note sequence through our SoundFont synthesiser and through
// libfluidsynth (reverb and chorus off, one thread, same font, rate and polyphony) and
// prints how many times faster ours is: against FluidSynth as it comes (fourth-order
// interpolation, the default velocity-to-filter modulator) and against FluidSynth set to play
// as ours does (straight-line interpolation, no velocity-to-filter modulator).
#include "instruments/sf2-synth.h"
#include "fluidsynth-reference.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

namespace
{
constexpr const char* kFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr int kNotes = 2000;
constexpr int kPolyphony = 32;
constexpr int kRuns = 9; // alternating, best of each: other load on the machine only adds time
constexpr std::array<int, 7> kPrograms { 0, 24, 33, 48, 73, 81, 89 };

// Time counts in whole render blocks, so a note can only start or stop on a block boundary.
struct NoteEvent
{
    int block;
    // An index into kPrograms, 0 to 6, used for both synthesisers.
    int channel;
    int key;
    int velocity;
    bool on;
};

// Builds the notes in start order, each as an on and an off event, then sorts both kinds into one
// timeline.
std::vector<NoteEvent> sequence()
{
    // The fixed seed gives every player and every launch the same notes, so their times can be
    // compared.
    std::mt19937 random(7);
    std::vector<NoteEvent> events;
    int block = 0;
    for (int n = 0; n < kNotes; ++n)
    {
        block += (int) (random() % 6); // up to about 70 ms apart
        const int channel = (int) (random() % kPrograms.size());
        const int key = 36 + (int) (random() % 49);
        // 4 to 43 blocks, which is about 46 to 499 ms at 512 samples and 44.1 kHz.
        const int length = 4 + (int) (random() % 40);
        events.push_back({ block, channel, key, 40 + (int) (random() % 88), true });
        events.push_back({ block + length, channel, key, 0, false });
    }
    // Stability matters when a key is struck again in the block where its earlier note ends: the
    // earlier off was pushed first, so it stays ahead of the new on and cannot release it.
    std::stable_sort(events.begin(), events.end(), [](const NoteEvent& a, const NoteEvent& b) { return a.block < b.block; });
    return events;
}

// Wall time of one call, on a clock that never steps backwards.
double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Drives a player block by block through the sequence plus two seconds of tails.
template <typename NoteOn, typename NoteOff, typename Render, typename Voices>
double play(const std::vector<NoteEvent>& events, NoteOn noteOn, NoteOff noteOff, Render render, Voices voices)
{
    // Interleaved stereo: 512 frames take 1024 floats. Each block overwrites the last, as the
    // audio itself is not used.
    std::vector<float> out(2 * kBlock);
    double voiceBlocks = 0;
    // Reads the last event, so the list must not be empty. The tail is 2 * 44100 / 512, cut to 172
    // blocks.
    const int lastBlock = events.back().block + (int) (2.0 * kRate / kBlock);
    size_t next = 0;
    for (int block = 0; block <= lastBlock; ++block)
    {
        // Sends all events due in this block before rendering it. The test is for equality, so
        // events must be sorted: one with an earlier block would hold up all that follow.
        for (; next < events.size() && events[next].block == block; ++next)
            events[next].on ? noteOn(events[next]) : noteOff(events[next]);
        render(out.data());
        voiceBlocks += voices();
    }
    // The mean voice count per block, tail included; blocks run from 0 to lastBlock, hence the +
    // 1.
    return voiceBlocks / (lastBlock + 1);
}
} // namespace

int main()
{
    // Declared before the players that are built on it, so it is destroyed after them.
    fluidsynth_reference::Library library;
    if (! library.ready() || ! juce::File(kFont).existsAsFile())
    {
        std::printf("libfluidsynth or %s is missing\n", kFont);
        return 1;
    }
    juce::String error;
    auto font = sf2::loadFontData(juce::File(kFont), sf2::AttenuationRule::standard, error);
    if (font == nullptr)
    {
        std::printf("cannot load %s: %s\n", kFont, error.toRawUTF8());
        return 1;
    }
    // Maps each channel to its preset's position in our font, within bank 0. If several match, the
    // last one wins; if none does, the entry stays 0.
    std::array<int, kPrograms.size()> presetIndex {};
    for (size_t c = 0; c < kPrograms.size(); ++c)
        for (size_t i = 0; i < font->presets.size(); ++i)
            if (font->presets[i].bank == 0 && font->presets[i].program == kPrograms[c])
                presetIndex[c] = (int) i;

    const auto events = sequence();
    double ourVoices = 0, referenceVoices = 0, plainVoices = 0;
    fluidsynth_reference::Player player(library, kFont, kRate, kPolyphony);
    fluidsynth_reference::Player plainPlayer(library, kFont, kRate, kPolyphony);
    // False skips the second comparison: its runs are not made and its time is not printed.
    const bool plain = plainPlayer.playPlainly();
    for (size_t c = 0; c < kPrograms.size(); ++c)
    {
        library.selectProgram(player.synth, (int) c, player.fontId, 0, kPrograms[c]);
        library.selectProgram(plainPlayer.synth, (int) c, plainPlayer.fontId, 0, kPrograms[c]);
    }

    // Builds a fresh synthesiser inside the timed work, so each run starts silent and includes the
    // setup. Velocity is scaled to 0 to 1 here, while FluidSynth takes the 0 to 127 value.
    const auto runOurs = [&] {
        sf2::Synthesiser synth(font);
        synth.setOutput(sf2::OutputMode::stereoInterleaved, kRate, 0.0f);
        synth.setVoiceLimit(kPolyphony);
        ourVoices = play(
            events, [&](const NoteEvent& e) { synth.noteOn(presetIndex[(size_t) e.channel], e.key, e.velocity / 127.0f); },
            [&](const NoteEvent& e) { synth.noteOff(presetIndex[(size_t) e.channel], e.key); },
            [&](float* out) { synth.render(out, kBlock); }, [&] { return synth.activeVoiceCount(); });
    };
    // Reuses a player made before the timing, so FluidSynth's font loading stays out of its
    // figures.
    const auto playWith = [&](fluidsynth_reference::Player& peer) {
        return play(
            events, [&](const NoteEvent& e) { library.noteOn(peer.synth, e.channel, e.key, e.velocity); },
            [&](const NoteEvent& e) { library.noteOff(peer.synth, e.channel, e.key); },
            [&](float* out) { peer.render(out, kBlock); }, [&] { return library.activeVoiceCount(peer.synth); });
    };
    const auto runReference = [&] { referenceVoices = playWith(player); };
    const auto runPlain = [&] { plainVoices = playWith(plainPlayer); };
    // Starts above any real time, so the first run always replaces it.
    double ours = 1e30, reference = 1e30, plainReference = 1e30;
    for (int run = 0; run < kRuns; ++run)
    {
        ours = std::min(ours, seconds(runOurs));
        reference = std::min(reference, seconds(runReference));
        if (plain)
            plainReference = std::min(plainReference, seconds(runPlain));
    }

    // The ratio is their time over ours: 0.30 s against 0.10 s prints 3.00x.
    std::printf("2,000-note sequence, %d voices, %.0f Hz, best of %d alternating runs: ours %.3f s, libfluidsynth %.3f s, "
                "ours %.2fx as fast (target 2x)\n",
                kPolyphony, kRate, kRuns, ours, reference, reference / ours);
    if (plain)
        std::printf("libfluidsynth on straight-line interpolation without its velocity-to-filter modulator, as ours "
                    "plays: %.3f s, ours %.2fx as fast\n",
                    plainReference, plainReference / ours);
    else
        std::printf("libfluidsynth could not be set to straight-line interpolation without its velocity-to-filter "
                    "modulator: no second figure\n");
    // These averages come from the last run, not the fastest. They show whether the synthesisers
    // carried a similar load; the third reads 0.0 when the plain runs were skipped.
    std::printf("average sounding voices: ours %.1f, libfluidsynth %.1f, libfluidsynth as ours plays %.1f\n", ourVoices,
                referenceVoices, plainVoices);
    return 0;
}
