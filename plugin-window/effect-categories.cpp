/*
 * Sorts plugin descriptions into numbered effect categories and prepares them for a list. The
 * category text is tried first, then known name prefixes, then keywords in the name, so the less
 * direct clues count when the earlier ones fail. Filtering builds on that same decision.
 */
#include "plugin-window/effect-categories.h"

#include <algorithm>

namespace
{
// Unfilled keyword slots are null and are skipped by the search. The dynamics group uses all
// eight, so a ninth word needs a larger array.
struct KeywordGroup
{
    std::array<const char*, 8> keywords;
    int category;
};

// Tried in this order: a text that names several kinds takes the first (an echo room is a
// reverb, a compressed delay a delay).
constexpr std::array<KeywordGroup, 7> keywordGroups { {
    { { "reverb", "room", "plate" }, 3 },
    { { "delay", "echo" }, 4 },
    { { "compress", "limiter", "dynamics", "gate", "de-ess", "deess", "transient", "maximizer" }, 2 },
    { { "equaliz", "eq", "filter", "lowpass", "hipass", "bandpass", "shelf" }, 1 },
    { { "chorus", "flang", "phas", "tremolo", "modulation" }, 5 },
    { { "distort", "saturat", "overdrive", "bitcrush" }, 6 },
    { { "pitch", "tune", "vocoder", "harmoniz" }, 7 },
} };

struct NamePrefix
{
    const char* prefix;
    int category;
};

// Well-known effect families whose names say what they are while their category texts do not.
constexpr std::array<NamePrefix, 7> namePrefixes { {
    { "pro-q", 1 },
    { "pro-c", 2 },
    { "pro-l", 2 },
    { "pro-mb", 2 },
    { "pro-ds", 2 },
    { "pro-g", 2 },
    { "pro-r", 3 },
} };

// Putting the manufacturer first groups its effects together in the sorted list.
juce::String sortText(const juce::PluginDescription& description)
{
    return description.manufacturerName + description.name;
}
} // namespace

int classifyEffectCategory(const juce::String& text)
{
    const juce::String lower = text.toLowerCase();
    for (const auto& group : keywordGroups)
        for (const char* keyword : group.keywords)
            if (keyword != nullptr && lower.contains(keyword))
                return group.category;
    return otherEffectsCategory;
}

int effectCategoryOf(const juce::PluginDescription& description)
{
    const int byCategoryText = classifyEffectCategory(description.category);
    if (byCategoryText != otherEffectsCategory)
        return byCategoryText;
    const juce::String name = description.name.toLowerCase();
    for (const auto& [prefix, category] : namePrefixes)
        if (name.startsWith(prefix))
            return category;
    return classifyEffectCategory(description.name);
}

// Ignores case and returns false for equal texts, as std::sort requires of its comparison.
bool effectSortsBefore(const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    const juce::String first = sortText(a);
    const juce::String second = sortText(b);
    return first != second && first.compareIgnoreCase(second) < 0;
}

// Works on its own copy, so the caller's array keeps its order. Removing entries after the sort
// leaves the rest in order.
juce::Array<juce::PluginDescription> effectsInCategory(juce::Array<juce::PluginDescription> effects, int category)
{
    std::sort(effects.begin(), effects.end(), effectSortsBefore);
    if (category != allEffectsCategory)
        effects.removeIf([category](const juce::PluginDescription& effect) {
            return effectCategoryOf(effect) != category;
        });
    return effects;
}

juce::String effectRowText(const juce::PluginDescription& description)
{
    return description.manufacturerName + " - " + description.name + " [" + description.pluginFormatName + "]";
}
