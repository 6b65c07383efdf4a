#include "composer/genre-stem-fx-defaults.h"
#include "composer/studio-context.h"
#include "genres/genre-vocabulary.h"
#include "project/part-mix-tree.h"
#include "project/stem-exporter.h"

#include "support/default-song.h"
#include "support/export-test-files.h"
#include "support/integrated-loudness.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Every genre's default song, its KICK and HATS lanes dragged out as WAV files the way the
// window's WAV buttons write them, measured as a producer's loudness meter reads them.
namespace
{
constexpr double kRate = 44100.0;
constexpr int kKickLane = 0;
constexpr int kHatsLane = 2;
// The lanes after the drums (PERC to FX SAMPLES) never reach the KICK or HATS lane's file, so
// their notes are left out of the render: the measured files stay the same, at a fraction of
// the render.
constexpr int kFirstLaneAfterTheDrums = 3;
// Hats sit under the kick in every genre, but within this much they are heard as a part of
// the beat; further down they vanish once the other lanes play.
constexpr double kHatsUnderKickLimitDb = 20.0;
// A 24-bit file holds full scale as its largest value; a lane at it has clipped.
constexpr double kFullScale = 0.9999;
// The song's first 32 bars hold its intro, a verse and a hook, every drum figure of the song
// at the levels the rest repeats, in a third of the render of the whole song under the
// sanitizers.
constexpr int kMeasuredBars = 32;

struct Lane
{
    double lufs = loudness::kSilence;
    double peak = 0.0;
};

Lane dragOut(StemExporter& exporter, const Arrangement& song, int lane)
{
    juce::File out;
    Lane result;
    if (!renderStemOffline(out, exporter, song, lane, -1, kRate))
        return result;
    const auto wav = exportfiles::readWav(out);
    out.deleteFile();
    if (!wav)
        return result;
    result.lufs = loudness::integratedLufs(wav->audio, wav->sampleRate);
    result.peak = wav->audio.getMagnitude(0, wav->audio.getNumSamples());
    return result;
}
} // namespace

class GenreLaneLoudness : public testing::TestWithParam<const char*>
{
};

TEST_P(GenreLaneLoudness, hatsLaneSitsWithinTwentyDecibelsOfTheKickLaneAndNeitherClips)
{
    const char* genre = GetParam();
    StudioContext studio;
    auto partFx = std::make_unique<LayerFxBank>();
    Arrangement song = default_song::produce(studio, *partFx, genre).song;
    song.bars = std::min(song.bars, kMeasuredBars);
    for (int lane = kFirstLaneAfterTheDrums; lane < kTrackCount; ++lane)
        song.tracks[(size_t) lane].notes.clear();

    StemExporter exporter(sandbox::freshFolder(juce::String("lanes-") + genre));
    exporter.engine.drumKits = &studio.drumKits;
    writePartMixFx(exporter.partMixFx, *partFx);
    exporter.stemFx = genreStemFxChannels(genre, default_song::kEmotion, song);
    exporter.useMixFx = true;

    const Lane kick = dragOut(exporter, song, kKickLane);
    const Lane hats = dragOut(exporter, song, kHatsLane);
    std::printf("lanes %-10s kick %6.1f LUFS  hats %6.1f LUFS  under %5.1f dB  peaks %5.1f %5.1f dBFS\n", genre, kick.lufs,
                hats.lufs, kick.lufs - hats.lufs, juce::Decibels::gainToDecibels(kick.peak),
                juce::Decibels::gainToDecibels(hats.peak));

    EXPECT_GT(kick.lufs, -40.0);
    EXPECT_LE(kick.lufs - hats.lufs, kHatsUnderKickLimitDb) << "kick " << kick.lufs << " LUFS, hats " << hats.lufs;
    EXPECT_LT(kick.peak, kFullScale);
    EXPECT_LT(hats.peak, kFullScale);
}

namespace
{
std::vector<const char*> genreIds()
{
    std::vector<const char*> ids;
    for (const auto& genre : GenreTable)
        ids.push_back(genre.id);
    return ids;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(EveryGenre, GenreLaneLoudness, testing::ValuesIn(genreIds()),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(IntegratedLoudness, aStereoKilohertzToneAtMinus23DbfsReadsMinus23LufsAndSilenceIsGatedOut)
{
    const int seconds = 10;
    juce::AudioBuffer<float> tone(2, (int) kRate * 2 * seconds);
    tone.clear();
    const double amplitude = juce::Decibels::decibelsToGain(-23.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < (int) kRate * seconds; ++i)
            tone.setSample(c, i, (float) (amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / kRate)));
    // The second half is silent: the gates leave it out, as a meter does.
    EXPECT_NEAR(loudness::integratedLufs(tone, kRate), -23.0, 0.1);
    tone.clear();
    EXPECT_EQ(loudness::integratedLufs(tone, kRate), loudness::kSilence);
}
