/*
 * Looks up presets by name and compares the settings that come back with tables of expected
 * values. Comparison is exact, since a preset is a set of fixed numbers, and the name is printed
 * when one is wrong. The tables also fix how names are read: upper and lower case are alike, and a
 * name that matches nothing yields default settings rather than an error. Near misses are listed
 * next to real names to show where matching stops.
 */
#include "fx/fx-presets.h"

#include <gtest/gtest.h>

TEST(EqPresets, NamesSelectTheirBands)
{
    // The fields starting with first describe bands[0] only; later bands are spot-checked after
    // the loop.
    struct Case
    {
        const char* name;
        int numBands;
        int firstType;
        float firstFreq;
        int firstSlope;
    };
    // An empty name, Flat and an unknown name give the same three bands. HPF is a low cut, but hp
    // is too short to match and falls back to them. Vocal Bass opens with a high-pass at 90 Hz,
    // not the 30 Hz of Bass Boost, so the word bass must not decide there.
    const Case cases[] = {
        { "", 3, eqtype::lowShelf, 180.0f, 0 },        { "Flat", 3, eqtype::lowShelf, 180.0f, 0 },
        { "Low Cut", 1, eqtype::highPass, 80.0f, 1 },  { "lowcut", 1, eqtype::highPass, 80.0f, 1 },
        { "HPF", 1, eqtype::highPass, 80.0f, 1 },      { "hp", 3, eqtype::lowShelf, 180.0f, 0 },
        { "High Cut", 1, eqtype::lowPass, 12000.0f, 1 }, { "LPF", 1, eqtype::lowPass, 12000.0f, 1 },
        { "Vocal Bass", 3, eqtype::highPass, 90.0f, 1 }, { "Bass Boost", 3, eqtype::highPass, 30.0f, 0 },
        { "Bright", 2, eqtype::highShelf, 6000.0f, 0 }, { "warm", 3, eqtype::lowShelf, 150.0f, 0 },
        { "whatever", 3, eqtype::lowShelf, 180.0f, 0 },
    };
    for (const auto& c : cases)
    {
        ParametricEqState state = eqPresetFromName(c.name);
        EXPECT_FALSE(state.bypass) << c.name;
        EXPECT_EQ(state.numBands, c.numBands) << c.name;
        EXPECT_EQ(state.bands[0].type, c.firstType) << c.name;
        EXPECT_EQ(state.bands[0].freq, c.firstFreq) << c.name;
        EXPECT_EQ(state.bands[0].slope, c.firstSlope) << c.name;
        EXPECT_FALSE(state.bands[0].bypass) << c.name;
    }
    // A separate look at later bands, which the table does not cover: a 3 dB dip in the second
    // band and the position of the third.
    ParametricEqState vocal = eqPresetFromName("vocal");
    EXPECT_EQ(vocal.bands[1].gain, -3.0f);
    EXPECT_EQ(vocal.bands[2].freq, 4500.0f);
    EXPECT_EQ(eqPresetFromName("warm").bands[2].gain, -1.5f);
}

TEST(DelayPresets, NamesMatchTrimmedAndInAnyCase)
{
    struct Case
    {
        const char* name;
        float timeMs;
        bool sync;
        int division;
        float feedback;
        float mix;
        bool pingPong;
        float highCutHz;
    };
    // The dotted eighth answers to 1/8 d, while 1/8 dot gets the same values as DEFAULT and the
    // empty name. Synced rows still carry 375 ms, but their time follows from division and tempo.
    // A high cut of 20000 means the filter is off.
    const Case cases[] = {
        { "SLAP", 95, false, 3, 0.12f, 0.18f, false, 9000 },      { "  slap ", 95, false, 3, 0.12f, 0.18f, false, 9000 },
        { "1/8", 375, true, 3, 0.35f, 0.22f, false, 20000 },      { "1/8 d", 375, true, 8, 0.32f, 0.24f, false, 20000 },
        { "1/8 dot", 375, false, 3, 0.26f, 0.05f, false, 20000 }, { "1/4 Echo", 375, true, 2, 0.3f, 0.2f, false, 20000 },
        { "PingPong", 375, true, 3, 0.4f, 0.28f, true, 20000 },   { "dark", 375, true, 8, 0.48f, 0.26f, false, 3200 },
        { "wide echo", 375, true, 3, 0.36f, 0.24f, true, 20000 }, { "throw", 420, false, 3, 0.62f, 0.45f, false, 6500 },
        { "ambient", 375, true, 6, 0.55f, 0.32f, false, 5000 },   { "DEFAULT", 375, false, 3, 0.26f, 0.05f, false, 20000 },
        { "", 375, false, 3, 0.26f, 0.05f, false, 20000 },
    };
    for (const auto& c : cases)
    {
        DelaySettings s = delayPresetFromName(c.name);
        EXPECT_EQ(s.timeMs, c.timeMs) << c.name;
        EXPECT_EQ(s.sync, c.sync) << c.name;
        EXPECT_EQ(s.division, c.division) << c.name;
        EXPECT_EQ(s.feedback, c.feedback) << c.name;
        EXPECT_EQ(s.mix, c.mix) << c.name;
        EXPECT_EQ(s.pingPong, c.pingPong) << c.name;
        EXPECT_EQ(s.highCutHz, c.highCutHz) << c.name;
        EXPECT_FALSE(s.bypass) << c.name;
    }
    // Output level and low cut have no column in the table, so one preset is checked for each.
    EXPECT_EQ(delayPresetFromName("ambient").outputDb, -1.5f);
    EXPECT_EQ(delayPresetFromName("dark echo").lowCutHz, 180.0f);
}

TEST(ReverbPresets, NamesSelectTypeAndShape)
{
    struct Case
    {
        const char* name;
        int type;
        float preDelayMs;
        float decaySec;
        float mix;
    };
    // Spaces around Dream are ignored, but dreamy is a different name and comes back as a room
    // with a 1.6 s decay instead of the 9 s ambience.
    const Case cases[] = {
        { "Tight Room", reverbtype::room, 4, 0.45f, 0.14f },   { "drums", reverbtype::room, 8, 0.85f, 0.16f },
        { "vocal", reverbtype::plate, 18, 2.2f, 0.18f },       { "bright plate", reverbtype::plate, 12, 1.8f, 0.17f },
        { "dark plate", reverbtype::plate, 22, 2.6f, 0.16f },  { "small hall", reverbtype::hall, 20, 1.4f, 0.15f },
        { "Large Hall", reverbtype::hall, 35, 3.8f, 0.18f },   { "dark hall", reverbtype::hall, 40, 4.5f, 0.17f },
        { "ambient", reverbtype::ambient, 28, 6.5f, 0.22f },   { "  Dream  ", reverbtype::ambient, 45, 9.0f, 0.28f },
        { "short", reverbtype::chamber, 6, 0.55f, 0.12f },     { "dreamy", reverbtype::room, 12, 1.6f, 0.1f },
    };
    for (const auto& c : cases)
    {
        ReverbSettings s = reverbPresetFromName(c.name);
        EXPECT_EQ(s.type, c.type) << c.name;
        EXPECT_EQ(s.preDelayMs, c.preDelayMs) << c.name;
        EXPECT_EQ(s.decaySec, c.decaySec) << c.name;
        EXPECT_EQ(s.mix, c.mix) << c.name;
        // Reverb presets give their pre-delay in milliseconds, so sync must stay off or the tempo
        // would replace it. Division 1 is only kept ready for when sync is switched on.
        EXPECT_FALSE(s.sync) << c.name;
        EXPECT_EQ(s.division, 1) << c.name;
    }
    EXPECT_EQ(reverbPresetFromName("dream").outputDb, -1.5f);
    EXPECT_EQ(reverbPresetFromName("drum room").width, 0.95f);
}

TEST(LimiterPresets, NamesSelectTheirControls)
{
    struct Case
    {
        const char* name;
        float inputDb, ceilingDb, releaseMs, lookaheadMs, stereoLink;
        bool autoRelease;
    };
    // Master Loud has its own row, with 5 dB of input against the 4 dB of loud, so the shorter
    // name must not capture it. Drums is the one row that links the sides less than fully, at
    // 0.85. An unknown name gives no input gain and a ceiling of -1 dB.
    const Case cases[] = {
        { "transparent", 0, -0.3f, 180, 0.5f, 1.0f, false }, { "Gentle", 1.5f, -1, 140, 2, 1.0f, false },
        { "loud", 4, -1, 80, 2.5f, 1.0f, true },            { "Drums", 2, -0.5f, 60, 3, 0.85f, false },
        { "808", 1, -0.3f, 220, 4, 1.0f, true },            { "vocal control", 2.5f, -1, 110, 2, 1.0f, false },
        { "clean", 0.5f, -1, 150, 2, 1.0f, false },         { "Master Loud", 5, -0.8f, 70, 3, 1.0f, true },
        { "anything", 0, -1, 100, 1.5f, 1.0f, false },
    };
    for (const auto& c : cases)
    {
        LimiterSettings s = limiterPresetFromName(c.name);
        EXPECT_EQ(s.inputDb, c.inputDb) << c.name;
        EXPECT_EQ(s.ceilingDb, c.ceilingDb) << c.name;
        EXPECT_EQ(s.releaseMs, c.releaseMs) << c.name;
        EXPECT_EQ(s.lookaheadMs, c.lookaheadMs) << c.name;
        EXPECT_EQ(s.stereoLink, c.stereoLink) << c.name;
        EXPECT_EQ(s.autoRelease, c.autoRelease) << c.name;
        // True-peak limiting on and no output gain hold for every row, the fallback included, so
        // they are checked here instead of filling a column.
        EXPECT_TRUE(s.truePeak) << c.name;
        EXPECT_EQ(s.outputDb, 0.0f) << c.name;
    }
}
