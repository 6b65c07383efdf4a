/*
 * Runs the whole composition path, from genre, emotion and reference texts to a finished song.
 * Most tests compose through one studio and check the model's invariants, or compare two songs by
 * their text form. Others stop at the style, to see how a plan, a taste or a dark pocket changes
 * it. The rest look at what composing leaves outside the song: trace lines, take fields and log
 * files. The trace file is shared by the tests, so a test counts its lines first and looks only at
 * what came after.
 */
#include "composer/composition-driver.h"

#include "composer/studio-context.h"
#include "genres/genre-folders.h"
#include "genres/take-logs.h"
#include "genres/take-request.h"
#include "song-text.h"
#include "song/seeded-random.h"
#include "sounds/drum-groove-pass.h"
#include "sounds/phrase-midi-pass.h"
#include "style/style-parser.h"
#include "support/hostile-files.h"

#include <gtest/gtest.h>

namespace
{
// Fills in an empty climate, plan and taste, so each test names only the input it is about.
Arrangement compose(StudioContext& studio, const juce::String& genre, const juce::String& emotion,
                    const juce::String& reference, int seed, const ChartClimate& climate = {}, const AiPlan& plan = {})
{
    return composeArrangement(genre, emotion, reference, seed, climate, plan, UserTaste {}, studio);
}

// Splits at LF only, so lines written with CRLF keep their CR. Checks on these lines therefore use
// contains rather than endsWith.
juce::StringArray traceLines()
{
    juce::StringArray lines;
    lines.addTokens(compositionTraceFile().loadFileAsString(), "\n", "");
    lines.removeEmptyStrings();
    return lines;
}

// Counts lines, not occurrences, starting at index from; a start at or past the end gives 0.
int countContaining(const juce::StringArray& lines, int from, const juce::String& text)
{
    int count = 0;
    for (int i = from; i < lines.size(); ++i)
        count += lines[i].contains(text) ? 1 : 0;
    return count;
}

// Builds 26000 code points mixing control characters, an escape sequence and characters beyond the
// 16-bit range. The literal is split after \x01 because the a that follows is a hex digit.
juce::String hostileText()
{
    juce::String text;
    for (int i = 0; i < 2000; ++i)
        text << "tr\x01" "ap \t\x1b[31m" << juce::String::charToString(static_cast<juce::juce_wchar>(0x1F3B5 + i % 3));
    return text;
}

bool hasAnyNote(const Arrangement& song)
{
    for (const auto& track : song.tracks)
        if (!track.notes.empty())
            return true;
    return false;
}
} // namespace

TEST(CompositionDriver, anyTextsGiveACompleteSongThatKeepsTheModelsInvariants)
{
    StudioContext studio;
    const juce::String nonAscii = juce::CharPointer_UTF8("R\xc3\xa9ggaet\xc3\xb3n \xe5\xa4\x9c \xd0\xb4\xd1\x80\xd0\xb8\xd0\xbb\xd0\xbb");
    struct Case
    {
        juce::String genre, emotion, reference;
        int seed;
    };
    // Besides odd texts, the seeds cover zero, a negative value and both ends of int. The smallest
    // int is written as a subtraction because 2147483648 does not fit in an int literal.
    const Case cases[] {
        { "", "", "", 0 },
        { "", "", "", 1 },
        { "zzqx unknown", "blorp", "nobody at all", -1 },
        { hostileText(), hostileText(), hostileText(), 7 },
        { "\r\n\t\x7f", "\x01\x02", "..\\../etc", 2147483647 },
        { nonAscii, nonAscii, nonAscii, -2147483647 - 1 },
        { "Boom-Bap", "dusty", "", 31415 },
        { "UK Drill", "cold", "", 99 },
        { "House", "euphoric", "", 1001 },
        { "Hip-Hop", "dark", "", 42 },
    };
    for (const auto& c : cases)
    {
        // Texts are cut to 40 characters so that the hostile ones don't flood a failure message.
        SCOPED_TRACE(c.genre.substring(0, 40) + " / " + c.emotion.substring(0, 40) + " / seed " + juce::String(c.seed));
        const auto song = compose(studio, c.genre, c.emotion, c.reference, c.seed);
        EXPECT_EQ(songtext::invariantFault(song), "");
        EXPECT_TRUE(hasAnyNote(song));
        EXPECT_GE(song.bpm, 40);
        // A seed of 0 must be replaced by another value, as the first case shows.
        EXPECT_NE(song.seed, 0);
    }
}

TEST(CompositionDriver, melodicNotesThatWouldStartPastTheSongEndAreDropped)
{
    StudioContext studio;
    // Songs whose counter-melody or performer onsets fall after the last bar.
    struct Case
    {
        const char* genre;
        int seed;
    };
    for (const Case& c : { Case { "drill", 5 }, Case { "drill", 9 }, Case { "rnb", 8 } })
    {
        SCOPED_TRACE(juce::String(c.genre) + " seed " + juce::String(c.seed));
        const auto song = compose(studio, c.genre, "", "", c.seed);
        EXPECT_EQ(songtext::invariantFault(song), "");
        for (const auto& part : song.parts(TrackId::Melody))
            for (const auto& note : part.notes)
                EXPECT_LT(note.start, song.endTick());
    }
}

TEST(CompositionDriver, hipHopAliasesComposeTheTrapSong)
{
    StudioContext studio;
    const auto trap = songtext::songText(compose(studio, "Trap", "dark", "", 42));
    for (const char* alias : { " hip-hop ", "Hip Hop/Trap/Rap", "HIP HOP", "hiphop" })
    {
        SCOPED_TRACE(alias);
        EXPECT_EQ(songtext::songText(compose(studio, alias, "dark", "", 42)), trap);
    }
    // An alias has to match as a whole; an extra word beside it leads to a different song.
    EXPECT_NE(songtext::songText(compose(studio, "hip-hop rap", "dark", "", 42)), trap);
}

TEST(CompositionDriver, equalInputsGiveEqualSongsAndSeedsChangeThem)
{
    StudioContext studio;
    const auto first = songtext::songText(compose(studio, "R&B", "romantic", "", 1001));
    // Both songs come from the same studio, so nothing the first run leaves there may change the
    // second.
    EXPECT_EQ(songtext::songText(compose(studio, "R&B", "romantic", "", 1001)), first);
    EXPECT_NE(songtext::songText(compose(studio, "R&B", "romantic", "", 1002)), first);
}

TEST(CompositionDriver, theOfflinePlanIsAlwaysBlendedIn)
{
    StudioContext studio;
    const auto song = compose(studio, "Country", "happy", "", 5);
    // No plan was passed in, yet the song counts as assisted, so the driver supplies one itself.
    EXPECT_TRUE(song.aiAssisted);
    EXPECT_EQ(song.family, "country");
}

TEST(CompositionDriver, theTasteMovesOnlyACallersPlanThatHasNotTakenItYet)
{
    StudioContext studio;
    AiPlan plan;
    plan.valid = true;
    plan.energy = 0.5f;
    UserTaste taste;
    // The taste pulls the plan's energy from 0.5 towards 1 by 0.18 * 0.5 = 0.09. The plan has a
    // weight of 0.45, so the style's energy rises by 0.0405.
    taste.samples = 20;
    taste.energy = 1.0f;
    const auto energyWith = [&](const AiPlan& given, const UserTaste& userTaste)
    { return composeStyle("Pop", "happy", "", 4, {}, given, userTaste, studio).energy; };

    const float untouched = energyWith(plan, UserTaste {});
    // 0.55 * style + 0.45 * plan, with the plan's energy moved 0.18 of the way to 1.
    EXPECT_NEAR(energyWith(plan, taste) - untouched, 0.45f * 0.18f * 0.5f, 1e-6f);
    auto blended = plan;
    // The flag marks a plan that already contains the taste; applying it again would count it
    // twice, so the energy must be exactly the untouched one.
    blended.tasteApplied = true;
    EXPECT_EQ(energyWith(blended, taste), untouched);
}

TEST(CompositionDriver, aPlanScaleHintTakesTheSongToPhrygianOnlyWhenItsKeyedDrawAllows)
{
    StudioContext studio;
    AiPlan plan;
    plan.valid = true;
    plan.scaleHint = 3;
    int phrygian = 0, kept = 0;
    for (int seed = 1; seed <= 24; ++seed)
    {
        // Parses the same input separately to get the seed and scale as they stand before the plan
        // is blended in.
        const auto parsed = parseStyle("Pop", "happy", "", static_cast<uint32_t>(seed), {}, studio.composition);
        // Repeats the driver's condition: a draw below 0.35 keyed by the parsed seed, no dark
        // pocket and no style tag. Since the draw is keyed, working it out here doesn't disturb
        // the song's own random sequence.
        const bool hinted = rng::keyedUnit(parsed.seed + rng::kScaleHintKeyOffset) < 0.35f && !parsed.darkPocket
                            && parsed.styleTag.isEmpty();
        const auto song = compose(studio, "Pop", "happy", "", seed, {}, plan);
        SCOPED_TRACE(seed);
        if (hinted)
        {
            ++phrygian;
            EXPECT_EQ(song.scaleName, "Phrygian");
            EXPECT_TRUE(song.isMinor);
        }
        else
        {
            ++kept;
            EXPECT_EQ(song.scaleName, modeInfo(parsed.scaleIndex).name);
        }
    }
    // Both branches must have occurred among the 24 seeds, otherwise one half of the rule would go
    // untested.
    EXPECT_GT(phrygian, 0);
    EXPECT_GT(kept, 0);
}

TEST(CompositionDriver, aLearnedKeyAppliesOnlyWithoutEmotionAndOutsideKeyKeepingFamilies)
{
    StudioContext studio;
    ChartClimate climate;
    climate.audioCount = 1;
    climate.key = 11;
    climate.keyConfidence = 0.2f;
    climate.minor = true;
    climate.density = 0.5f;
    struct Case
    {
        const char* genre;
        const char* emotion;
        bool learned;
    };
    // The three rows change one condition at a time: Pop without an emotion takes the learned key,
    // a given emotion blocks it, and Country keeps its own key even without an emotion.
    const Case cases[] { { "Pop", "", true }, { "Pop", "happy", false }, { "Country", "", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.genre) + "/" + c.emotion);
        const auto withHint = compose(studio, c.genre, c.emotion, "", 3, climate);
        const auto without = compose(studio, c.genre, c.emotion, "", 3);
        if (c.learned)
        {
            EXPECT_EQ(withHint.rootNote, 11);
            EXPECT_EQ(withHint.scaleName, "Natural Minor");
        }
        else
        {
            // The root must match that of the same seed composed without a climate. The scale is
            // left unchecked here.
            EXPECT_EQ(withHint.rootNote, without.rootNote);
        }
    }
}

TEST(CompositionDriver, aDarkPocketSettlesItsRhythmAndContour)
{
    StudioContext studio;
    for (int seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE(seed);
        // Genre and emotion are empty, so the dark pocket comes from the reference text alone.
        const auto parsed = parseStyle("", "", "take care", static_cast<uint32_t>(seed), {}, studio.composition);
        ASSERT_TRUE(parsed.darkPocket);
        const auto style = composeStyle("", "", "take care", seed, {}, {}, {}, studio);
        EXPECT_TRUE(style.darkPocket);
        EXPECT_EQ(style.family, "hiphop");
        EXPECT_TRUE(style.hookRepeat);
        EXPECT_TRUE(style.isMinor);
        EXPECT_TRUE(style.rhythm == 2 || style.rhythm == 3 || style.rhythm == 6 || style.rhythm == 7);
        // A negative contour means the parser left it open, and the driver then settles on 3. A
        // contour that was already chosen is not checked.
        if (parsed.contour < 0)
        {
            EXPECT_EQ(style.contour, 3);
        }
        EXPECT_GE(style.darkness, 0.68f);
        EXPECT_LE(style.darkness, 0.92f);
        EXPECT_LE(style.density, 0.52f);
        EXPECT_LE(style.leap, 0.36f);
    }
}

TEST(CompositionDriver, withoutTheNewEngineOnlyTheRouteLineIsWritten)
{
    StudioContext studio;
    studio.composition.listening.newEngineEnabled = false;
    // A marker value, so a write to this field would show even if no take line appeared.
    studio.composition.takeRequest.lastTakeId = "KEEP-ME";
    const int before = traceLines().size();
    compose(studio, "Trap", "dark", "", 9);
    const auto lines = traceLines();
    EXPECT_EQ(countContaining(lines, before, "[GenreRouter]"), 1);
    EXPECT_EQ(countContaining(lines, before, " | take="), 0);
    EXPECT_EQ(studio.composition.takeRequest.lastTakeId, "KEEP-ME");
}

TEST(CompositionDriver, theNewEngineWritesTheTraceLineAndTheTakeFields)
{
    StudioContext studio;
    // A reference into the studio, so each change below affects the next song composed with it.
    auto& switches = studio.composition.listening;
    switches.newEngineEnabled = true;
    switches.listenSlotB = true;
    const auto& request = studio.composition.takeRequest;
    const auto notesOff = songtext::songText(compose(studio, "Trap", "dark", "", 9));

    // Set again so that this run starts with the switch on, whatever the first song left in it.
    switches.newEngineEnabled = true;
    const int before = traceLines().size();
    const auto style = composeStyle("Trap", "dark", "", 9, {}, {}, {}, studio);
    const auto lines = traceLines();
    ASSERT_EQ(countContaining(lines, before, " | take="), 1);
    // The take line must be the last one written.
    const auto line = lines[lines.size() - 1];
    EXPECT_TRUE(line.contains(" | take=" + request.lastTakeId + " genre="));
    EXPECT_TRUE(request.lastTakeId.endsWith("-B"));
    EXPECT_EQ(request.lastSeed, style.seed);
    // The line reports newEngine=0 although the run started with the switch on.
    EXPECT_TRUE(line.contains(" newEngine=0 styleFamily=trap "));
    // An empty reference is printed as a dash in brackets, so the fields stay in place.
    EXPECT_TRUE(line.contains(" refRaw=[-] refSong=[-] refArtist=[-] refSrc=none artistOnly=0 "));
    EXPECT_TRUE(logsFolder().getChildFile(kTakeLogsFolderName).getChildFile(request.lastTakeId + ".log").existsAsFile());

    switches.newEngineEnabled = false;
    // Turning the switch off gives the same notes as before, so it affects the logging but not the
    // music.
    EXPECT_EQ(songtext::songText(compose(studio, "Trap", "dark", "", 9)), notesOff);
}

TEST(CompositionDriver, linkLoopsInTheUsersMidiFoldersDoNotStopTheSong)
{
    StudioContext studio;
    // Loops are placed in the groove, melody and house folders, so more than one folder search
    // meets them.
    const juce::StringArray loopFolders { "Trap/MIDI/loops", "Trap/Melody MIDI/loops", "House/MIDI/Drum Grooves/loops" };
    const juce::File genres = genreFolder("trap").getParentDirectory();
    for (const auto& folder : loopFolders)
        hostile::makeLinkLoops(genres.getChildFile(folder));
    struct Case
    {
        const char* genre;
        int seed;
    };
    for (const Case& c : { Case { "trap", 1 }, Case { "trap", 2 }, Case { "trap", 3 }, Case { "house", 4 } })
    {
        SCOPED_TRACE(juce::String(c.genre) + " seed " + juce::String(c.seed));
        Arrangement song = composeArrangement(c.genre, "dark, confident", {}, c.seed, {}, {}, {}, studio);
        // Both MIDI passes run once more on the finished song, which must stay valid after being
        // changed again. A search that followed the loops would show as a hang rather than a
        // failed check.
        applyDrumGrooveMidi(song, juce::File());
        applyPhraseMidi(song, {});
        EXPECT_EQ(songtext::invariantFault(song), "");
    }
    for (const auto& folder : loopFolders)
        genres.getChildFile(folder).deleteRecursively(false);
}
