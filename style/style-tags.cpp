#include "style/style-tags.h"

#include "genres/genre-vocabulary.h"

#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <array>

namespace
{
constexpr std::array<StyleTag, 8> kStyleTags { {
    { "street", "Southern Trap Bounce", "trap", 156, 158, 0.42f, 0.04f, true },
    { "night", "After-hours Hip-Hop", "hiphop", 72, 96, 0.38f, 0.15f, true },
    { "pulse", "Rhythmic Pop", "pop", 96, 116, 0.52f, 0.09f, false },
    { "synth", "Anthem Synth Pop", "pop", 100, 126, 0.58f, 0.03f, false },
    { "retro", "Neon 80s R&B", "pop", 96, 118, 0.5f, 0.04f, true },
    { "silk", "Contemporary R&B", "rnb", 72, 96, 0.4f, 0.17f, true },
    { "acoustic", "Intimate Pop", "pop", 78, 104, 0.38f, 0.08f, false },
    { "charts", "Chart Pop", "pop", 98, 124, 0.52f, 0.06f, false },
} };

struct TagPhrases
{
    const char* phrases; // "|"-separated, matched as whole words
    const char* tagId;
};

// Tested in order; the first list the reference names gives the tag.
constexpr std::array<TagPhrases, 8> kTagPhrases { {
    { "blinding lights|save your tears|in your eyes|after hours|take my breath|the weeknd|"
      "out of time|dawn fm|80s rnb|retro rnb|80s r&b|retro r&b|synthwave",
      "retro" },
    { "levitating|don t start now|physical|new rules|one kiss|break my heart|hallucinate|houdini|"
      "future nostalgia",
      "pulse" },
    { "thinking out loud|photograph|perfect|castle on the hill|the a team|give me love|"
      "lego house|divide|multiply",
      "acoustic" },
    { "chvrches|the mother we share|leave a trace|clearest blue|every open eye|"
      "the bones of what you believe|love is dead",
      "synth" },
    { "kill bill|snooze|good days|love galore|ctrl|sza|summer walker|jhene aiko|"
      "brent faiyaz|daniel caesar|best part|giveon|h e r",
      "silk" },
    { "drake|ovo|ovo sound|partynextdoor|take care|marvins room|nothing was the same|"
      "hold on we re going home|views|if you re reading this|certified lover boy",
      "night" },
    { "dua lipa", "pulse" },
    { "billboard|hot 100|chart pop", "charts" },
} };

struct TextFold
{
    const char* from;
    const char* to;
};

// The artist name that people most often misspell in a reference.
constexpr TextFold kArtistSpelling { "the weekend", "the weeknd" };

constexpr uint32_t kTagStreamKey = 0x07A36B12u;
constexpr float kTagDensitySpread = 0.08f;

constexpr std::array<std::array<int32_t, 4>, 4> kTagProgressions { {
    { 0, 5, 3, 6 },
    { 0, 3, 5, 4 },
    { 0, 4, 5, 3 },
    { 5, 3, 0, 4 },
} };
constexpr std::array<int32_t, 4> kStreetProgression { 0, 0, 5, 5 };

juce::String normaliseTagText(const juce::String& text)
{
    juce::String lower = text.toLowerCase().replace(kArtistSpelling.from, kArtistSpelling.to);
    juce::String spaced;
    spaced.preallocateBytes(lower.getNumBytesAsUTF8());
    for (auto cursor = lower.getCharPointer(); !cursor.isEmpty(); ++cursor)
    {
        const juce::juce_wchar c = *cursor;
        spaced += juce::CharacterFunctions::isLetterOrDigit(c) ? c : static_cast<juce::juce_wchar>(' ');
    }
    return " " + collapseSpaces(spaced).trim() + " ";
}

bool containsAnyPhrase(const juce::String& normalisedText, const char* phrases)
{
    for (const auto& entry : juce::StringArray::fromTokens(phrases, "|", ""))
    {
        const juce::String padded = normaliseTagText(entry);
        if (padded.trim().isNotEmpty() && normalisedText.contains(padded))
            return true;
    }
    return false;
}

bool tagApplies(const ParsedStyle& style, const StyleTag& tag, bool genreEmpty)
{
    if (isCountryFamily(style.family))
        return false;
    if (genreEmpty)
        return true;
    if (style.family == "pop" || style.family == "rnb" || style.family == "hiphop")
        return true;
    return style.family == "trap" && juce::String(tag.id) == "street";
}

juce::String progressionNameOf(const std::array<int32_t, 4>& degrees)
{
    juce::StringArray numbers;
    for (int32_t degree : degrees)
        numbers.add(juce::String(degree + 1));
    return numbers.joinIntoString("-");
}
} // namespace

const StyleTag* findStyleTag(const juce::String& id)
{
    for (const auto& tag : kStyleTags)
        if (id == tag.id)
            return &tag;
    return nullptr;
}

const StyleTag* matchReferenceStyleTag(const juce::String& reference)
{
    const juce::String text = normaliseTagText(reference);
    if (text.trim().isEmpty())
        return nullptr;
    for (const auto& list : kTagPhrases)
        if (containsAnyPhrase(text, list.phrases))
            return findStyleTag(list.tagId);
    return nullptr;
}

void applyStyleTag(ParsedStyle& style, const StyleTag& tag, bool genreEmpty)
{
    if (!tagApplies(style, tag, genreEmpty))
        return;
    if (genreEmpty)
        style.family = tag.genre;

    const juce::String id(tag.id);
    style.styleTag = id;
    style.matchedReference = tag.label;
    style.darkPocket = style.family == "hiphop" && id == "night";

    uint64_t state = rng::stateFromSeed(kTagStreamKey ^ style.seed);
    const int tempoSteps = static_cast<int>(tag.bpmMax - tag.bpmMin + 1.0f);
    style.bpm = tag.bpmMin + static_cast<float>(rng::below(state, tempoSteps));
    style.density = tag.density + (rng::unitFloat(state) - 0.5f) * kTagDensitySpread;
    style.swing = tag.swing;

    style.isMinor = tag.isMinor;
    style.scaleIndex = tag.isMinor ? 1 : 0;
    style.scaleName = modeInfo(style.scaleIndex).name;

    style.hookRepeat = true;
    style.leap = 0.28f;
    style.hatRolls = false;
    style.hatTicks = false;
    style.hatGrid = 16;
    style.hatLevel = 0.4f;
    style.hatGhostRate = 0.1f;
    style.energy = tag.density + 0.12f;
    style.darkness = tag.isMinor ? 0.68f : 0.35f;

    style.degrees = kTagProgressions[static_cast<size_t>(rng::topBits2(state))];

    if (id == "street")
    {
        style.degrees = kStreetProgression;
        style.hatRolls = true;
        style.darkness = 0.82f;
        style.energy = 0.72f;
    }
    style.progressionName = progressionNameOf(style.degrees);
}
