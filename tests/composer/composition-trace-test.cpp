/*
 * Pins down, character for character, how a composition trace becomes one line of text and how
 * that line reaches the logs. The formatting tests take a hand-filled trace, or one made from
 * strategyOf and a genre profile, through formatCompositionTrace and compare the text. The last
 * two tests append to log files on disk and read them back, looking only at the newest line
 * because both extend the same shared log.
 */
#include "composer/composition-trace.h"

#include "genres/take-logs.h"

#include <gtest/gtest.h>

namespace
{
// Two tests compare with this text: the one for an untouched trace and the one for the shared log.
// A key that is added, moved or given another default has to change here too. Some empty values
// print nothing, others a fallback such as unset, none or -.
constexpr const char* kDefaultLine =
    "take=- genre=generic profile= strategy= seed=1 bpm=120.0 key= prog= density=0.50 humanize=0.00 notes=0 rests=0"
    " newEngine=0 styleFamily= motifId= motif=/ rhythmFp=[] anchors=[] sil=0.00 gesture= pitchStrat= xf=[] xfBudget=[]"
    " phrase= phraseFn=[] 808=/root=36/req=36/src=unset inst=//pen=0.00 roles=[] fams=[] perf=[] voic=[]"
    " trend=none@0/w=0.00 refRaw=[-] refSong=[-] refArtist=[-] refSrc=none artistOnly=0 q=0.00";

StrategyProfile strategyOf(int rootNote, bool minor, uint32_t seed)
{
    // Bpm and density lie exactly halfway between two printed values and are exact in binary, so
    // they show that halves round up: 142.25 prints as 142.3 and 0.125 as 0.13.
    StrategyProfile strategy;
    strategy.genre = "trap";
    strategy.bpm = 142.25f;
    strategy.rootNote = rootNote;
    strategy.isMinor = minor;
    strategy.scaleName = "Natural Minor";
    strategy.progressionName = "i-VI-III-VII";
    strategy.density = 0.125f;
    strategy.seed = seed;
    return strategy;
}

juce::String valueAfter(const juce::String& line, const juce::String& key)
{
    // Pass the key with its leading space, so that it can't match the tail of a longer key. The
    // value ends at the next space, so one that contains spaces comes back cut short.
    return line.fromFirstOccurrenceOf(key, false, false).upToFirstOccurrenceOf(" ", false, false);
}

juce::StringArray linesOf(const juce::File& file)
{
    juce::StringArray lines;
    // Splitting on the line feed alone leaves the carriage return on each line, which is why the
    // log tests expect a closing \r. Dropping the empty piece after the final break makes the last
    // element the newest entry.
    lines.addTokens(file.loadFileAsString(), "\n", "");
    lines.removeEmptyStrings();
    return lines;
}

int filesIn(const juce::File& folder)
{
    return folder.isDirectory() ? folder.getNumberOfChildFiles(juce::File::findFiles) : 0;
}
} // namespace

TEST(CompositionTrace, aNewTraceFormatsEveryKeyInOrder)
{
    EXPECT_EQ(formatCompositionTrace(CompositionTrace {}), kDefaultLine);
}

TEST(CompositionTrace, madeFromTheStrategyAndTheGenreProfile)
{
    GenreProfile genreProfile;
    genreProfile.id = "trap";
    genreProfile.melody.humanize = 0.375f;
    const auto trace = makeCompositionTrace(strategyOf(9, true, 77), genreProfile);
    const auto line = formatCompositionTrace(trace);
    EXPECT_TRUE(line.startsWith("take=- genre=trap profile=trap strategy=unset seed=77 bpm=142.3"
                                " key=A minor / Natural Minor prog=i-VI-III-VII density=0.13 humanize=0.38 notes=0 rests=0"
                                " newEngine=0 styleFamily= motifId= motif=unset/unset "))
        << line;
    EXPECT_TRUE(line.contains(" phrase=AA phraseFn=[] 808=/root=36/req=36/src=unset inst=//pen=0.00 "));
    EXPECT_TRUE(line.contains(" trend=none@0/w=0.00 refRaw=[-] refSong=[-] refArtist=[-] refSrc=none artistOnly=0 q=0.00"));
}

TEST(CompositionTrace, keyNamesWrapAndTheSeedPrintsUnsigned)
{
    GenreProfile genreProfile;
    struct Case
    {
        int root;
        bool minor;
        const char* key;
    };
    // Roots outside 0 to 11 wrap by octaves: -1 becomes 11, B, and 14 becomes 2, D. The scale name
    // is appended as given, whatever the minor flag says.
    const Case cases[] { { -1, true, "B minor / Natural Minor" }, { 14, false, "D major / Natural Minor" },
                         { 9, true, "A minor / Natural Minor" }, { 3, false, "Eb major / Natural Minor" } };
    for (const auto& c : cases)
        EXPECT_EQ(makeCompositionTrace(strategyOf(c.root, c.minor, 1), genreProfile).key, c.key);

    const auto line = formatCompositionTrace(makeCompositionTrace(strategyOf(0, true, static_cast<uint32_t>(-1)), genreProfile));
    EXPECT_EQ(valueAfter(line, " seed="), "4294967295");
}

TEST(CompositionTrace, optionalKeysAppearOnlyWhenSet)
{
    CompositionTrace trace;
    trace.humDetail = "swing8";
    trace.motifHint = "call_response";
    const auto line = formatCompositionTrace(trace);
    EXPECT_TRUE(line.contains(" humanize=0.00 humDetail=swing8 notes=0"));
    EXPECT_TRUE(line.contains(" voic=[] motifHint=call_response trend=none@0"));
    EXPECT_FALSE(formatCompositionTrace(CompositionTrace {}).contains("humDetail"));
    EXPECT_FALSE(formatCompositionTrace(CompositionTrace {}).contains("motifHint"));
}

TEST(CompositionTrace, listsBudgetsStepsAndReferencesAreWrittenInTheirForms)
{
    CompositionTrace trace;
    trace.takeId = "TRP-00042-A";
    trace.xf = { "lead", "pad" };
    // The written order differs from the field order: the first budget becomes
    // lead@3/top/id=0.63/main. The empty second field of the pad leaves a bare slash at the end.
    trace.xfBudget = { { "lead", "main", "top", 0.625f, 3 }, { "pad", "", "bed", 0.5f, 1 } };
    trace.phraseFn = { "call", "answer" };
    // All four steps count as notes, and the two that are not hits also count as rests, which
    // gives notes=4 rests=2 while no count is set.
    trace.steps = { { 0, 2, "hit" }, { 2, 0, "" }, { 4, 1, "rest-long" }, { 5, 1, "hit" } };
    trace.roles = { "lead", "counter" };
    trace.fams = { "bells", "pad" };
    trace.perf = { "pluck" };
    trace.voic = { "A", "A" };
    trace.eight08 = "808 Long";
    trace.eight08Root = -2;
    trace.instFamily = "bells";
    trace.instId = "bell-glass";
    // As a float, 1.005 lies slightly below its decimal value, so it prints as 1.00 and not 1.01.
    trace.instPen = 1.005f;
    trace.refRaw = "Some Song";
    trace.refSong = "Some Song";
    trace.refArtist = "Someone";
    trace.refSrc = "";
    trace.artistOnly = true;
    trace.newEngine = true;
    const auto line = formatCompositionTrace(trace);
    EXPECT_TRUE(line.startsWith("take=TRP-00042-A genre=generic"));
    EXPECT_TRUE(line.contains(" notes=4 rests=2 newEngine=1 "));
    EXPECT_TRUE(line.contains(" xf=[lead,pad] xfBudget=[lead@3/top/id=0.63/main;pad@1/bed/id=0.50/] phrase= phraseFn=[call,answer] "));
    EXPECT_TRUE(line.contains(" 808=808 Long/root=-2/req=36/src=unset inst=bells/bell-glass/pen=1.00 "));
    EXPECT_TRUE(line.contains(" roles=[lead,counter] fams=[bells,pad] perf=[pluck] voic=[A,A] trend="));
    EXPECT_TRUE(line.endsWith(" refRaw=[Some Song] refSong=[Some Song] refArtist=[Someone] refSrc=none artistOnly=1 q=0.00"));

    // Once set, the counts are printed as stored, even a negative one, and no longer follow the
    // steps.
    trace.noteCount = 9;
    trace.restCount = -1;
    EXPECT_TRUE(formatCompositionTrace(trace).contains(" notes=9 rests=-1 "));
}

TEST(CompositionTrace, anEmptyTakeIdWritesOnlyTheSharedLog)
{
    const auto takes = logsFolder().getChildFile(kTakeLogsFolderName);
    const int takeFilesBefore = filesIn(takes);
    appendCompositionTrace(CompositionTrace {});
    EXPECT_EQ(filesIn(takes), takeFilesBefore);
    const auto lines = linesOf(compositionTraceFile());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[lines.size() - 1].endsWith(juce::String(" | ") + kDefaultLine + "\r"));
}

TEST(CompositionTrace, aTakeIdAlsoWritesTheTakesOwnLogWithSafeName)
{
    CompositionTrace trace;
    trace.takeId = "HH/00077\\B-P";
    // Carriage return and line feed each turn into one space, so this break becomes two spaces and
    // the entry stays on one line.
    trace.refRaw = "line\r\nbreak";
    const auto before = juce::Time::currentTimeMillis();
    appendCompositionTrace(trace);
    const auto after = juce::Time::currentTimeMillis();

    const auto takeFile = logsFolder().getChildFile(kTakeLogsFolderName).getChildFile("HH-00077-B-P.log");
    ASSERT_TRUE(takeFile.existsAsFile());
    for (const auto& file : { takeFile, compositionTraceFile() })
    {
        const auto text = file.loadFileAsString();
        EXPECT_TRUE(text.endsWith("\r\n"));
        const auto lines = linesOf(file);
        const auto last = lines[lines.size() - 1];
        EXPECT_TRUE(last.endsWith(" | " + formatCompositionTrace(trace).replace("\r", " ").replace("\n", " ") + "\r")) << last;
        const auto stamp = last.upToFirstOccurrenceOf(" | ", false, false);
        EXPECT_TRUE(stamp.containsOnly("0123456789"));
        EXPECT_GE(stamp.getLargeIntValue(), before);
        EXPECT_LE(stamp.getLargeIntValue(), after);
    }
}
