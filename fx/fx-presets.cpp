/*
 * Looks up named effect presets in fixed tables and returns their settings by value. Equaliser
 * names are tested row by row, by whole name or by fragment, and the first match wins. Delay,
 * reverb and limiter names share one template that wants an exact match after trimming and
 * lower-casing, and otherwise returns default settings. Equaliser, delay and reverb results then
 * pass through limits before they are returned. The tables are built on the first lookup and only
 * read afterwards.
 */
#include "fx/fx-presets.h"

#include <array>
#include <vector>

namespace
{
// How an equaliser row tests the lower-cased, space-free name.
enum class NameTest
{
    equals,
    contains
};

// One passing test is enough to choose the row. Only the first numBands entries of bands are
// copied out, so a row may list fewer than three.
struct EqPresetRow
{
    std::vector<std::pair<NameTest, const char*>> tests;
    int numBands;
    std::array<EqBand, 3> bands;
};

const EqBand flatLow { eqtype::lowShelf, 180.0f, 0.0f, 0.7f, 0, false };
const EqBand flatMid { eqtype::bell, 1200.0f, 0.0f, 0.8f, 0, false };
const EqBand flatHigh { eqtype::highShelf, 3200.0f, 0.0f, 0.7f, 0, false };

// Row order is priority: "Vocal Bright" meets the vocal row before the bright one and takes its
// bands. The flat row must stay first, because it also serves names that match nothing.
const std::vector<EqPresetRow>& eqPresetRows()
{
    static const std::vector<EqPresetRow> rows {
        { { { NameTest::equals, "" }, { NameTest::equals, "flat" }, { NameTest::equals, "none" }, { NameTest::equals, "presets" } },
          3, { flatLow, flatMid, flatHigh } },
        { { { NameTest::contains, "lowcut" }, { NameTest::equals, "hpf" }, { NameTest::contains, "highpass" } },
          1, { EqBand { eqtype::highPass, 80.0f, 0.0f, 0.707f, 1, false } } },
        { { { NameTest::contains, "highcut" }, { NameTest::equals, "lpf" }, { NameTest::contains, "lowpass" } },
          1, { EqBand { eqtype::lowPass, 12000.0f, 0.0f, 0.707f, 1, false } } },
        { { { NameTest::contains, "vocal" } },
          3, { EqBand { eqtype::highPass, 90.0f, 0.0f, 0.707f, 1, false }, EqBand { eqtype::bell, 350.0f, -3.0f, 1.2f, 0, false },
               EqBand { eqtype::bell, 4500.0f, 2.5f, 1.0f, 0, false } } },
        { { { NameTest::contains, "bass" } },
          3, { EqBand { eqtype::highPass, 30.0f, 0.0f, 0.707f, 0, false }, EqBand { eqtype::bell, 250.0f, -2.5f, 1.0f, 0, false },
               EqBand { eqtype::lowShelf, 80.0f, 1.5f, 0.7f, 0, false } } },
        { { { NameTest::contains, "bright" } },
          2, { EqBand { eqtype::highShelf, 6000.0f, 3.5f, 0.7f, 0, false }, EqBand { eqtype::bell, 3500.0f, 1.5f, 1.2f, 0, false } } },
        { { { NameTest::contains, "warm" } },
          3, { EqBand { eqtype::lowShelf, 150.0f, 2.0f, 0.7f, 0, false }, EqBand { eqtype::bell, 3000.0f, -2.0f, 0.9f, 0, false },
               EqBand { eqtype::highShelf, 10000.0f, -1.5f, 0.7f, 0, false } } },
    };
    return rows;
}

// The comparisons are case-sensitive, so key must already be lower-cased and free of spaces. A
// short word tested with equals has to be the whole key: "my hpf" arrives as "myhpf" and does not
// match "hpf".
bool rowMatches(const EqPresetRow& row, const juce::String& key)
{
    for (const auto& [test, word] : row.tests)
    {
        bool matched = test == NameTest::equals ? key == word : key.contains(word);
        if (matched)
            return true;
    }
    return false;
}

// Inner spaces survive here, unlike in the equaliser's key: " Dark Hall " finds "dark hall", while
// "darkhall" finds no row.
juce::String menuKey(const juce::String& name)
{
    return name.trim().toLowerCase();
}

// Names must be stored in lower case without outer spaces, since the key they are compared with
// has been through menuKey.
struct DelayPresetRow
{
    std::vector<const char*> names;
    DelaySettings settings;
};

// Fills DelaySettings by position, so the order of the list must follow that of the struct; the
// closing false is the same for every row.
DelaySettings delayRow(float timeMs, bool sync, int division, float feedback, float mix, float width, bool pingPong,
                       float lowCutHz, float highCutHz, float outputDb)
{
    return { timeMs, sync, division, feedback, mix, width, pingPong, lowCutHz, highCutHz, outputDb, false };
}

const std::vector<DelayPresetRow>& delayPresetRows()
{
    // The synced rows all carry a time of 375 and differ in division; only "slap" and "throw" are
    // unsynced, with times of their own, 95 and 420.
    static const std::vector<DelayPresetRow> rows {
        { { "slap" }, delayRow(95, false, 3, 0.12f, 0.18f, 0.85f, false, 0, 9000, 0) },
        { { "1/8 echo", "1/8" }, delayRow(375, true, 3, 0.35f, 0.22f, 1.0f, false, 0, 20000, 0) },
        { { "1/8 dotted", "1/8 d" }, delayRow(375, true, 8, 0.32f, 0.24f, 1.0f, false, 0, 20000, 0) },
        { { "1/4 echo", "1/4" }, delayRow(375, true, 2, 0.3f, 0.2f, 1.0f, false, 0, 20000, 0) },
        { { "ping pong", "pingpong" }, delayRow(375, true, 3, 0.4f, 0.28f, 1.15f, true, 0, 20000, 0) },
        { { "dark echo", "dark" }, delayRow(375, true, 8, 0.48f, 0.26f, 1.0f, false, 180, 3200, 0) },
        { { "wide echo", "wide" }, delayRow(375, true, 3, 0.36f, 0.24f, 1.35f, true, 0, 20000, 0) },
        { { "throw" }, delayRow(420, false, 3, 0.62f, 0.45f, 1.0f, false, 90, 6500, 0) },
        { { "ambient" }, delayRow(375, true, 6, 0.55f, 0.32f, 1.2f, false, 120, 5000, -1.5f) },
    };
    return rows;
}

struct ReverbPresetRow
{
    std::vector<const char*> names;
    ReverbSettings settings;
};

// Supplies the values that no reverb row varies: the false and 1 after preDelayMs, and the closing
// false. The list is positional, so a changed member order in ReverbSettings must be followed
// here.
ReverbSettings reverbRow(int type, float preDelayMs, float decaySec, float size, float damping, float lowCutHz,
                         float highCutHz, float width, float early, float mix, float outputDb)
{
    return { type, preDelayMs, false, 1, decaySec, size, damping, lowCutHz, highCutHz, width, early, mix, outputDb, false };
}

const std::vector<ReverbPresetRow>& reverbPresetRows()
{
    using namespace reverbtype;
    static const std::vector<ReverbPresetRow> rows {
        { { "tight room", "tight" }, reverbRow(room, 4, 0.45f, 0.22f, 0.55f, 140, 9000, 1.0f, 0.85f, 0.14f, 0) },
        { { "drum room", "drums" }, reverbRow(room, 8, 0.85f, 0.35f, 0.5f, 160, 10000, 0.95f, 0.8f, 0.16f, 0) },
        { { "vocal plate", "vocal" }, reverbRow(plate, 18, 2.2f, 0.5f, 0.35f, 120, 14000, 1.0f, 0.3f, 0.18f, 0) },
        { { "bright plate", "bright" }, reverbRow(plate, 12, 1.8f, 0.48f, 0.18f, 100, 18000, 1.0f, 0.28f, 0.17f, 0) },
        { { "dark plate" }, reverbRow(plate, 22, 2.6f, 0.55f, 0.7f, 180, 4500, 1.0f, 0.25f, 0.16f, 0) },
        { { "small hall" }, reverbRow(hall, 20, 1.4f, 0.55f, 0.48f, 90, 12000, 1.0f, 0.45f, 0.15f, 0) },
        { { "large hall" }, reverbRow(hall, 35, 3.8f, 0.82f, 0.42f, 70, 12000, 1.0f, 0.35f, 0.18f, 0) },
        { { "dark hall" }, reverbRow(hall, 40, 4.5f, 0.88f, 0.75f, 110, 3800, 1.0f, 0.3f, 0.17f, 0) },
        { { "ambient" }, reverbRow(ambient, 28, 6.5f, 0.9f, 0.6f, 100, 7000, 1.0f, 0.18f, 0.22f, -1) },
        { { "dream" }, reverbRow(ambient, 45, 9, 0.95f, 0.55f, 90, 9000, 1.0f, 0.12f, 0.28f, -1.5f) },
        { { "short verb", "short" }, reverbRow(chamber, 6, 0.55f, 0.28f, 0.5f, 130, 11000, 1.0f, 0.65f, 0.12f, 0) },
    };
    return rows;
}

struct LimiterPresetRow
{
    std::vector<const char*> names;
    LimiterSettings settings;
};

// Fixes the three values between stereoLink and autoRelease for every row; a preset that needs
// another value there needs a new parameter.
LimiterSettings limiterRow(float inputDb, float ceilingDb, float releaseMs, float lookaheadMs, float stereoLink, bool autoRelease)
{
    return { inputDb, ceilingDb, releaseMs, lookaheadMs, stereoLink, true, 0.0f, false, autoRelease };
}

const std::vector<LimiterPresetRow>& limiterPresetRows()
{
    static const std::vector<LimiterPresetRow> rows {
        { { "transparent" }, limiterRow(0, -0.3f, 180, 0.5f, 1.0f, false) },
        { { "gentle control", "gentle" }, limiterRow(1.5f, -1, 140, 2, 1.0f, false) },
        { { "loud" }, limiterRow(4, -1, 80, 2.5f, 1.0f, true) },
        { { "drum control", "drums" }, limiterRow(2, -0.5f, 60, 3, 0.85f, false) },
        { { "808 control", "808" }, limiterRow(1, -0.3f, 220, 4, 1.0f, true) },
        { { "vocal control", "vocal" }, limiterRow(2.5f, -1, 110, 2, 1.0f, false) },
        { { "master clean", "clean" }, limiterRow(0.5f, -1, 150, 2, 1.0f, false) },
        { { "master loud" }, limiterRow(5, -0.8f, 70, 3, 1.0f, true) },
    };
    return rows;
}

// Scans from the top and returns a copy of the first row with an equal name, so a name repeated
// further down the same table would never be reached. The fallback is copied too, which lets
// callers pass a temporary.
template <typename Row, typename Settings>
Settings namedSettings(const std::vector<Row>& rows, const juce::String& name, const Settings& fallback)
{
    juce::String key = menuKey(name);
    for (const auto& row : rows)
        for (const char* candidate : row.names)
            if (key == candidate)
                return row.settings;
    return fallback;
}
} // namespace

ParametricEqState eqPresetFromName(const juce::String& name)
{
    // Every space goes, inner ones included, so "Low Cut" becomes "lowcut" and finds the high-pass
    // row. Other separators stay: "low-cut" matches nothing and ends up flat.
    juce::String key = name.toLowerCase().removeCharacters(" ");
    ParametricEqState state;
    state.bypass = false;
    // Starting on the first row keeps chosen valid when the loop finds no match.
    const EqPresetRow* chosen = &eqPresetRows().front();
    for (const auto& row : eqPresetRows())
    {
        if (rowMatches(row, key))
        {
            chosen = &row;
            break;
        }
    }
    state.numBands = chosen->numBands;
    for (int i = 0; i < chosen->numBands; ++i)
        state.bands[i] = chosen->bands[static_cast<size_t>(i)];
    // Comes after the copy so that it works on the final bands and count.
    sanitiseEqParams(state);
    return state;
}

DelaySettings delayPresetFromName(const juce::String& name)
{
    // The limits below apply to the default settings as well as to a table row, so the zero low
    // cuts and 20000 high cuts in the table are also subject to the shared clamps.
    DelaySettings settings = namedSettings(delayPresetRows(), name, DelaySettings {});
    settings.lowCutHz = clampedLowCutHz(settings.lowCutHz);
    settings.highCutHz = clampedHighCutHz(settings.highCutHz);
    return settings;
}

ReverbSettings reverbPresetFromName(const juce::String& name)
{
    ReverbSettings settings = namedSettings(reverbPresetRows(), name, ReverbSettings {});
    // Works on a copy, so the table keeps its own values. The present rows already lie inside
    // these four ranges: "dream" has early 0.12, mix 0.28 and output -1.5. The limits matter for a
    // row edited beyond them.
    settings.width = clampSetting(settings.width, 0.0f, 1.0f);
    settings.early = clampSetting(settings.early, 0.0f, 1.0f);
    settings.mix = clampSetting(settings.mix, 0.0f, 1.0f);
    settings.outputDb = clampSetting(settings.outputDb, -12.0f, 6.0f);
    return settings;
}

LimiterSettings limiterPresetFromName(const juce::String& name)
{
    // No limits are applied here, so a limiter row must itself hold values fit for use.
    return namedSettings(limiterPresetRows(), name, LimiterSettings {});
}
