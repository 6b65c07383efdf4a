/*
 * Turns the record of one composed song into a single line of key=value text and passes it to the
 * logs. makeCompositionTrace starts the record from the strategy and the genre profile, and a
 * caller can then fill the remaining fields. appendCompositionTrace takes the filled record, has
 * formatCompositionTrace build the text and sends it on. The small helpers decide how lists,
 * budgets, counts and blank texts look in that line. No state is kept between calls, so the line
 * depends on the record alone.
 */
#include "composer/composition-trace.h"

#include "common/decimal-text.h"
#include "genres/take-logs.h"
#include "song/key-names.h"

#include <algorithm>

namespace
{
constexpr const char* kUnsetMotif = "unset";
constexpr const char* kSinglePhrase = "AA";
constexpr const char* kEmptyMark = "-";
constexpr const char* kNoReferenceSource = "none";
constexpr const char* kRestLabelPrefix = "rest";

juce::String fixed(float value, int decimals)
{
    return decimaltext::halfUp(value, decimals);
}

juce::String bracketed(const juce::StringArray& items)
{
    return "[" + items.joinIntoString(",") + "]";
}

// Puts a mark in place of an empty text, so that a key such as "take=" is still followed by a
// value.
juce::String orMark(const juce::String& text, const char* mark)
{
    return text.isEmpty() ? juce::String(mark) : text;
}

// Entries are joined by ";" and the weight is printed after "id=". A name "a", count 2, group "g",
// weight 0.5 and detail "d" give "[a@2/g/id=0.50/d]"; an empty budget gives "[]".
juce::String budgetText(const std::vector<TraceBudgetEntry>& budget)
{
    juce::StringArray entries;
    for (const auto& entry : budget)
        entries.add(entry.name + "@" + juce::String(entry.count) + "/" + entry.group + "/id=" + fixed(entry.weight, 2) + "/"
                    + entry.detail);
    return "[" + entries.joinIntoString(";") + "]";
}

// A stored count of 1 or more wins. Otherwise the number of motif steps stands in, rests included:
// a count of 0 with 8 steps prints 8.
int noteCountOf(const CompositionTrace& trace)
{
    return trace.noteCount >= 1 ? trace.noteCount : static_cast<int>(trace.steps.size());
}

// Zero means "not counted yet" here, so the steps are searched instead. A step that has both a
// rest label and length 0 is counted once.
int restCountOf(const CompositionTrace& trace)
{
    if (trace.restCount != 0)
        return trace.restCount;
    return static_cast<int>(std::count_if(trace.steps.begin(), trace.steps.end(), [](const TraceMotifStep& step) {
        return step.label.startsWith(kRestLabelPrefix) || step.length == 0;
    }));
}
} // namespace

CompositionTrace makeCompositionTrace(const StrategyProfile& strategy, const GenreProfile& genreProfile)
{
    CompositionTrace trace;
    trace.genre = strategy.genre;
    trace.seed = strategy.seed;
    trace.bpm = strategy.bpm;
    trace.prog = strategy.progressionName;
    trace.density = strategy.density;
    // The scale name follows the key after " / ", so this one field holds two facts and contains
    // spaces; a reader of the log cannot split the line on spaces alone.
    trace.key = keyName(strategy.rootNote, strategy.isMinor) + " / " + strategy.scaleName;
    trace.profile = genreProfile.id;
    trace.humanize = genreProfile.melody.humanize;
    // These values stay in the line when no later writer replaces them, which shows that the motif
    // stage left no data.
    trace.strategy = kUnsetMotif;
    trace.motif = kUnsetMotif;
    trace.motifVariant = kUnsetMotif;
    trace.phrase = kSinglePhrase;
    trace.newEngine = false;
    return trace;
}

juce::String formatCompositionTrace(const CompositionTrace& trace)
{
    juce::String line;
    line << "take=" << orMark(trace.takeId, kEmptyMark);
    line << " genre=" << trace.genre << " profile=" << trace.profile << " strategy=" << trace.strategy;
    // Widening the unsigned seed keeps its full range: 4294967295 prints as that number and not as
    // a negative one.
    line << " seed=" << juce::String(static_cast<juce::uint64>(trace.seed));
    line << " bpm=" << fixed(trace.bpm, 1);
    line << " key=" << trace.key << " prog=" << trace.prog;
    line << " density=" << fixed(trace.density, 2) << " humanize=" << fixed(trace.humanize, 2);
    if (trace.humDetail.isNotEmpty())
        line << " humDetail=" << trace.humDetail;
    line << " notes=" << juce::String(noteCountOf(trace));
    line << " rests=" << juce::String(restCountOf(trace));
    line << " newEngine=" << (trace.newEngine ? "1" : "0");
    line << " styleFamily=" << trace.styleFamily << " motifId=" << trace.motifId;
    line << " motif=" << trace.motif << "/" << trace.motifVariant;
    line << " rhythmFp=[" << trace.rhythmFp << "]" << " anchors=[" << trace.anchors << "]";
    line << " sil=" << fixed(trace.sil, 2) << " gesture=" << trace.gesture << " pitchStrat=" << trace.pitchStrat;
    line << " xf=" << bracketed(trace.xf);
    line << " xfBudget=" << budgetText(trace.xfBudget);
    line << " phrase=" << trace.phrase << " phraseFn=" << bracketed(trace.phraseFn);
    line << " 808=" << trace.eight08 << "/root=" << juce::String(trace.eight08Root) << "/req=" << juce::String(trace.eight08Req)
         << "/src=" << trace.eight08Src;
    line << " inst=" << trace.instFamily << "/" << trace.instId << "/pen=" << fixed(trace.instPen, 2);
    line << " roles=" << bracketed(trace.roles) << " fams=" << bracketed(trace.fams) << " perf=" << bracketed(trace.perf)
         << " voic=" << bracketed(trace.voic);
    if (trace.motifHint.isNotEmpty())
        line << " motifHint=" << trace.motifHint;
    line << " trend=" << trace.trendName << "@" << trace.trendVersion << "/w=" << fixed(trace.trendWeight, 2);
    line << " refRaw=[" << orMark(trace.refRaw, kEmptyMark) << "]" << " refSong=[" << orMark(trace.refSong, kEmptyMark) << "]"
         << " refArtist=[" << orMark(trace.refArtist, kEmptyMark) << "]";
    line << " refSrc=" << orMark(trace.refSrc, kNoReferenceSource);
    line << " artistOnly=" << (trace.artistOnly ? "1" : "0");
    line << " q=" << fixed(trace.q, 2);
    return line;
}

void appendCompositionTrace(const CompositionTrace& trace)
{
    // The shared log gets its line whether or not there is a take id. Both logs receive the same
    // text, since the trace does not change between the two format calls.
    appendCompositionTraceLine(formatCompositionTrace(trace));
    if (trace.takeId.isNotEmpty())
        appendTakeLogLine(trace.takeId, formatCompositionTrace(trace));
}
