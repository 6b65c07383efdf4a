#include "composer/genre-stem-fx-defaults.h"
#include "composer/studio-context.h"
#include "engine/song-render-engine.h"
#include "genres/genre-vocabulary.h"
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
// Two bars hold every hat figure of the loop (the drum patterns are one or two bars long)
// and keep 22 renders affordable under the sanitizers.
constexpr int kRenderedBars = 2;
constexpr int kHatsTrack = 2;

struct StemLevels
{
    double squares = 0.0;
    double peak = 0.0;
    // Sums weighted by a Hann window over the render: their share of the weights is the
    // stem's offset, untouched by low notes that the window's edges cut off mid-cycle.
    std::array<double, 2> weightedSums {};
    double weights = 0.0;
};

double decibels(double level)
{
    return 20.0 * std::log10(level + 1e-30);
}

double hannWeight(long index, long length)
{
    return 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * (double) index / (double) (length - 1));
}

struct GenreRender
{
    std::array<StemLevels, kTrackCount> stems;
};

// The loop as the studio plays it after composing: its kit, its stem and part chains, the
// hats fader at its start value, rendered in 512-sample blocks from the first beat.
GenreRender renderOpening(const Arrangement& song, LayerFxBank& partFx, DrumKitLibrary& kits)
{
    chooseSongKit(song, kits);
    auto stemFx = std::make_unique<StemFxBank>();
    genreStemFxDefaults(*stemFx, song.family, default_song::kEmotion, song);
    auto engine = std::make_unique<SongRenderEngine>();
    engine->drumKits = &kits;
    engine->prepare(kBlock, kRate);
    for (auto& bank : partFx.banks)
        bank.prepare(kBlock, kRate);
    stemFx->prepare(kBlock, kRate);
    engine->layerFx = &partFx;
    engine->stemFx = stemFx.get();
    engine->reset();

    const bool none[kTrackCount] {};
    const bool noParts[kTrackCount][8] {};
    GenreRender result;
    juce::AudioBuffer<float> out(2, kBlock);
    const double beatsPerSample = song.tempo().beatsPerSample(kRate);
    const long total = (long) std::ceil(kRenderedBars * 4.0 / beatsPerSample);
    for (long done = 0; done < total; done += kBlock)
    {
        const int n = (int) std::min<long>(kBlock, total - done);
        out.setSize(2, n, false, false, true);
        engine->renderBlock(out, song, none, none, noParts, done * beatsPerSample, song.tempo());
        for (int t = 0; t < kTrackCount; ++t)
        {
            auto& levels = result.stems[(size_t) t];
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const double x = engine->stems[(size_t) t].getSample(c, i);
                    levels.squares += x * x;
                    levels.peak = std::max(levels.peak, std::abs(x));
                    levels.weightedSums[(size_t) c] += hannWeight(done + i, total) * x;
                }
            for (int i = 0; i < n; ++i)
                levels.weights += hannWeight(done + i, total);
        }
    }
    return result;
}

bool hasNotesInTheOpening(const Arrangement& song, int track)
{
    const int end = kRenderedBars * 4 * song.ppq;
    const auto& notes = song.tracks[(size_t) track].notes;
    return std::any_of(notes.begin(), notes.end(), [end](const NoteEvent& note) { return note.start < end; });
}
} // namespace

TEST(GenreDefaultSongsRender, EveryGenresHatsReachTheMixWhereverTheyHaveNotesAndNoStemCarriesAnOffset)
{
    // One studio picks every genre in turn, as a user would.
    StudioContext studio;
    int genresWithHats = 0;
    for (const auto& genre : GenreTable)
    {
        SCOPED_TRACE(genre.id);
        auto partFx = std::make_unique<LayerFxBank>();
        const Arrangement loop = default_song::produce(studio, *partFx, genre.id).loop;
        const GenreRender render = renderOpening(loop, *partFx, studio.drumKits);
        for (int t = 0; t < kTrackCount; ++t)
        {
            const auto& stem = render.stems[(size_t) t];
            EXPECT_TRUE(std::isfinite(stem.squares));
            for (double sum : stem.weightedSums)
                EXPECT_LE(decibels(std::abs(sum) / stem.weights), -60.0) << "stem " << t;
        }
        if (!hasNotesInTheOpening(loop, kHatsTrack))
            continue;
        ++genresWithHats;
        // Below -50 dBFS a hat is lost under a kick that peaks a few dB under full scale.
        EXPECT_GT(decibels(render.stems[(size_t) kHatsTrack].peak), -50.0) << "kit " << loop.kitId;
    }
    EXPECT_EQ(genresWithHats, kGenreCount);
}
