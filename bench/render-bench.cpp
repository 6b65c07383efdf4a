// Renders the default song of every genre of the genre table, composed with two seeds and laid
// out as the full-length song, offline through the song render engine (single thread, 44.1 kHz,
// 512-sample blocks): once with every chain the song uses on (part chains, stem chains, master
// chain) and once with every effect bypassed (voices only). In the same run each song is written
// as a MIDI file and rendered through libfluidsynth with Debian's FluidR3 font (reverb and chorus
// off, the font's standard drum kit on channel 10), and the voices-only speed is compared with
// FluidSynth's. Each time is the best of alternating runs (other load on the machine only adds
// time); the summary gives the least, median and largest figure over the songs.
//
//   render-bench [--runs N] [--genres id,id,...] [--seeds s,s,...] [--write-mixes DIR]
//   render-bench --voices-only N [genre [seed]]   renders one song voices-only N times, for a profiler
//   render-bench --every-chain N [genre [seed]]   renders one song with every chain on N times, for a profiler
//
// With --write-mixes each song is rendered once more with every chain on, untimed and from
// fresh chains, and its mix written to DIR as "<genre>-<seed>.f32" (interleaved stereo 32-bit
// floats), so that two builds' mixes can be compared sample by sample.
#include "composer/genre-stem-fx-defaults.h"
#include "composer/song-production.h"
#include "composer/studio-context.h"
#include "fx/mix-fx.h"
#include "engine/song-render-engine.h"
#include "genres/genre-vocabulary.h"
#include "fluidsynth-reference.h"
#include "temporary-home.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* kFluidFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr int kDefaultRuns = 3;
constexpr std::array<int, 2> kDefaultSeeds { 1, 2 };
// The emotion of the studio's default song; the genre and seed vary.
constexpr const char* kDefaultEmotion = "dark, confident";
constexpr int kFluidPolyphony = 256;
constexpr double kTargetWithChains = 40.0;
constexpr double kTargetAgainstFluid = 1.5;
// Every chain on against FluidSynth playing the same notes: the median song and the slowest.
constexpr double kTargetMedianChainsAgainstFluid = 0.6;
constexpr double kTargetSlowestChainsAgainstFluid = 0.25;
// R&B's electric piano is the costliest voice: its voices-only render against FluidSynth's.
constexpr double kTargetRnbVoicesAgainstFluid = 0.5;

// The General MIDI stand-ins of the tracks: channel and program; melodic parts take
// channels 2.. (skipping the drum channel) with a program each. The drums play the font's
// standard kit (bank 128, program 0) on the General MIDI drum channel.
constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;
constexpr int kDrumKit = 0;
constexpr int kEight08Program = 38; // Synth Bass 1
constexpr int kBassProgram = 33;    // Electric Bass (finger)
constexpr std::array<int, 8> kMelodicPrograms { 0, 4, 48, 11, 24, 81, 89, 73 };
constexpr std::array<int, 8> kMelodicChannels { 2, 3, 4, 5, 6, 7, 8, 10 };
// General MIDI drum keys by drum track (kick, snare, hats, percussion; the effects track uses
// the percussion key) for notes whose pitch lies outside the kit's keys.
constexpr std::array<int, 4> kDrumKeys { 36, 38, 42, 39 };
constexpr int kLowestDrumKey = 35;
constexpr double kDrumCheckSeconds = 10.0;
constexpr int kHighestDrumKey = 81;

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

// One offline render of the whole song, timed from the first block to the last; each block of
// the mix goes to sink when one is given.
double renderSong(SongRenderEngine& engine, const Arrangement& song, const Chains& chains,
                  const std::function<void(const juce::AudioBuffer<float>&)>& sink = {})
{
    engine.layerFx = chains.partFx;
    engine.stemFx = chains.stemFx;
    engine.reset();
    if (chains.master != nullptr)
    {
        chains.master->reset();
        chains.master->setTempo(song.tempo());
    }
    const bool none[8] {};
    const bool noParts[8][8] {};
    juce::AudioBuffer<float> out(2, kBlock);
    const long total = songSamples(song);
    const double beatsPerSample = song.tempo().beatsPerSample(kRate);
    return seconds([&] {
        for (long done = 0; done < total; done += kBlock)
        {
            const int n = (int) std::min<long>(kBlock, total - done);
            out.setSize(2, n, false, false, true);
            engine.renderBlock(out, song, none, none, noParts, done * beatsPerSample, song.tempo());
            if (chains.master != nullptr)
                chains.master->process(out);
            if (sink)
                sink(out);
        }
    });
}

// Renders the song with every chain on from chains cleared of what earlier renders left, and
// writes the mix as interleaved stereo 32-bit floats.
bool writeMix(SongRenderEngine& engine, const Arrangement& song, const Chains& chains, const std::string& path)
{
    for (auto& chain : chains.stemFx->chains)
        chain.reset();
    std::vector<float> interleaved;
    interleaved.reserve((size_t) songSamples(song) * 2);
    renderSong(engine, song, chains, [&](const juce::AudioBuffer<float>& block) {
        for (int i = 0; i < block.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                interleaved.push_back(block.getSample(c, i));
    });
    juce::FileOutputStream stream { juce::File(juce::String(path)) };
    if (!stream.openedOk() || !stream.setPosition(0) || !stream.truncate().wasOk())
        return false;
    return stream.write(interleaved.data(), interleaved.size() * sizeof(float));
}

bool isDrumTrack(int track)
{
    return track <= 3 || track == 7;
}

int channelOf(int track, int part)
{
    if (isDrumTrack(track))
        return kDrumChannel;
    if (track == 4)
        return 0;
    if (track == 5)
        return 1;
    return kMelodicChannels[(size_t) std::clamp(part, 0, 7)];
}

int keyOf(int track, int pitch)
{
    if (!isDrumTrack(track))
        return std::clamp(pitch, 0, 127);
    const int trackKey = kDrumKeys[(size_t) std::min(track, 3)];
    if (track == 0)
        return trackKey;
    return pitch >= kLowestDrumKey && pitch <= kHighestDrumKey ? pitch : trackKey;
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
            const int key = keyOf(t, note.pitch);
            sequence.addEvent(juce::MidiMessage::noteOn(channel, key, (juce::uint8) std::clamp(note.vel, 1, 127)),
                              note.start);
            sequence.addEvent(juce::MidiMessage::noteOff(channel, key), note.start + note.dur);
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

// Plays the MIDI file through libfluidsynth for samples of audio, splitting the render at every
// event so that notes start on their sample as in our engine. With drumsOnly the other channels'
// notes are left out and the loudest sample goes to drumPeak. Returns the seconds it took, or a
// negative value when FluidSynth could not play.
double renderMidiWithFluid(const fluidsynth_reference::Library& library, const juce::File& midi, long samples,
                           bool drumsOnly = false, float* drumPeak = nullptr)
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
    if (!player.ready() || library.selectProgram(player.synth, kDrumChannel, player.fontId, kDrumBank, kDrumKit) != FLUID_OK)
        return -1.0;
    std::vector<float> out(2 * kBlock);
    float peak = 0.0f;
    const double taken = seconds([&] {
        int next = 0;
        for (long done = 0; done < samples;)
        {
            const long blockEnd = std::min<long>(done + kBlock, samples);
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
                    const int channel = message.getChannel() - 1;
                    const bool played = !drumsOnly || channel == kDrumChannel;
                    if (message.isNoteOn() && played)
                        library.noteOn(player.synth, channel, message.getNoteNumber(), message.getVelocity());
                    else if (message.isNoteOff() && played)
                        library.noteOff(player.synth, channel, message.getNoteNumber());
                    else if (message.isProgramChange())
                        library.selectProgram(player.synth, channel, player.fontId, 0, message.getProgramChangeNumber());
                    ++next;
                }
                player.render(out.data(), (int) (until - done));
                if (drumsOnly)
                    for (int i = 0; i < 2 * (int) (until - done); ++i)
                        peak = std::max(peak, std::abs(out[(size_t) i]));
                done = until;
            }
        }
    });
    if (drumPeak != nullptr)
        *drumPeak = peak;
    return taken;
}

struct SongFigures
{
    std::string label;
    double withChains = 0.0; // real-time factors
    double voicesOnly = 0.0;
    double fluid = 0.0;      // 0 when FluidSynth did not play
    double againstFluid = 0.0;
    double chainsAgainstFluid = 0.0;
};

SongFigures timeSong(const std::string& label, const Arrangement& song, LayerFxBank& partFx, DrumKitLibrary& kits,
                     const fluidsynth_reference::Library& library, int runs, const std::string& mixPath)
{
    auto stemFx = std::make_unique<StemFxBank>();
    {
        const benchhome::QuietStdout quiet;
        genreStemFxDefaults(*stemFx, song.family, kDefaultEmotion, song);
    }
    stemFx->prepare(kBlock, kRate);
    for (auto& bank : partFx.banks)
        bank.prepare(kBlock, kRate);
    auto master = std::make_unique<MixFx>();
    master->prepare(kBlock, kRate);
    auto engine = std::make_unique<SongRenderEngine>();
    engine->drumKits = &kits;
    engine->prepare(kBlock, kRate);

    const juce::File midi = writeSongAsMidi(song);
    const long total = songSamples(song);
    const bool withFluid = library.ready() && midi.existsAsFile();
    // Untimed: the drum tracks alone, to show that FluidSynth plays them.
    float drumPeak = 0.0f;
    if (withFluid)
        renderMidiWithFluid(library, midi, std::min(total, (long) (kDrumCheckSeconds * kRate)), true, &drumPeak);
    double withChains = 1e30, voicesOnly = 1e30, fluid = 1e30;
    for (int run = 0; run < runs; ++run)
    {
        withChains = std::min(withChains, renderSong(*engine, song, { &partFx, stemFx.get(), master.get() }));
        voicesOnly = std::min(voicesOnly, renderSong(*engine, song, {}));
        if (withFluid)
        {
            const double taken = renderMidiWithFluid(library, midi, total);
            if (taken > 0.0)
                fluid = std::min(fluid, taken);
        }
    }
    midi.deleteFile();
    if (!mixPath.empty() && !writeMix(*engine, song, { &partFx, stemFx.get(), master.get() }, mixPath))
        std::fprintf(stderr, "could not write %s\n", mixPath.c_str());

    const double audio = total / kRate;
    SongFigures figures { label, audio / withChains, audio / voicesOnly };
    std::printf("%-16s %3d bars %3d BPM %6.1f s  every chain %6.1fx  voices only %6.1fx", label.c_str(), song.bars,
                song.bpm, audio, figures.withChains, figures.voicesOnly);
    if (fluid < 1e29)
    {
        figures.fluid = audio / fluid;
        figures.againstFluid = fluid / voicesOnly;
        figures.chainsAgainstFluid = fluid / withChains;
        std::printf("  FluidSynth %6.1fx  ours/FluidSynth %5.2fx, every chain on %5.2fx  (its drums alone: peak %.1f dBFS)",
                    figures.fluid, figures.againstFluid, figures.chainsAgainstFluid, 20.0 * std::log10(drumPeak + 1e-12f));
    }
    std::printf("\n");
    std::fflush(stdout);
    return figures;
}

void summarise(const char* name, const std::vector<SongFigures>& songs, double SongFigures::*figure, double target,
               const char* unit)
{
    std::vector<const SongFigures*> measured;
    for (const auto& song : songs)
        if (song.*figure > 0.0)
            measured.push_back(&song);
    if (measured.empty())
        return;
    std::sort(measured.begin(), measured.end(), [figure](auto* a, auto* b) { return a->*figure < b->*figure; });
    const SongFigures& least = *measured.front();
    const SongFigures& most = *measured.back();
    const size_t middle = measured.size() / 2;
    const double median = measured.size() % 2 == 1 ? measured[middle]->*figure
                                                   : 0.5 * (measured[middle - 1]->*figure + measured[middle]->*figure);
    int met = 0;
    std::string missed;
    for (const SongFigures* song : measured)
    {
        if (song->*figure >= target)
            ++met;
        else
            missed += " " + song->label;
    }
    std::printf("%s: min %.2f%s (%s), median %.2f%s, max %.2f%s (%s)", name, least.*figure, unit, least.label.c_str(),
                median, unit, most.*figure, unit, most.label.c_str());
    if (target > 0.0)
        std::printf("; target %.1f%s met by %d of %zu songs%s%s", target, unit, met, measured.size(),
                    missed.empty() ? "" : "; missed by", missed.c_str());
    std::printf("\n");
}

// The goals of every chain on against FluidSynth, and of R&B's voices against it.
void printFluidGoals(const std::vector<SongFigures>& songs)
{
    std::vector<double> ratios;
    std::vector<double> rnbVoices;
    for (const auto& song : songs)
        if (song.chainsAgainstFluid > 0.0)
        {
            ratios.push_back(song.chainsAgainstFluid);
            if (song.label.rfind("rnb ", 0) == 0)
                rnbVoices.push_back(song.againstFluid);
        }
    if (ratios.empty())
        return;
    std::sort(ratios.begin(), ratios.end());
    const size_t middle = ratios.size() / 2;
    const double median = ratios.size() % 2 == 1 ? ratios[middle] : 0.5 * (ratios[middle - 1] + ratios[middle]);
    std::printf("every chain on / FluidSynth over %zu songs: median %.2fx (goal at least %.2fx: %s), slowest %.2fx "
                "(goal at least %.2fx: %s)\n",
                ratios.size(), median, kTargetMedianChainsAgainstFluid,
                median >= kTargetMedianChainsAgainstFluid ? "met" : "MISSED", ratios.front(),
                kTargetSlowestChainsAgainstFluid, ratios.front() >= kTargetSlowestChainsAgainstFluid ? "met" : "MISSED");
    for (const double ratio : rnbVoices)
        std::printf("R&B voices only / FluidSynth: %.2fx (goal at least %.2fx: %s)\n", ratio, kTargetRnbVoicesAgainstFluid,
                    ratio >= kTargetRnbVoicesAgainstFluid ? "met" : "MISSED");
}

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

struct Options
{
    int runs = kDefaultRuns;
    std::vector<std::string> genres;
    std::vector<int> seeds { kDefaultSeeds.begin(), kDefaultSeeds.end() };
    int profileRuns = 0; // > 0: the profiler mode
    bool profileChains = false;
    std::string mixFolder;
};

bool readOptions(int argc, char** argv, Options& options)
{
    for (const GenreEntry& genre : GenreTable)
        options.genres.push_back(genre.id);
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--runs" && hasValue)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (option == "--genres" && hasValue)
            options.genres = splitList(argv[++i]);
        else if (option == "--seeds" && hasValue)
        {
            options.seeds.clear();
            for (const auto& seed : splitList(argv[++i]))
                options.seeds.push_back(std::atoi(seed.c_str()));
        }
        else if (option == "--write-mixes" && hasValue)
            options.mixFolder = argv[++i];
        else if ((option == "--voices-only" || option == "--every-chain") && hasValue)
        {
            options.profileChains = option == "--every-chain";
            options.profileRuns = std::max(1, std::atoi(argv[++i]));
            if (i + 1 < argc)
                options.genres = { argv[++i] };
            if (i + 1 < argc)
                options.seeds = { std::atoi(argv[++i]) };
        }
        else
        {
            std::fprintf(stderr, "usage: render-bench [--runs N] [--genres id,id,...] [--seeds s,s,...] [--write-mixes DIR]\n"
                                 "       render-bench --voices-only N [genre [seed]]\n"
                                 "       render-bench --every-chain N [genre [seed]]\n");
            return false;
        }
    }
    return !options.genres.empty() && !options.seeds.empty();
}

// Renders one song runs times, voices only or with every chain on, so that a profiler sees
// nothing else.
int profileSong(const Arrangement& song, LayerFxBank& partFx, DrumKitLibrary& kits, int runs, bool everyChain)
{
    auto engine = std::make_unique<SongRenderEngine>();
    engine->drumKits = &kits;
    engine->prepare(kBlock, kRate);
    auto stemFx = std::make_unique<StemFxBank>();
    auto master = std::make_unique<MixFx>();
    Chains chains;
    if (everyChain)
    {
        {
            const benchhome::QuietStdout quiet;
            genreStemFxDefaults(*stemFx, song.family, kDefaultEmotion, song);
        }
        stemFx->prepare(kBlock, kRate);
        for (auto& bank : partFx.banks)
            bank.prepare(kBlock, kRate);
        master->prepare(kBlock, kRate);
        chains = { &partFx, stemFx.get(), master.get() };
    }
    double best = 1e30;
    for (int run = 0; run < runs; ++run)
        best = std::min(best, renderSong(*engine, song, chains));
    std::printf("%s: %.1fx real time (best of %d)\n", everyChain ? "every chain on" : "voices only",
                songSamples(song) / kRate / best, runs);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!readOptions(argc, argv, options))
        return 2;
    const benchhome::TemporaryHome home;
    fluidsynth_reference::Library library;
    // One studio makes every song in turn, as a user picking genres would.
    StudioContext studio;
    const auto requestFor = [](const std::string& genre, int seed) {
        SongRequest request;
        request.genre = genre;
        request.emotion = kDefaultEmotion;
        request.seed = seed;
        return request;
    };

    if (options.profileRuns > 0)
    {
        auto partFx = std::make_unique<LayerFxBank>();
        const Arrangement song =
            producePlayableSong(requestFor(options.genres.front(), options.seeds.front()), studio, *partFx).song;
        return profileSong(song, *partFx, studio.drumKits, options.profileRuns, options.profileChains);
    }

    std::printf("Full-length default songs, best of %d alternating runs each%s\n", options.runs,
                library.ready() && juce::File(kFluidFont).existsAsFile() ? "" : " (libfluidsynth or its font missing: no comparison)");
    std::vector<SongFigures> songs;
    for (const std::string& genre : options.genres)
        for (int seed : options.seeds)
        {
            auto partFx = std::make_unique<LayerFxBank>();
            Arrangement song;
            {
                const benchhome::QuietStdout quiet;
                song = producePlayableSong(requestFor(genre, seed), studio, *partFx).song;
            }
            const std::string mixPath =
                options.mixFolder.empty() ? std::string() : options.mixFolder + "/" + genre + "-" + std::to_string(seed) + ".f32";
            songs.push_back(timeSong(genre + " seed " + std::to_string(seed), song, *partFx, studio.drumKits, library,
                                     options.runs, mixPath));
        }
    std::printf("\n");
    summarise("every chain on (real time)", songs, &SongFigures::withChains, kTargetWithChains, "x");
    summarise("voices only (real time)", songs, &SongFigures::voicesOnly, 0.0, "x");
    summarise("ours voices-only / FluidSynth", songs, &SongFigures::againstFluid, kTargetAgainstFluid, "x");
    printFluidGoals(songs);
    return 0;
}
