#include "song/part-tag.h"

#include <array>

namespace
{
struct RoleTag
{
    const char* role;
    const char* tag;
};

constexpr std::array<RoleTag, 5> kHatTags { {
    { "closed", "CLOSED" }, { "open", "OPEN" }, { "roll", "ROLL" }, { "tick", "TICK" }, { "ride", "RIDE" } } };
constexpr const char* kOtherHatTag = "HAT";

constexpr std::array<RoleTag, 12> kPartTags { {
    { "kick", "KICK" }, { "ghost", "GHOST" }, { "snare", "SNARE" }, { "clap", "CLAP" }, { "rim", "RIM" },
    { "cowbell", "BELL" }, { "shaker", "SHAKE" }, { "clave", "CLAVE" }, { "conga", "CONGA" }, { "808", "808" },
    { "fill", "FILL" }, { "bass", "BASS" } } };
constexpr int kNameTagLength = 8;

// A melodic part is tagged by its instrument: the first row whose words appear in the
// upper-case name (or whose role matches exactly) wins, so "ELECTRIC GUITAR" reads as GTR
// before the plain GUITAR row and "MUTED GUITAR" as MUTE.
struct MelodyTagRow
{
    std::array<const char*, 2> words;
    const char* role;
    const char* tag;
};

constexpr std::array<MelodyTagRow, 19> kMelodyTags { {
    { { "RHODES", nullptr }, nullptr, "RHODES" },  { { "GRAND", "PIANO" }, nullptr, "PIANO" },
    { { "KEYS", nullptr }, nullptr, "KEYS" },      { { "NYLON", nullptr }, nullptr, "NYLON" },
    { { "ELECTRIC", nullptr }, nullptr, "GTR" },   { { "MUTED G", nullptr }, nullptr, "MUTE" },
    { { "PIZZ", nullptr }, nullptr, "PIZZ" },      { { "CELLO", nullptr }, nullptr, "CELLO" },
    { { "STRING", nullptr }, nullptr, "STR" },     { { "CHIP", nullptr }, nullptr, "CHIP" },
    { { "TAPE", nullptr }, nullptr, "TAPE" },      { { "SOFT", "FLUTE" }, nullptr, "LEAD" },
    { { "ARP", nullptr }, "arp", "ARP" },          { { "ANSWER", "COUNTER" }, "counter", "ANS" },
    { { "BELL", nullptr }, nullptr, "BELL" },      { { "PLUCK", nullptr }, nullptr, "PLUCK" },
    { { "SAW", nullptr }, nullptr, "SAW" },        { { "PAD", nullptr }, nullptr, "PAD" },
    { { "GUITAR", nullptr }, nullptr, "GTR" },
} };

/** The first tag row that the upper-case name's words (or the role) match, or empty. */
juce::String melodyRowTag(const juce::String& upperName, const juce::String& role)
{
    for (const auto& row : kMelodyTags)
    {
        if (row.role != nullptr && role == row.role)
            return row.tag;
        for (const auto* word : row.words)
            if (word != nullptr && upperName.contains(word))
                return row.tag;
    }
    return {};
}

juce::String melodyTag(const PatternPart& part)
{
    // A part whose sound was replaced is tagged by the sound it plays now ("Kalimba" reads
    // KALIMBA, "Surge lead" SURGE), so its lane, its menu and its drag-outs all name it.
    if (part.instrument != nullptr && part.instrument->name.trim().isNotEmpty())
    {
        const auto sound = part.instrument->name.trim().toUpperCase();
        const auto tag = melodyRowTag(sound, {});
        return tag.isNotEmpty() ? tag : sound.upToFirstOccurrenceOf(" ", false, false).substring(0, kNameTagLength);
    }
    const auto name = part.name.toUpperCase();
    const auto tag = melodyRowTag(name, part.role);
    return tag.isNotEmpty() ? tag : name.substring(0, kNameTagLength);
}
constexpr const char* kUnnamedPartTag = "PART";

template <size_t count>
const char* findTag(const std::array<RoleTag, count>& table, const juce::String& role)
{
    for (const auto& row : table)
        if (role == row.role)
            return row.tag;
    return nullptr;
}
} // namespace

juce::String partTag(TrackId track, const PatternPart& part)
{
    if (track == TrackId::Melody)
        return melodyTag(part);
    if (track == TrackId::Hats)
    {
        const auto* tag = findTag(kHatTags, part.role);
        return tag != nullptr ? tag : kOtherHatTag;
    }
    if (const auto* tag = findTag(kPartTags, part.role.toLowerCase()))
        return tag;
    if (part.name.isNotEmpty())
        return part.name.toUpperCase().substring(0, kNameTagLength);
    return kUnnamedPartTag;
}
