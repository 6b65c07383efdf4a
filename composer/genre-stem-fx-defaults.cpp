/*
 * Works out a starting effect setup for each stem of a composed song. Genre and mood text become a
 * set of style flags, the note count becomes a density, and a table of rules turns both into seven
 * knob values per channel. The knobs are then expanded into detailed effect parameters, and songs
 * of the trap family have some of those parameters replaced. The order matters: knobs first,
 * expansion second, overrides last. The final step stores the result in the bank, logs one line
 * and publishes it.
 */
#include "composer/genre-stem-fx-defaults.h"

#include "genres/drill-family.h"
#include "genres/genre-vocabulary.h"

#include <array>
#include <cstdio>

namespace
{
namespace mood
{
// Each flag has its own bit, so a style can hold several at once and one case can test a union
// such as trapLike | house.
constexpr unsigned country = 1u << 0;
constexpr unsigned hard = 1u << 1;
constexpr unsigned boombap = 1u << 2;
constexpr unsigned bright = 1u << 3;
constexpr unsigned dark = 1u << 4;
constexpr unsigned house = 1u << 5;
constexpr unsigned soft = 1u << 6;
constexpr unsigned smooth = 1u << 7;
constexpr unsigned rnb = 1u << 8;
constexpr unsigned trapLike = 1u << 9;
} // namespace mood

// One knob value: the first case whose flags hold wins, else the fallback plus a density term.
struct KnobCase
{
    // One shared bit is enough for a match. Zero marks an unused slot, which knobValue skips.
    unsigned whenAny = 0;
    float value = 0.0f;
};

struct KnobRule
{
    // Order is priority. For melody delay a style that is both hard and soft gets .18, because the
    // hard case is listed before the soft one; for melody reverb soft comes first and gives .32
    // instead of .26.
    KnobCase cases[4] {};
    float otherwise = 0.0f;
    float perDensity = 0.0f;
};

// With no cases and no density term, the knob has the same value for every style and song.
constexpr KnobRule fixed(float value) { return { {}, value, 0.0f }; }

using mood::bright, mood::boombap, mood::country, mood::dark, mood::hard, mood::house, mood::rnb, mood::smooth,
    mood::soft, mood::trapLike;

constexpr int knobCount = 7;
// These two indexes point at the MELODY row and the reverb column of knobTable, so they must move
// with any reordering there.
constexpr int melodyChannel = 6;
constexpr int melodyReverbKnob = 5;

// Rows KICK .. MELODY; columns eqLow, eqMid, eqHigh, comp, delay, reverb, limit.
constexpr std::array<std::array<KnobRule, knobCount>, 7> knobTable { {
    { { { { { country, .52f }, { hard, .62f } }, .58f },
        { { { boombap, .54f } }, .48f },
        fixed(.42f),
        { { { country, .28f }, { hard, .48f } }, .38f },
        fixed(0.0f),
        { { { country, .04f } }, .02f },
        { {}, .18f, .08f } } },
    { { fixed(.46f),
        { { { boombap, .58f } }, .54f },
        { { { bright, .6f }, { dark, .48f } }, .55f },
        { {}, .32f, .1f },
        { { { country, 0.0f }, { hard, .06f } }, .02f },
        { { { country, .1f }, { soft, .16f } }, .12f },
        fixed(.12f) } },
    { { fixed(.4f),
        fixed(.48f),
        { { { dark, .52f } }, .62f },
        fixed(.18f),
        { { { house, .1f } }, .04f },
        { { { soft, .14f } }, .08f },
        fixed(.08f) } },
    { { fixed(.48f),
        fixed(.52f),
        fixed(.58f),
        fixed(.15f),
        { { { trapLike | house, .14f } }, .08f },
        { { { smooth, .18f } }, .12f },
        fixed(.06f) } },
    { { { { { country, .58f }, { hard, .68f } }, .6f },
        fixed(.44f),
        fixed(.38f),
        fixed(.42f),
        fixed(0.0f),
        fixed(0.0f),
        { {}, .22f, .08f } } },
    { { { { { country, .55f } }, .58f },
        { { { country, .52f } }, .46f },
        fixed(.42f),
        fixed(.35f),
        fixed(0.0f),
        { { { country, .04f } }, .02f },
        fixed(.15f) } },
    { { { { { dark, .44f } }, .48f },
        { { { country, .54f }, { rnb, .52f } }, .5f },
        { { { bright, .62f }, { dark, .46f } }, .55f },
        { { { soft, .22f } }, .18f },
        { { { country, .08f }, { house | hard, .18f }, { soft, .14f } }, .1f },
        { { { country, .16f }, { soft, .32f }, { hard, .26f }, { boombap, .2f } }, .22f },
        fixed(.08f) } },
} };

// A dark melody sits in a little more room, up to this much reverb.
constexpr float darkMelodyReverbLift = .06f;
constexpr float darkMelodyReverbLimit = .4f;

// Notes in a song that count as fully dense.
constexpr float denseNoteCount = 160.0f;

float knobValue(const KnobRule& rule, unsigned flags, float density)
{
    for (const auto& c : rule.cases)
        if (c.whenAny != 0 && (flags & c.whenAny) != 0)
            return c.value;
    // Density counts only when no case matched. For the kick limit, 80 notes give density 0.5 and
    // so .18 + .08 * 0.5 = .22.
    return rule.otherwise + rule.perDensity * density;
}

bool containsAny(const juce::String& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text.contains(word))
            return true;
    return false;
}

// Mood words match as substrings of the lower-cased text, so "darkest" sets dark, and one text can
// set both dark and bright. The genre is tested as profile and as normalised id, since either may
// carry the name.
unsigned styleFlags(const juce::String& genre, const juce::String& moodText)
{
    juce::String profile = genreProfileId(genre);
    juce::String id = normaliseGenreId(genre);
    juce::String m = moodText.toLowerCase();
    auto either = [&](const char* name) { return profile == name || id == name; };

    unsigned flags = 0;
    if (containsAny(m, { "dark", "sad", "cold", "moody" }))
        flags |= dark;
    if (containsAny(m, { "bright", "happy", "uplifting", "energetic" }))
        flags |= bright;
    if (containsAny(m, { "chill", "smooth", "romantic" }) || id == "rnb" || id == "lofi")
        flags |= smooth;
    if (either("country"))
        flags |= country;
    if (either("rnb"))
        flags |= rnb;
    if (either("boombap"))
        flags |= boombap;
    if (either("house"))
        flags |= house;
    if (profile == "trap" || id == "trap" || id == "phonk")
        flags |= trapLike;
    // hard and soft are derived from flags set above, so these two tests have to stay after them.
    if ((flags & trapLike) != 0 || isDrillFamily(profile) || id == "drill")
        flags |= hard;
    if ((flags & (smooth | rnb)) != 0)
        flags |= soft;
    return flags;
}

float songDensity(const Arrangement& song)
{
    // Notes are summed over every track, not per stem, so all channels share one density; 160
    // notes or more count as 1.
    size_t notes = 0;
    for (const auto& track : song.tracks)
        notes += track.notes.size();
    return clampSetting(static_cast<float>(notes) / denseNoteCount, 0.0f, 1.0f);
}

// The index order here must match the column order of knobTable.
void setKnobs(StemFxParams& p, const std::array<float, knobCount>& k)
{
    p.eqLow = k[0];
    p.eqMid = k[1];
    p.eqHigh = k[2];
    p.comp = k[3];
    p.delay = k[4];
    p.reverb = k[5];
    p.limit = k[6];
}

// Only the wet levels are zeroed; the delay and reverb knob values stay as they were.
void silenceEffects(StemFxParams& p)
{
    p.delayMix = 0.0f;
    p.reverbWet = 0.0f;
}

EqBand highPass(float freq)
{
    return { eqtype::highPass, freq, 0.0f, 0.707f, 0, false };
}

// Trap keeps its drums and low end dry and gives the melody a tempo-locked slap and a short room.
void applyTrapOverrides(StemFxChannels& channels)
{
    // The snare and melody are left out because they keep some effect, set separately below.
    for (TrackId track : { TrackId::Kick, TrackId::Hats, TrackId::Perc, TrackId::Eight08s, TrackId::Bass })
        silenceEffects(channels[static_cast<size_t>(trackIndex(track))]);

    StemFxParams& snare = channels[static_cast<size_t>(trackIndex(TrackId::Snare))];
    snare.delayMix = 0.0f;
    snare.reverbWet = 0.035f;

    StemFxParams& eight08 = channels[static_cast<size_t>(trackIndex(TrackId::Eight08s))];
    eight08.eq.bands[0] = highPass(27.0f);
    eight08.compRatio = 1.6f;

    StemFxParams& melody = channels[static_cast<size_t>(trackIndex(TrackId::Melody))];
    melody.eq.bands[0] = highPass(180.0f);
    melody.delaySync = true;
    melody.delayDivision = 3;
    melody.delayFeedback = 0.16f;
    melody.delayMix = 0.055f;
    melody.delayLowCut = 300.0f;
    melody.delayHighCut = 3800.0f;
    melody.reverbDecaySec = 0.85f;
    melody.reverbWet = 0.085f;
    melody.reverbLowCut = 350.0f;
    melody.reverbHighCut = 5200.0f;
}
} // namespace

StemFxChannels genreStemFxChannels(const juce::String& genre, const juce::String& moodText, const Arrangement& song)
{
    unsigned flags = styleFlags(genre, moodText);
    float density = songDensity(song);

    StemFxChannels channels {};
    // Table rows are matched to channels by position. A channel beyond the seven rows keeps its
    // default knobs but is still expanded below.
    for (size_t channel = 0; channel < knobTable.size(); ++channel)
    {
        std::array<float, knobCount> knobs {};
        for (size_t k = 0; k < knobs.size(); ++k)
            knobs[k] = knobValue(knobTable[channel][k], flags, density);
        // The largest melody reverb in the table is .32, which lifts to .38, so the cap takes
        // effect only if the table values are raised.
        if (channel == melodyChannel && (flags & dark) != 0)
            knobs[melodyReverbKnob] = std::min(knobs[melodyReverbKnob] + darkMelodyReverbLift, darkMelodyReverbLimit);
        setKnobs(channels[channel], knobs);
    }
    // This has to run before the trap overrides, which write detailed parameters directly and must
    // have the last word.
    for (auto& channel : channels)
        stemFxFromKnobs(channel);

    // This tests the song's own family, not the trapLike flag, so a phonk genre alone gets the
    // trap knob values but not these overrides.
    if (song.family == "trap")
        applyTrapOverrides(channels);
    return channels;
}

// melRev shows the melody's reverb knob, not the reverbWet level that the trap overrides set, and
// fam shows the normalised genre id, not song.family.
juce::String stemFxDefaultsLine(const juce::String& genre, const Arrangement& song, const StemFxChannels& channels)
{
    return "StemMixFx defaults genre=" + genre + " fam=" + normaliseGenreId(genre) + " gid=" + genreProfileId(genre)
           + " density=" + juce::String(songDensity(song), 2)
           + " melRev=" + juce::String(channels[melodyChannel].reverb, 2) + "\n";
}

void genreStemFxDefaults(StemFxBank& bank, const juce::String& genre, const juce::String& moodText,
                         const Arrangement& song)
{
    // All channel settings are replaced, so earlier edits in the bank are lost. Publishing comes
    // last, once the new set is complete.
    bank.params = genreStemFxChannels(genre, moodText, song);
    std::fputs(stemFxDefaultsLine(genre, song, bank.params).toRawUTF8(), stderr);
    std::fflush(stderr);
    bank.publishParams();
}
