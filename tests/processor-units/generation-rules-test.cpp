/*
 * Pins down rules with plain values in and out: which genre, tempo, reference text, seed and
 * status line result when several inputs compete. The two helpers fill only the fields a rule is
 * tested with and leave the others at their defaults. Precedence is the main subject, so a test
 * often offers a rival value that must lose.
 */
#include "processor/generation-rules.h"

#include <gtest/gtest.h>

namespace
{
UserTaste tasteOf(float bpm, int samples)
{
    UserTaste taste;
    taste.bpm = bpm;
    taste.samples = samples;
    return taste;
}

ResolvedReference resolved(const juce::String& title, const juce::String& artist, const juce::String& display,
                           const juce::String& source = "cache", bool verified = true)
{
    ResolvedReference reference;
    reference.title = title;
    reference.artist = artist;
    reference.display = display;
    reference.source = source;
    reference.verified = verified;
    return reference;
}
} // namespace

TEST(GenreName, hipHopSpellingsComposeAsTrap)
{
    for (const auto* text : { " HIP HOP ", "Hip Hop/Trap/Rap", "hip-hop", "HipHop" })
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(normaliseGenreName(text, {}), "Trap");
    }
}

TEST(GenreName, autoReferenceTakesTheGenreTheReferenceNames)
{
    // An auto entry falls back to pop when the reference names nothing known, while an empty genre
    // stays empty. Letter case and outer spaces of the auto entry do not matter.
    EXPECT_EQ(normaliseGenreName("Auto (reference)", "nothing known here"), "pop");
    EXPECT_EQ(normaliseGenreName(" auto (REFERENCE) ", "kill bill by sza"), "rnb");
    EXPECT_EQ(normaliseGenreName("", "take care"), "hiphop");
    EXPECT_EQ(normaliseGenreName("", "nothing known here"), "");
}

TEST(GenreName, anyOtherGenreComesBackUnchanged)
{
    EXPECT_EQ(normaliseGenreName("drill", "kill bill"), "drill");
    EXPECT_EQ(normaliseGenreName(" Afro House ", {}), " Afro House ");
}

TEST(SongTempo, aRequestInRangeWins)
{
    // The composed tempo and the taste point elsewhere, to 150 and 140, yet the requested 90 lies
    // inside 60..200 and wins.
    TempoInputs inputs;
    inputs.composedBpm = 150;
    inputs.requestedBpm = 90;
    inputs.keepComposedTempo = true;
    inputs.taste = tasteOf(140.0f, 5);
    EXPECT_EQ(chooseSongTempo(inputs), 90);
}

TEST(SongTempo, aRequestOutsideTheRangeTakesTheBpmParameter)
{
    // 59 and 201 are the nearest misses of the range 60..200. All four requests fall through to
    // the parameter, whose 123.4 becomes 123.
    for (const int requested : { 250, 0, 59, 201 })
    {
        SCOPED_TRACE(requested);
        TempoInputs inputs;
        inputs.composedBpm = 150;
        inputs.requestedBpm = requested;
        inputs.bpmParameter = 123.4f;
        EXPECT_EQ(chooseSongTempo(inputs), 123);
    }
}

TEST(SongTempo, aKeptOrMatchedComposedTempoStays)
{
    TempoInputs inputs;
    inputs.composedBpm = 150;
    inputs.bpmParameter = 100.0f;
    inputs.keepComposedTempo = true;
    EXPECT_EQ(chooseSongTempo(inputs), 150);
    inputs.keepComposedTempo = false;
    inputs.composedHasMatchedReference = true;
    EXPECT_EQ(chooseSongTempo(inputs), 150);
}

TEST(SongTempo, aLearnedTasteDrawsAKeptTempoWithoutAReference)
{
    TempoInputs inputs;
    inputs.composedBpm = 100;
    inputs.keepComposedTempo = true;
    inputs.taste = tasteOf(140.0f, 1);
    // The label counts without its outer spaces: two letters are too few for a reference, so a
    // single learned sample pulls 100 towards 140 and gives 114, 14 of the 40 bpm between them.
    inputs.referenceLabel = " ab ";
    EXPECT_EQ(chooseSongTempo(inputs), 114);

    inputs.referenceLabel = "abc";
    EXPECT_EQ(chooseSongTempo(inputs), 100);
    inputs.referenceLabel = {};
    inputs.taste.samples = 0;
    EXPECT_EQ(chooseSongTempo(inputs), 100);
    inputs.taste.samples = 1;
    // The taste has its sample back, but a matched reference holds the composed tempo against it.
    inputs.keepComposedTempo = false;
    inputs.composedHasMatchedReference = true;
    EXPECT_EQ(chooseSongTempo(inputs), 100);
}

TEST(SongTempo, theTempoStaysWithinTheSongRange)
{
    TempoInputs inputs;
    inputs.bpmParameter = 400.0f;
    EXPECT_EQ(chooseSongTempo(inputs), 200);
    inputs.bpmParameter = 12.0f;
    EXPECT_EQ(chooseSongTempo(inputs), 60);
}

TEST(MatchedReference, anExplicitTempoStoresTheTrimmedReferenceText)
{
    EXPECT_EQ(chooseMatchedReference({}, 90, "  my song  ", {}), "my song");
    EXPECT_EQ(chooseMatchedReference("Kept", 90, "  my song  ", {}), "Kept");
    EXPECT_EQ(chooseMatchedReference({}, 90, "   ", {}), "");
}

TEST(MatchedReference, withoutATempoAResolvedTitleIsTheMatch)
{
    const auto reference = resolved("Song", "Artist", "Song - Artist");
    EXPECT_EQ(chooseMatchedReference({}, 0, "my song", reference), "Song - Artist");
    EXPECT_EQ(chooseMatchedReference({}, 0, "my song", {}), "");
    // Blank text offers nothing to store even with a tempo given, so the resolved reference is
    // used.
    EXPECT_EQ(chooseMatchedReference({}, 90, "   ", reference), "Song - Artist");
}

TEST(ReferenceLabel, titleArtistTitleOrDisplay)
{
    EXPECT_EQ(referenceLabel(resolved("Song", "Artist", "x")), "Song - Artist");
    EXPECT_EQ(referenceLabel(resolved("Song", "", "x")), "Song");
    EXPECT_EQ(referenceLabel(resolved("", "Artist", "typed text")), "typed text");
}

TEST(GenerationSeed, aRequestedSeedIsKeptAndZeroIsMixed)
{
    EXPECT_EQ(generationSeed(42, 7), 42u);
    EXPECT_EQ(mixGenerationSeed(1, 0, 0), 0x9E3779B9u ^ 1u);
    // The second argument goes in plus one and the third shifted by seven bits, here 5 and 128,
    // which gives 133.
    EXPECT_EQ(mixGenerationSeed(0, 4, 1), 5u ^ (1u << 7));
    EXPECT_NE(generationSeed(0, 1), generationSeed(0, 2));
}

TEST(StatusLine, aVerifiedReferenceIsNamedAfterTheSummaryWithItsSource)
{
    EXPECT_EQ(generationStatusLine("sum", resolved("Song", "Artist", "x", "cache")), "sum  |  ref: Song - Artist (cache)");
    EXPECT_EQ(generationStatusLine("", resolved("Song", "", "x", "US charts")), "ref: Song (US charts)");
    EXPECT_EQ(generationStatusLine("sum", resolved("Song", "Artist", "x", "cache", false)), "sum");
    // Being verified is not enough: without a title the reference is left out, even though it has
    // an artist.
    EXPECT_EQ(generationStatusLine("sum", resolved("", "Artist", "x")), "sum");
}
