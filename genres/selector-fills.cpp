/*
 * Builds the item lists for the genre and mood selectors and decides what each shows for the
 * current text. Both walk their table in order, number the items from 1 and remember the matching
 * one, with 0 meaning no match; finish then turns that into a selected item or free text.
 */
#include "genres/selector-fills.h"

#include "genres/genre-vocabulary.h"

namespace
{
constexpr int kFirstItemId = 1;
constexpr const char* kSkippedGenreRow = "trap";
constexpr const char* kGenreRowStandingForTrap = "hiphop";

// Without a chosen item, a non-empty text stays as typed and an empty one selects the first item.
void finish(SelectorFill& fill, int chosen, const juce::String& text)
{
    if (chosen > 0)
        fill.selectedId = chosen;
    else if (text.isNotEmpty())
        fill.freeText = text;
    else
        fill.selectedId = kFirstItemId;
}
} // namespace

SelectorFill genreSelectorFill(const juce::String& genreText)
{
    SelectorFill fill;
    const auto genreId = normaliseGenreId(genreText);
    const auto shortForm = canonicaliseGenreAliasesShort(genreText);

    // If several rows match, the last one wins, because the loop goes on to add the remaining
    // items.
    int chosen = 0;
    int nextId = kFirstItemId;
    for (const auto& row : GenreTable)
    {
        const juce::String id(row.id);
        // Skipped before nextId advances, so the ids stay consecutive. Text that normalises to
        // "trap" selects the "hiphop" row instead.
        if (id == kSkippedGenreRow)
            continue;
        fill.items.push_back({ row.label, nextId });
        const bool matches = genreId == id || (genreId == kSkippedGenreRow && id == kGenreRowStandingForTrap)
                          || shortForm == canonicaliseGenreAliasesShort(row.label)
                          || shortForm == canonicaliseGenreAliasesShort(row.id);
        if (matches)
            chosen = nextId;
        ++nextId;
    }
    finish(fill, chosen, genreText);
    return fill;
}

SelectorFill moodSelectorFill(const juce::String& emotionText)
{
    SelectorFill fill;
    // Only the comparison uses the trimmed lower-case text; unmatched text is passed on exactly as
    // typed.
    const auto wanted = emotionText.toLowerCase().trim();

    int chosen = 0;
    int itemId = kFirstItemId;
    for (const auto& row : MoodTable)
    {
        fill.items.push_back({ row.label, itemId });
        const auto id = juce::String(row.id).toLowerCase().trim();
        const auto label = juce::String(row.label).toLowerCase().trim();
        if (wanted == id || wanted == label)
            chosen = itemId;
        ++itemId;
    }
    finish(fill, chosen, emotionText);
    return fill;
}
