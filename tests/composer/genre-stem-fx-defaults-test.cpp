/*
 * Pins the mix defaults that a genre, a mood text and a song produce for the stem channels. Seven
 * knob values per channel are compared through a shared helper, while the trap tests also read the
 * detailed EQ, delay and reverb settings. The song matters through its family and its number of
 * notes, so the helpers build songs that vary just those two.
 */
#include "composer/genre-stem-fx-defaults.h"

#include <gtest/gtest.h>

namespace
{
// The order is low, mid and high EQ, then compressor, delay, reverb and limiter; the expected
// arrays below must list their numbers the same way.
std::array<float, 7> knobsOf(const StemFxParams& p)
{
    return { p.eqLow, p.eqMid, p.eqHigh, p.comp, p.delay, p.reverb, p.limit };
}

void expectKnobs(const StemFxParams& p, const std::array<float, 7>& expected, const char* label)
{
    auto actual = knobsOf(p);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << label << " knob " << i;
}

// Deals the notes out over the tracks in turn, so a large count is spread across the song. Default
// notes are enough because these tests vary how many there are, not what they play.
Arrangement songWithNotes(int count, const char* family)
{
    Arrangement song;
    song.family = family;
    for (int i = 0; i < count; ++i)
        song.tracks[static_cast<size_t>(i % kTrackCount)].notes.push_back({});
    return song;
}
} // namespace

TEST(GenreStemFxDefaults, DarkTrapSetsKickAndMelodyKnobs)
{
    Arrangement empty;
    StemFxChannels channels = genreStemFxChannels("trap", "dark", empty);
    expectKnobs(channels[0], { .62f, .48f, .42f, .48f, 0.0f, .02f, .18f }, "KICK");
    expectKnobs(channels[6], { .44f, .5f, .46f, .18f, .18f, .32f, .08f }, "MELODY");
    // This channel stays neutral: EQ knobs in the middle at 0.5 and the effects at zero.
    expectKnobs(channels[7], { .5f, .5f, .5f, 0.0f, 0.0f, 0.0f, 0.0f }, "FX SAMPLES");
    for (const auto& channel : channels)
        EXPECT_TRUE(channel.enabled);
}

TEST(GenreStemFxDefaults, MoodWordsAreFoundInAnyCaseAndTogether)
{
    Arrangement song = songWithNotes(0, "hiphop");
    // Both mood words sit in one text in mixed case, and neither may switch the other off.
    StemFxChannels both = genreStemFxChannels("pop", "DARK but Bright", song);
    EXPECT_FLOAT_EQ(both[1].eqHigh, .6f);
    EXPECT_FLOAT_EQ(both[2].eqHigh, .52f);
}

TEST(GenreStemFxDefaults, DenseSongsLimitHarder)
{
    Arrangement song = songWithNotes(320, "hiphop");
    StemFxChannels channels = genreStemFxChannels("pop", "", song);
    EXPECT_NEAR(channels[0].limit, .26f, 1e-6f);
    EXPECT_NEAR(channels[4].limit, .3f, 1e-6f);
    EXPECT_NEAR(channels[1].comp, .42f, 1e-6f);
}

TEST(GenreStemFxDefaults, TrapSongsGetDryDrumsAndASyncedMelodyDelay)
{
    Arrangement song = songWithNotes(10, "trap");
    StemFxChannels channels = genreStemFxChannels("trap", "dark", song);
    // For a song of the trap family the wet amounts are fixed values, no longer derived from the
    // reverb knob.
    EXPECT_EQ(channels[0].reverbWet, 0.0f);
    EXPECT_EQ(channels[1].reverbWet, 0.035f);
    EXPECT_EQ(channels[4].eq.bands[0].type, eqtype::highPass);
    EXPECT_EQ(channels[4].eq.bands[0].freq, 27.0f);
    EXPECT_EQ(channels[4].compRatio, 1.6f);
    EXPECT_EQ(channels[6].eq.bands[0].freq, 180.0f);
    EXPECT_TRUE(channels[6].delaySync);
    EXPECT_EQ(channels[6].delayMix, 0.055f);
    EXPECT_EQ(channels[6].reverbWet, 0.085f);
    // The knob keeps 0.32 although the wet amount above is 0.085, so the two must be read
    // separately.
    EXPECT_FLOAT_EQ(channels[6].reverb, .32f);

    // Same genre and mood but another song family: the wet amount follows the knob again, 0.55 *
    // 0.32 = 0.176, and the low band returns to a shelf.
    StemFxChannels other = genreStemFxChannels("trap", "dark", songWithNotes(10, "hiphop"));
    EXPECT_FLOAT_EQ(other[6].reverbWet, .55f * .32f);
    EXPECT_EQ(other[4].eq.bands[0].type, eqtype::lowShelf);
}

TEST(GenreStemFxDefaults, FillsTheBankAndTracesOneLine)
{
    StemFxBank bank;
    // Switched off beforehand to show that filling the bank overwrites the whole channel,
    // including its enabled flag.
    bank.params[3].enabled = false;
    Arrangement empty;
    // Capture must begin before the call, since the trace line goes to stderr while the bank is
    // being filled.
    testing::internal::CaptureStderr();
    genreStemFxDefaults(bank, "trap", "dark", empty);
    std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(line, "StemMixFx defaults genre=trap fam=trap gid=trap density=0.00 melRev=0.32\n");
    EXPECT_TRUE(bank.params[3].enabled);
    EXPECT_FLOAT_EQ(bank.params[0].eqLow, .62f);
    EXPECT_TRUE(bank.hasPendingParams());
}
