/*
 * Renders a produced song offline and checks two points of the signal path: each track's stem
 * ahead of the master chain, for loudness, and the master's output, for peak and finite values.
 * Measuring the stems separately keeps a silent track from hiding behind the others in the mix.
 * Each test owns the studio and the part effects, hands both to produce, and passes the same ones
 * on to the render.
 */
#include "composer/genre-stem-fx-defaults.h"
#include "composer/studio-context.h"
#include "fx/mix-fx.h"
#include "engine/song-render-engine.h"
#include "sounds/kit-sample-choice.h"
#include "support/default-song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

// squares and counted gather both channels of each track, so their quotient is the mean square;
// peak and finite describe the master's output.
struct SongRender
{
    std::array<double, 8> squares {};
    std::array<long, 8> counted {};
    double peak = 0.0;
    bool finite = true;
};

double decibels(double level)
{
    return 20.0 * std::log10(level + 1e-30);
}

// Renders the whole song offline in 512-sample blocks, the way the exports do, then through
// the master chain at its default settings.
SongRender renderThroughMaster(const Arrangement& song, LayerFxBank& partFx, StemFxBank& stemFx, DrumKitLibrary& kits)
{
    auto engine = std::make_unique<SongRenderEngine>();
    // The engine gets plain pointers to the kits and effect banks, which the caller owns and must
    // keep alive until the render ends.
    engine->drumKits = &kits;
    engine->prepare(kBlock, kRate);
    for (auto& bank : partFx.banks)
        bank.prepare(kBlock, kRate);
    stemFx.prepare(kBlock, kRate);
    engine->layerFx = &partFx;
    engine->stemFx = &stemFx;
    engine->reset();
    auto master = std::make_unique<MixFx>();
    master->prepare(kBlock, kRate);
    master->setTempo(song.tempo());

    const bool none[8] {};
    const bool noParts[8][8] {};
    SongRender result;
    juce::AudioBuffer<float> out(2, kBlock);
    const double beatsPerSample = song.tempo().beatsPerSample(kRate);
    // At 120 BPM, for example, 16 bars are 64 beats or 32 seconds, which makes 1411200 samples;
    // rounding up keeps a last part of a sample.
    const long total = (long) std::ceil(song.bars * 4.0 / beatsPerSample);
    for (long done = 0; done < total; done += kBlock)
    {
        const int n = (int) std::min<long>(kBlock, total - done);
        out.setSize(2, n, false, false, true);
        // The start beat is worked out from the sample count each time, so rounding errors do not
        // add up over the song.
        engine->renderBlock(out, song, none, none, noParts, done * beatsPerSample, song.tempo());
        for (int t = 0; t < 8; ++t)
        {
            double squares = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    squares += std::pow((double) engine->stems[(size_t) t].getSample(c, i), 2.0);
            result.squares[(size_t) t] += squares;
            result.counted[(size_t) t] += 2 * n;
        }
        master->process(out);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float x = out.getSample(c, i);
                // A NaN compares false and would leave the peak as it was, so it needs this flag,
                // which stays false once cleared.
                result.finite = result.finite && std::isfinite(x);
                result.peak = std::max(result.peak, (double) std::abs(x));
            }
    }
    return result;
}

void expectEveryTrackHeardWithinTheCeiling(const Arrangement& song, LayerFxBank& partFx, StudioContext& studio)
{
    chooseSongKit(song, studio.drumKits);
    auto stemFx = std::make_unique<StemFxBank>();
    genreStemFxDefaults(*stemFx, song.family, default_song::kEmotion, song);

    const SongRender result = renderThroughMaster(song, partFx, *stemFx, studio.drumKits);
    EXPECT_TRUE(result.finite);
    int tracksWithNotes = 0;
    for (int t = 0; t < 8; ++t)
    {
        if (song.tracks[(size_t) t].notes.empty())
            continue;
        ++tracksWithNotes;
        ASSERT_GT(result.counted[(size_t) t], 0) << trackLabel(t) << " never sounds";
        const double rms = std::sqrt(result.squares[(size_t) t] / (double) result.counted[(size_t) t]);
        EXPECT_GT(decibels(rms), -60.0) << trackLabel(t);
    }
    // Tracks without notes were skipped above, so this keeps an almost empty song from passing.
    EXPECT_GE(tracksWithNotes, 4);
    // Decibels to linear level: a ceiling of -1 dB, for example, would be about 0.891.
    const double ceiling = std::pow(10.0, LimiterSettings {}.ceilingDb / 20.0);
    EXPECT_LE(result.peak, ceiling + 1e-4);
    EXPECT_GT(result.peak, 0.1);
}
} // namespace

TEST(DefaultSongRender, TheComposedLoopIsHeardOnEveryTrackWithinTheMasterCeiling)
{
    StudioContext studio;
    auto partFx = std::make_unique<LayerFxBank>();
    const Arrangement loop = default_song::produce(studio, *partFx).loop;
    expectEveryTrackHeardWithinTheCeiling(loop, *partFx, studio);
}

TEST(DefaultSongRender, TheFullSongIsHeardOnEveryTrackWithinTheMasterCeiling)
{
    StudioContext studio;
    auto partFx = std::make_unique<LayerFxBank>();
    const Arrangement song = default_song::produce(studio, *partFx).song;
    ASSERT_TRUE(song.fullSong);
    expectEveryTrackHeardWithinTheCeiling(song, *partFx, studio);
}
