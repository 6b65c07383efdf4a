/*
 * Translates the words of an emotion into darkness, energy, density, swing, key, scale and tempo,
 * and shapes the dark hip-hop pocket. At most one mood group applies: dark words are tested first,
 * then the table from the top. Density, swing and tempo are changed relative to what the style
 * holds, so they must be set beforehand, and a second run would change them again. The pocket is
 * split in two: isDarkHipHop only answers, and applyDarkPocket does the writing.
 */
#include "style/mood-rules.h"

#include "song/parsed-style.h"
#include "style/style-vocabulary.h"

#include <algorithm>
#include <array>

namespace
{
constexpr float kNeutralDarkness = 0.5f;
constexpr float kNeutralEnergy = 0.65f;

enum class MinorRule
{
    Unchanged,
    Minor,
    Major,
    MinorWhenConfidentTrap
};

// Darkness and energy replace the style's values, while the factors and additions adjust them. A
// scaleIndex of -1 lets the key choose the scale.
struct MoodGroup
{
    const char* words;
    float darkness, energy;
    float densityFactor;
    float densityAdd;
    float swingAdd;
    int scaleIndex;
    MinorRule minor;
    float tempoFactor;
};

// The dark group is handled on its own (its hip-hop branch differs), so it is not a row here.
constexpr const char* kDarkWords = "dark|evil|sinister|horror|night|shadow";
constexpr const char* kHorrorWords = "evil|sinister|horror";
constexpr const char* kPlainDarkWords = "dark|night|shadow|noir|moody";
constexpr const char* kConfidentWords = "hype|confident";

// The first matching row wins, so the order matters: "sad party" gets the party row, which stands
// above the sad one.
constexpr std::array<MoodGroup, 8> kMoodGroups { {
    { "aggressive|rage|angry|hard|heavy|violent|drill", 0.8f, 0.95f, 1.0f, 0.2f, 0.0f, 3, MinorRule::Minor, 1.04f },
    { "euphoric|happy|joy|uplifting|summer|party|hype|energetic|confident", 0.2f, 0.9f, 1.0f, 0.0f, 0.0f, -1, MinorRule::MinorWhenConfidentTrap, 1.03f },
    { "sad|melanchol|heartbreak|lonely|cry|blue|grief", 0.75f, 0.35f, 0.7f, 0.0f, 0.06f, 1, MinorRule::Minor, 0.92f },
    { "romantic|love|sensual|sexy|intimate|soft", 0.4f, 0.45f, 1.0f, 0.0f, 0.08f, 2, MinorRule::Minor, 0.94f },
    { "chill|calm|relaxed|lofi|laid|smooth|hazy", 0.45f, 0.3f, 0.65f, 0.0f, 0.1f, 2, MinorRule::Unchanged, 0.9f },
    { "nostalg|retro|memory|throwback|80s|90s", 0.4f, 0.55f, 1.0f, 0.0f, 0.0f, 6, MinorRule::Unchanged, 1.0f },
    { "anxious|tense|paranoid|uneasy", 0.7f, 0.6f, 1.0f, 0.0f, 0.0f, 4, MinorRule::Minor, 1.0f },
    { "triumph|epic|anthem|glory|cinematic", 0.25f, 0.85f, 1.0f, 0.0f, 0.0f, 0, MinorRule::Major, 1.0f },
} };

// Hip-hop's dark pocket keeps the slow tempo window of the style.
constexpr float kHipHopDarkTempoFactor = 0.94f;
constexpr float kPocketTempoLow = 70.0f;
constexpr float kPocketTempoHigh = 100.0f;

constexpr const char* kDarkPocketEmotionWords = "dark|noir|moody|melanchol|lonely|night|shadow|heartbreak|sad";

// Artists, albums and songs whose sound is the dark, sparse hip-hop pocket. Entries are
// matched as substrings, so each is long or distinctive enough not to fire inside other words.
constexpr const char* kDarkPocketReferences =
    "westside gunn|griselda|conway the machine|benny the butcher|boldy james|roc marciano|"
    "mobb deep|shook ones|the infamous|madvillain|mf doom|earl sweatshirt|some rap songs|"
    "billy woods|mach hommy|navy blue|alchemist|illmatic|ny state of mind|36 chambers|"
    "wu-tang|wu tang|ghostface|raekwon|cuban linx|pray for paris|hitler wears hermes";

// Outside hip-hop, tempo and density stay as they were. Hip-hop becomes slower and sparser
// instead, with much lower energy.
void applyDarkGroup(ParsedStyle& style, const juce::String& text)
{
    style.isMinor = true;
    if (style.family != "hiphop")
    {
        style.darkness = 0.9f;
        style.energy = 0.7f;
        style.scaleIndex = 3;
        return;
    }
    style.darkness = 0.82f;
    style.energy = 0.42f;
    style.density *= 0.72f;
    style.scaleIndex = 1;
    // 98 bpm becomes about 92; 120 would become 112.8 and is held at 100.
    style.bpm = std::clamp(style.bpm * kHipHopDarkTempoFactor, kPocketTempoLow, kPocketTempoHigh);
    // A horror word counts only when no plain dark word stands beside it: "evil" gives scale 3 and
    // energy 0.55, "evil night" keeps scale 1 and 0.42.
    if (containsAnyWord(text, kHorrorWords) && !containsAnyWord(text, kPlainDarkWords))
    {
        style.scaleIndex = 3;
        style.energy = 0.55f;
    }
}

void applyGroup(ParsedStyle& style, const MoodGroup& group, const juce::String& text)
{
    style.darkness = group.darkness;
    style.energy = group.energy;
    style.density = style.density * group.densityFactor;
    // The cap at 1 belongs to the addition: 0.9 plus 0.2 ends at 1.0.
    if (group.densityAdd != 0.0f)
        style.density = std::min(style.density + group.densityAdd, 1.0f);
    style.swing += group.swingAdd;

    switch (group.minor)
    {
        case MinorRule::Unchanged: break;
        case MinorRule::Minor: style.isMinor = true; break;
        case MinorRule::Major: style.isMinor = false; break;
        case MinorRule::MinorWhenConfidentTrap:
            // Writes the key in both cases, so a minor family outside trap turns major with this
            // group.
            style.isMinor = containsAnyWord(text, kConfidentWords) && style.family.contains("trap");
            break;
    }
    // Must follow the switch because it reads the new key. "hype" in trap ends minor with scale 2,
    // "happy" in pop major with scale 0.
    style.scaleIndex = group.scaleIndex >= 0 ? group.scaleIndex : (style.isMinor ? 2 : 0);
    style.bpm *= group.tempoFactor;
}
} // namespace

void applyMoodGroups(ParsedStyle& style, const juce::String& emotion)
{
    const juce::String text = normaliseStyleText(emotion);
    // These neutral values remain when no word matches; the other fields are then left alone.
    style.darkness = kNeutralDarkness;
    style.energy = kNeutralEnergy;

    if (containsAnyWord(text, kDarkWords))
    {
        applyDarkGroup(style, text);
        return;
    }
    for (const auto& group : kMoodGroups)
    {
        if (containsAnyWord(text, group.words))
        {
            applyGroup(style, group, text);
            return;
        }
    }
}

// Either text is enough on its own, but in any other family neither is looked at.
bool isDarkHipHop(const juce::String& family, const juce::String& emotion, const juce::String& reference)
{
    if (family != "hiphop")
        return false;
    return containsAnyWord(normaliseStyleText(emotion), kDarkPocketEmotionWords)
        || containsAnyWord(normaliseStyleText(reference), kDarkPocketReferences);
}

void applyDarkPocket(ParsedStyle& style)
{
    // With this flag and the family below, applyFamilyRanges picks its hip-hop row for the pocket
    // when it runs later.
    style.darkPocket = true;
    style.family = "hiphop";
    style.isMinor = true;
    const int scale = style.scaleIndex;
    // Scales 1, 2, 4 and 5 are kept; any other, including the 3 that horror words give, becomes 1.
    if (scale != 1 && scale != 2 && scale != 4 && scale != 5)
        style.scaleIndex = 1;
    style.scaleName = modeInfo(style.scaleIndex).name;
    style.energy = std::clamp(style.energy, 0.28f, 0.55f);
    style.bpm = std::clamp(style.bpm, kPocketTempoLow, kPocketTempoHigh);
    style.swing = std::clamp(style.swing, 0.08f, 0.22f);
    style.density = std::clamp(style.density, 0.32f, 0.52f);
    // Darkness has only a lower limit, so a darker style stays as dark as it is.
    style.darkness = std::max(style.darkness, 0.72f);
    style.leap = std::clamp(style.leap, 0.18f, 0.36f);
    style.hookRepeat = true;
    // A negative rhythm or contour counts as not chosen and gets a default; a chosen one is kept.
    if (style.rhythm < 0)
        style.rhythm = 2;
    if (style.contour < 0)
        style.contour = 3;
}
