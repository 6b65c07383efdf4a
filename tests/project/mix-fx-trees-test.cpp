/*
 * Checks how effect settings are stored as trees and read back, for the stem channels and for a
 * parametric equalizer on its own. Settings written by the program must return unchanged after a
 * trip through XML, which turns numbers into text. Trees built by hand then pin down the reader's
 * tolerance: values are clamped or replaced by defaults, surplus bands are cut, and unknown
 * channels are skipped. A stem without EqBand children has its detailed values derived from its
 * simple knobs, so whether a band is present decides which properties of a stem count.
 */
#include "project/mix-fx-trees.h"
#include "support/unusual-fx-settings.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
void expectSameBand(const EqBand& a, const EqBand& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_FLOAT_EQ(a.freq, b.freq);
    EXPECT_FLOAT_EQ(a.gain, b.gain);
    EXPECT_FLOAT_EQ(a.q, b.q);
    // The slope here is the small index kept in memory, not the dB per octave found in the tree.
    EXPECT_EQ(a.slope, b.slope);
    EXPECT_EQ(a.bypass, b.bypass);
}

juce::ValueTree bandNode(const char* type, double freq, int slope)
{
    // Gain and q are left out, so bands made here also run the reader's handling of missing
    // properties.
    juce::ValueTree band("EqBand");
    band.setProperty("type", type, nullptr);
    band.setProperty("freq", freq, nullptr);
    band.setProperty("slope", slope, nullptr);
    return band;
}

juce::ValueTree eqWith(std::initializer_list<juce::ValueTree> bands)
{
    juce::ValueTree eq("MasterEq");
    for (const auto& band : bands)
        eq.appendChild(band, nullptr);
    return eq;
}
} // namespace

TEST(MixFxTrees, StemSettingsRoundTripThroughXml)
{
    StemFxParams written[stemChannelCount];
    // Settings that differ from the defaults are needed here: a property the writer or reader
    // forgot would otherwise come back right by accident.
    for (int c = 0; c < stemChannelCount; ++c)
        written[c] = unusualfx::unusualChannel(c);
    juce::ValueTree tree;
    writeStemMixFx(tree, written);
    // Children are written in channel order, which lets the tests fetch a channel by its child
    // index.
    ASSERT_EQ(tree.getNumChildren(), stemChannelCount);
    EXPECT_EQ(tree.getChild(4).getProperty("name").toString(), "808s");

    // Projects store the tree as XML, where every value comes back as text.
    juce::ValueTree reloaded = juce::ValueTree::fromXml(tree.toXmlString());
    StemFxParams read[stemChannelCount];
    readStemMixFx(read, reloaded);
    for (int c = 0; c < stemChannelCount; ++c)
    {
        const StemFxParams& a = written[c];
        const StemFxParams& b = read[c];
        EXPECT_EQ(a.enabled, b.enabled);
        // These lists and their counterparts for b must keep the same order, as entries are
        // compared by position. A new setting has to be added to both to be covered.
        const float knobsA[] = { a.eqLow, a.eqMid, a.eqHigh, a.comp, a.delay, a.reverb, a.limit };
        const float knobsB[] = { b.eqLow, b.eqMid, b.eqHigh, b.comp, b.delay, b.reverb, b.limit };
        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR(knobsA[k], knobsB[k], 1e-6f) << c << " knob " << k;
        EXPECT_EQ(a.eq.bypass, b.eq.bypass);
        // Stops the test on a mismatch, since the loop below indexes both band arrays with this
        // count.
        ASSERT_EQ(a.eq.numBands, b.eq.numBands);
        for (int i = 0; i < a.eq.numBands; ++i)
            expectSameBand(a.eq.bands[i], b.eq.bands[i]);
        const float numbersA[] = { a.compThresh, a.compRatio, a.compAttack, a.compRelease, a.compMakeup, a.compKnee,
                                   a.compMix, a.delayTime, a.delayFeedback, a.delayMix, a.delayWidth, a.delayLowCut,
                                   a.delayHighCut, a.delayOutputDb, a.reverbPreDelayMs, a.reverbDecaySec,
                                   a.reverbRoom, a.reverbDamp, a.reverbWet, a.reverbLowCut, a.reverbHighCut,
                                   a.reverbWidth, a.reverbEarly, a.reverbOutputDb, a.limitInput, a.limitCeil,
                                   a.limitRelease, a.limitLookahead, a.limitStereoLink, a.limitOutputDb,
                                   a.limitThresh };
        const float numbersB[] = { b.compThresh, b.compRatio, b.compAttack, b.compRelease, b.compMakeup, b.compKnee,
                                   b.compMix, b.delayTime, b.delayFeedback, b.delayMix, b.delayWidth, b.delayLowCut,
                                   b.delayHighCut, b.delayOutputDb, b.reverbPreDelayMs, b.reverbDecaySec,
                                   b.reverbRoom, b.reverbDamp, b.reverbWet, b.reverbLowCut, b.reverbHighCut,
                                   b.reverbWidth, b.reverbEarly, b.reverbOutputDb, b.limitInput, b.limitCeil,
                                   b.limitRelease, b.limitLookahead, b.limitStereoLink, b.limitOutputDb,
                                   b.limitThresh };
        for (size_t i = 0; i < std::size(numbersA); ++i)
            EXPECT_FLOAT_EQ(numbersA[i], numbersB[i]) << c << " number " << i;
        const bool flagsA[] = { a.compBypass, a.delaySync, a.delayPingPong, a.delayBypass, a.reverbSync,
                                a.reverbBypass, a.limitTruePeak, a.limitBypass, a.limitAutoRelease };
        const bool flagsB[] = { b.compBypass, b.delaySync, b.delayPingPong, b.delayBypass, b.reverbSync,
                                b.reverbBypass, b.limitTruePeak, b.limitBypass, b.limitAutoRelease };
        for (size_t i = 0; i < std::size(flagsA); ++i)
            EXPECT_EQ(flagsA[i], flagsB[i]) << c << " flag " << i;
        EXPECT_EQ(a.delayDivision, b.delayDivision);
        EXPECT_EQ(a.reverbType, b.reverbType);
        EXPECT_EQ(a.reverbDivision, b.reverbDivision);
    }
}

TEST(MixFxTrees, EqTreesRoundTripAndWriteSlopesInDbPerOctave)
{
    ParametricEqState state;
    state.bypass = true;
    state.numBands = 2;
    // Slope index 1 is stored as 24 dB per octave, and index 2 stands for 48.
    state.bands[0] = { eqtype::highPass, 60.0f, 0.0f, 0.707f, 1, false };
    // A bell has no slope to choose, so the 2 given here is expected back as 0, while the band's
    // own bypass is kept.
    state.bands[1] = { eqtype::bell, 800.0f, -4.0f, 2.0f, 2, true };
    juce::ValueTree tree;
    writeEqTree(tree, state, "MasterEq");
    EXPECT_EQ(tree.getType().toString(), "MasterEq");
    EXPECT_EQ(static_cast<int>(tree.getChild(0).getProperty("slope")), 24);
    EXPECT_EQ(tree.getChild(0).getProperty("type").toString(), "highpass");

    ParametricEqState read;
    readEqTree(read, juce::ValueTree::fromXml(tree.toXmlString()));
    EXPECT_TRUE(read.bypass);
    ASSERT_EQ(read.numBands, 2);
    expectSameBand(read.bands[0], state.bands[0]);
    EXPECT_EQ(read.bands[1].slope, 0);
    EXPECT_TRUE(read.bands[1].bypass);
}

TEST(MixFxTrees, HandMadeBandsReadLeniently)
{
    struct Case
    {
        const char* type;
        int slope;
        int expectedType;
        int expectedSlope;
    };
    // Type names ignore case and underscores and allow short forms such as "hp"; an unknown name
    // like "shelf" becomes a bell. For pass filters an odd slope lands on a supported step: 30
    // gives index 1 (24 dB), 100 gives index 2 (48 dB) and 3 gives index 0. Other types read as
    // index 0 whatever the tree says.
    const Case cases[] = {
        { "highpass", 30, eqtype::highPass, 1 },  { "highpass", 100, eqtype::highPass, 2 },
        { "highpass", 3, eqtype::highPass, 0 },   { "High_Pass", 48, eqtype::highPass, 2 },
        { "LP", 24, eqtype::lowPass, 1 },         { "LowShelf", 24, eqtype::lowShelf, 0 },
        { "low_SHELF", 12, eqtype::lowShelf, 0 }, { "shelf", 12, eqtype::bell, 0 },
        { "NOTCH", 48, eqtype::notch, 0 },        { "hp", 24, eqtype::highPass, 1 },
    };
    for (const auto& c : cases)
    {
        ParametricEqState state;
        readEqTree(state, eqWith({ bandNode(c.type, 500.0, c.slope) }));
        ASSERT_EQ(state.numBands, 1) << c.type;
        EXPECT_EQ(state.bands[0].type, c.expectedType) << c.type;
        EXPECT_EQ(state.bands[0].slope, c.expectedSlope) << c.type << " " << c.slope;
    }

    // A band without properties is still a band: it reads as a bell at 1000 Hz with a q of 0.7.
    // Frequencies are held between 20 and 20000 Hz, so 5 becomes 20 and 90000 becomes 20000.
    juce::ValueTree bare("EqBand");
    ParametricEqState state;
    readEqTree(state, eqWith({ bare, bandNode("peak", 5.0, 12), bandNode("peak", 90000.0, 12) }));
    ASSERT_EQ(state.numBands, 3);
    EXPECT_EQ(state.bands[0].type, eqtype::bell);
    EXPECT_EQ(state.bands[0].freq, 1000.0f);
    EXPECT_EQ(state.bands[0].q, 0.7f);
    EXPECT_EQ(state.bands[1].freq, 20.0f);
    EXPECT_EQ(state.bands[2].freq, 20000.0f);
}

TEST(MixFxTrees, EqTreeWithoutBandsIsTheFlatDefault)
{
    // With no EqBand child the whole tree is passed over, its bypass included, and the state is
    // reset to the three default bands.
    juce::ValueTree eq("ParametricEq");
    eq.setProperty("bypass", true, nullptr);
    eq.appendChild(juce::ValueTree("Other"), nullptr);
    ParametricEqState state;
    // Values unlike the default show that the reader replaces the old state instead of leaving it.
    state.numBands = 1;
    state.bands[0].gain = 5.0f;
    readEqTree(state, eq);
    EXPECT_FALSE(state.bypass);
    EXPECT_EQ(state.numBands, 3);
    EXPECT_EQ(state.bands[0].type, eqtype::lowShelf);
    EXPECT_EQ(state.bands[0].gain, 0.0f);

    // An invalid tree is a different case from one without bands: the state stays exactly as it
    // was.
    ParametricEqState untouched;
    untouched.numBands = 5;
    readEqTree(untouched, juce::ValueTree());
    EXPECT_EQ(untouched.numBands, 5);
}

TEST(MixFxTrees, TenBandsAreCutToEight)
{
    juce::ValueTree eq("MasterEq");
    // Frequencies run from 100 to 1000 Hz in steps of 100, so 800 Hz at index 7 proves that the
    // first eight bands are kept and the last two dropped.
    for (int i = 0; i < 10; ++i)
        eq.appendChild(bandNode("peak", 100.0 * (i + 1), 12), nullptr);
    ParametricEqState state;
    readEqTree(state, eq);
    EXPECT_EQ(state.numBands, 8);
    EXPECT_EQ(state.bands[7].freq, 800.0f);

    juce::ValueTree stems("StemMixFx");
    juce::ValueTree stem("Stem");
    stem.setProperty("id", 2, nullptr);
    stem.setProperty("compThresh", -10.0, nullptr);
    // The same cut has to hold for bands that sit directly under a stem, where 8000 Hz is the
    // eighth.
    for (int i = 0; i < 10; ++i)
        stem.appendChild(bandNode("lowpass", 1000.0 * (i + 1), 24), nullptr);
    stems.appendChild(stem, nullptr);
    StemFxParams params[stemChannelCount];
    readStemMixFx(params, stems);
    EXPECT_EQ(params[2].eq.numBands, 8);
    EXPECT_EQ(params[2].eq.bands[7].freq, 8000.0f);
    EXPECT_EQ(params[2].eq.bands[7].slope, 1);
}

TEST(MixFxTrees, KnobOnlyStemsGetTheirDetailsFromTheKnobs)
{
    juce::ValueTree stems("StemMixFx");
    juce::ValueTree knobsOnly("Stem");
    knobsOnly.setProperty("id", 1, nullptr);
    knobsOnly.setProperty("eqLow", 1.0, nullptr);
    knobsOnly.setProperty("comp", 1.0, nullptr);
    knobsOnly.setProperty("delay", 0.5, nullptr);
    // Without bands this detail is ignored, so the delay time is expected at 375 and not 999.
    knobsOnly.setProperty("delayTime", 999.0, nullptr);
    stems.appendChild(knobsOnly, nullptr);

    juce::ValueTree noBands("Stem");
    noBands.setProperty("id", 3, nullptr);
    // A detailed threshold alone does not make the stem a detailed one: it reads as -6, not -30,
    // because there is no band.
    noBands.setProperty("compThresh", -30.0, nullptr);
    noBands.setProperty("eqHigh", 0.0, nullptr);
    noBands.setProperty("reverb", 0.5, nullptr);
    stems.appendChild(noBands, nullptr);

    StemFxParams params[stemChannelCount];
    readStemMixFx(params, stems);
    // Full knobs give the far ends here: eqLow at 1 becomes 8 dB on the first band, and comp at 1
    // becomes a threshold of -24 with a ratio of 8. Half a delay knob gives a mix of 0.21.
    EXPECT_EQ(params[1].eq.bands[0].gain, 8.0f);
    EXPECT_EQ(params[1].compThresh, -24.0f);
    EXPECT_EQ(params[1].compRatio, 8.0f);
    EXPECT_FLOAT_EQ(params[1].delayMix, 0.21f);
    EXPECT_EQ(params[1].delayTime, 375.0f);

    EXPECT_EQ(params[3].eq.numBands, 3);
    // The high knob at 0 becomes -7 dB on the third band, so the knob's cut and boost are not
    // symmetrical with the 8 dB above.
    EXPECT_EQ(params[3].eq.bands[2].gain, -7.0f);
    EXPECT_EQ(params[3].compThresh, -6.0f);
    EXPECT_FLOAT_EQ(params[3].reverbWet, 0.275f);
}

TEST(MixFxTrees, AMissingLimiterInputComesFromTheThreshold)
{
    // A threshold of -0.5 means no input gain. Four dB below it gives 6 dB of input, and a
    // threshold far above it gives a negative input, -12 for 20.
    const std::pair<double, float> cases[] = { { -4.5, 6.0f }, { 20.0, -12.0f }, { -0.5, 0.0f } };
    for (const auto& [threshold, input] : cases)
    {
        juce::ValueTree stems("StemMixFx");
        juce::ValueTree stem("Stem");
        stem.setProperty("id", 0, nullptr);
        stem.setProperty("limitThresh", threshold, nullptr);
        // The band makes this a detailed stem; without it limitThresh would not be looked at.
        stem.appendChild(bandNode("peak", 1000.0, 12), nullptr);
        stems.appendChild(stem, nullptr);
        StemFxParams params[stemChannelCount];
        readStemMixFx(params, stems);
        EXPECT_FLOAT_EQ(params[0].limitInput, input) << threshold;
    }
}

TEST(MixFxTrees, UnknownChannelsAndTreesAreSkipped)
{
    StemFxParams params[stemChannelCount];
    // Marks two channels, so an entry that wrongly lands on either one, or resets it, is noticed.
    params[0].comp = 0.9f;
    params[5].eqLow = 0.1f;

    juce::ValueTree stems("StemMixFx");
    // One id past the end, one before the start, one that is text and one left out. The last two
    // would turn into 0 in a plain integer conversion and overwrite channel 0, whose comp is
    // checked below.
    for (const juce::var& id : { juce::var(8), juce::var(-1), juce::var("x"), juce::var() })
    {
        juce::ValueTree stem("Stem");
        if (!id.isVoid())
            stem.setProperty("id", id, nullptr);
        stem.setProperty("comp", 0.1, nullptr);
        stems.appendChild(stem, nullptr);
    }
    // A valid id is not enough: the child must also be of type Stem.
    juce::ValueTree notAStem("Band");
    notAStem.setProperty("id", 0, nullptr);
    stems.appendChild(notAStem, nullptr);
    readStemMixFx(params, stems);
    EXPECT_EQ(params[0].comp, 0.9f);
    EXPECT_EQ(params[5].eqLow, 0.1f);

    // The root type counts as well, so a proper Stem inside a PartMixFx tree changes nothing, and
    // neither does an invalid tree.
    juce::ValueTree wrongType("PartMixFx");
    wrongType.appendChild(juce::ValueTree("Stem").setProperty("id", 0, nullptr), nullptr);
    readStemMixFx(params, wrongType);
    readStemMixFx(params, juce::ValueTree());
    EXPECT_EQ(params[0].comp, 0.9f);
}

TEST(MixFxTrees, MalformedValuesTakeTheirDefaults)
{
    juce::ValueTree stems("StemMixFx");
    juce::ValueTree stem("Stem");
    // Spaces around a numeric id are accepted, so this stem is channel 4.
    stem.setProperty("id", " 4 ", nullptr);
    stem.setProperty("enabled", "maybe", nullptr);
    stem.setProperty("compThresh", "loud", nullptr);
    // NaN and infinity cannot be clamped to something meaningful here, so ratio and delay time
    // fall back to 1 and 375.
    stem.setProperty("compRatio", std::numeric_limits<double>::quiet_NaN(), nullptr);
    stem.setProperty("delayTime", std::numeric_limits<double>::infinity(), nullptr);
    // Far beyond the range of an int. No result is checked for it; the read merely has to get
    // through the conversion.
    stem.setProperty("delayDivision", 1e300, nullptr);
    stem.setProperty("reverbType", "3", nullptr);
    juce::ValueTree band("EqBand");
    // Text that merely starts with a number counts as unreadable: this gives the default 1000 Hz,
    // not 12.
    band.setProperty("freq", "12k", nullptr);
    // Too large for a float but still finite as a double, so it is clamped to 24 dB instead of
    // taking the default; a q of -5 is likewise raised to 0.1.
    band.setProperty("gain", 1e40, nullptr);
    band.setProperty("slope", "lots", nullptr);
    band.setProperty("q", -5, nullptr);
    stem.appendChild(band, nullptr);
    stems.appendChild(stem, nullptr);

    StemFxParams params[stemChannelCount];
    readStemMixFx(params, stems);
    const StemFxParams& p = params[4];
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(p.compThresh, -6.0f);
    EXPECT_EQ(p.compRatio, 1.0f);
    EXPECT_EQ(p.delayTime, 375.0f);
    EXPECT_EQ(p.reverbType, 3);
    ASSERT_EQ(p.eq.numBands, 1);
    EXPECT_EQ(p.eq.bands[0].freq, 1000.0f);
    EXPECT_EQ(p.eq.bands[0].gain, 24.0f);
    EXPECT_EQ(p.eq.bands[0].q, 0.1f);
    EXPECT_EQ(p.eq.bands[0].slope, 0);
    EXPECT_EQ(p.eqLow, 1.0f);
}

TEST(MixFxTrees, ASettingThatIsNotANumberIsStoredAsItsDefault)
{
    StemFxParams params[stemChannelCount];
    params[3].compThresh = std::numeric_limits<float>::quiet_NaN();
    params[3].eq.bands[1].gain = std::numeric_limits<float>::quiet_NaN();
    juce::ValueTree tree;
    writeStemMixFx(tree, params);

    // The framework cannot write NaN as XML text.
    const juce::ValueTree reloaded = juce::ValueTree::fromXml(tree.toXmlString());
    // Both NaNs were replaced on writing by the defaults, -6 for the threshold and 0 for the gain.
    // A stem's bands are its children, so child 1 is bands[1].
    EXPECT_EQ(static_cast<double>(reloaded.getChild(3)["compThresh"]), -6.0);
    EXPECT_EQ(static_cast<double>(reloaded.getChild(3).getChild(1)["gain"]), 0.0);
}
