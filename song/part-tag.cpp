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
