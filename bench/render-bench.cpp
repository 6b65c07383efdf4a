// Renders the default song (its 8-bar loop and the full-length song) offline through the
// song render engine, single thread, 44.1 kHz, 512-sample blocks: once with every chain the
// song uses on (part chains, stem chains, master chain) and once with every effect bypassed
// (voices only). In the same run the song is written as a MIDI file and rendered through
// libfluidsynth with Debian's FluidR3 font (reverb and chorus off), and the voices-only speed
// is compared with FluidSynth's.
#include "engine/genre-stem-fx-defaults.h"
#include "engine/mix-fx.h"
#include "engine/song-render-engine.h"
#include "tests/instruments/fluidsynth-reference.h"
#include "tests/support/default-song.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace
{
constexpr const char* kFluidFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr int kRuns = 5; // alternating, best of each: other load on the machine only adds time
constexpr int kFluidPolyphony = 256;
constexpr int kDrumChannel = 9;
constexpr double kTargetWithChains = 40.0;
constexpr double kTargetAgainstFluid = 1.5;

// The General MIDI stand-ins of the tracks: channel and program; melodic parts take
// channels 2.. (skipping the drum channel) with a program each.
constexpr int kEight08Program = 38; // Synth Bass 1
constexpr int kBassProgram = 33;    // Electric Bass (finger)
constexpr std::array<int, 8> kMelodicPrograms { 0, 4, 48, 11, 24, 81, 89, 73 };
constexpr std::array<int, 8> kMelodicChannels { 2, 3, 4, 5, 6, 7, 8, 10 };

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long songSamples(const Arrangement& song)
{
    return (long) std::ceil(song.bars * 4.0 * 60.0 / song.bpm * kRate);
}

struct Chains
{
    LayerFxBank* partFx = nullptr;
    StemFxBank* stemFx = nullptr;
    MixFx* master = nullptr;
};

// One offline render of the whole song, timed from the first block to the last.
double renderSong(SongRenderEngine& engine, const Arrangement& song, const Chains& chains)
{
    engine.layerFx = chains.partFx;
    engine.stemFx = chains.stemFx;
    engine.reset();
    if (chains.master != nullptr)
    {
        chains.master->reset();
        chains.master->setTempo((float) song.bpm);
    }
    const bool none[8] {};
    const bool noParts[8][8] {};
    juce::AudioBuffer<float> out(2, kBlock);
    const long total = songSamples(song);
    const double beatsPerSample = song.bpm / 60.0 / kRate;
    return seconds([&] {
        for (long done = 0; done < total; done += kBlock)
        {
            const int n = (int) std::min<long>(kBlock, total - done);
            out.setSize(2, n, false, false, true);
            engine.renderBlock(out, song, none, none, noParts, done * beatsPerSample, song.bpm);
            if (chains.master != nullptr)
                chains.master->process(out);
        }
    });
}

int channelOf(int track, int part)
{
    if (track <= 3 || track == 7)
        return kDrumChannel;
    if (track == 4)
        return 0;
    if (track == 5)
        return 1;
    return kMelodicChannels[(size_t) std::clamp(part, 0, 7)];
}

juce::File writeSongAsMidi(const Arrangement& song)
{
    juce::MidiMessageSequence sequence;
    sequence.addEvent(juce::MidiMessage::tempoMetaEvent((int) std::lround(60000000.0 / song.bpm)), 0.0);
    sequence.addEvent(juce::MidiMessage::programChange(1, kEight08Program), 0.0);
    sequence.addEvent(juce::MidiMessage::programChange(2, kBassProgram), 0.0);
    for (size_t p = 0; p < kMelodicPrograms.size(); ++p)
        sequence.addEvent(juce::MidiMessage::programChange(kMelodicChannels[p] + 1, kMelodicPrograms[p]), 0.0);
    for (int t = 0; t < kTrackCount; ++t)
        for (const auto& note : song.tracks[(size_t) t].notes)
        {
            const int channel = channelOf(t, std::clamp(note.ch - 1, 0, 7)) + 1;
            const int pitch = t == 0 ? 36 : std::clamp(note.pitch, 0, 127);
            sequence.addEvent(juce::MidiMessage::noteOn(channel, pitch, (juce::uint8) std::clamp(note.vel, 1, 127)),
                              note.start);
            sequence.addEvent(juce::MidiMessage::noteOff(channel, pitch), note.start + note.dur);
        }
    sequence.sort();
    sequence.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote(song.ppq);
    file.addTrack(sequence);
    const auto path = juce::File::createTempFile(".mid");
    juce::FileOutputStream stream(path);
    if (!stream.openedOk() || !file.writeTo(stream))
        return {};
    return path;
}

// Plays the MIDI file through libfluidsynth for the song's length, splitting the render at
// every event so that notes start on their sample as in our engine.
double renderMidiWithFluid(const fluidsynth_reference::Library& library, const juce::File& midi, long total)
{
    juce::MidiFile file;
    juce::FileInputStream stream(midi);
    if (!stream.openedOk() || !file.readFrom(stream))
        return -1.0;
    file.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence events;
    for (int i = 0; i < file.getNumTracks(); ++i)
        events.addSequence(*file.getTrack(i), 0.0);
    events.sort();

    fluidsynth_reference::Player player(library, kFluidFont, kRate, kFluidPolyphony);
    if (!player.ready())
        return -1.0;
    std::vector<float> out(2 * kBlock);
    return seconds([&] {
        int next = 0;
        for (long done = 0; done < total;)
        {
            const long blockEnd = std::min<long>(done + kBlock, total);
            while (done < blockEnd)
            {
                long until = blockEnd;
                while (next < events.getNumEvents())
                {
                    const auto& message = events.getEventPointer(next)->message;
                    const long at = (long) std::lround(message.getTimeStamp() * kRate);
                    if (at > done)
                    {
                        until = std::min(until, at);
                        break;
                    }
                    if (message.isNoteOn())
                        library.noteOn(player.synth, message.getChannel() - 1, message.getNoteNumber(), message.getVelocity());
                    else if (message.isNoteOff())
                        library.noteOff(player.synth, message.getChannel() - 1, message.getNoteNumber());
                    else if (message.isProgramChange())
                        library.selectProgram(player.synth, message.getChannel() - 1, player.fontId, 0,
                                              message.getProgramChangeNumber());
                    ++next;
                }
                player.render(out.data(), (int) (until - done));
                done = until;
            }
        }
    });
}

struct SongTimes
{
    double withChains = 1e30;
    double voicesOnly = 1e30;
    double fluid = 1e30;
};

SongTimes timeSong(const char* label, const Arrangement& song, LayerFxBank& partFx,
                   const fluidsynth_reference::Library& library)
{
    chooseSongKit(song);
    auto stemFx = std::make_unique<StemFxBank>();
    genreStemFxDefaults(*stemFx, song.family, default_song::kEmotion, song);
    stemFx->prepare(kBlock, kRate);
    for (auto& bank : partFx.banks)
        bank.prepare(kBlock, kRate);
    auto master = std::make_unique<MixFx>();
    master->prepare(kBlock, kRate);
    auto engine = std::make_unique<SongRenderEngine>();
    engine->prepare(kBlock, kRate);

    const juce::File midi = writeSongAsMidi(song);
    const long total = songSamples(song);
    SongTimes times;
    for (int run = 0; run < kRuns; ++run)
    {
        times.withChains = std::min(times.withChains, renderSong(*engine, song, { &partFx, stemFx.get(), master.get() }));
        times.voicesOnly = std::min(times.voicesOnly, renderSong(*engine, song, {}));
        if (library.ready() && midi.existsAsFile())
            times.fluid = std::min(times.fluid, renderMidiWithFluid(library, midi, total));
    }
    midi.deleteFile();

    int partChains = 0, stemChains = 0;
    for (int p = 0; p < 8; ++p)
        for (int t = 0; t < 8; ++t)
            partChains += partFx.banks[(size_t) p].chains[(size_t) t].enabled ? 1 : 0;
    for (const auto& chain : stemFx->chains)
        stemChains += chain.enabled ? 1 : 0;

    const double audio = total / kRate;
    int notes = 0;
    for (const auto& track : song.tracks)
        notes += (int) track.notes.size();
    std::printf("%s: %d bars at %d BPM, %.1f s of audio, %d notes\n", label, song.bars, song.bpm, audio, notes);
    std::printf("  every chain on (%d part chains, %d stem chains, master): %.1fx real time (target %.0fx)\n",
                partChains, stemChains, audio / times.withChains, kTargetWithChains);
    std::printf("  every effect bypassed (voices only): %.1fx real time\n", audio / times.voicesOnly);
    if (times.fluid < 1e29)
        std::printf("  libfluidsynth, same song as MIDI (FluidR3, reverb and chorus off): %.1fx real time; "
                    "ours voices-only %.2fx FluidSynth's speed (target %.1fx)\n",
                    audio / times.fluid, times.fluid / times.voicesOnly, kTargetAgainstFluid);
    else
        std::printf("  libfluidsynth or %s missing: no comparison\n", kFluidFont);
    return times;
}

// "--voices-only N" renders only the full-length song with every effect bypassed, N times, so
// that a profiler sees nothing else.
int profileVoicesOnly(const Arrangement& song, int runs)
{
    chooseSongKit(song);
    auto engine = std::make_unique<SongRenderEngine>();
    engine->prepare(kBlock, kRate);
    double best = 1e30;
    for (int run = 0; run < runs; ++run)
        best = std::min(best, renderSong(*engine, song, {}));
    std::printf("voices only: %.1fx real time (best of %d)\n", songSamples(song) / kRate / best, runs);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    fluidsynth_reference::Library library;
    auto partFx = std::make_unique<LayerFxBank>();
    const Arrangement loop = default_song::composeLoop(*partFx);
    const Arrangement song = default_song::expandLoop(loop);
    if (argc == 3 && std::string(argv[1]) == "--voices-only")
        return profileVoicesOnly(song, std::max(1, std::atoi(argv[2])));
    timeSong("default song (loop)", loop, *partFx, library);
    timeSong("full-length song", song, *partFx, library);
    return 0;
}
