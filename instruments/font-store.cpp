/*
 * Keeps one built font per path and attenuation rule and hands it out as shared read-only data.
 * Both public functions lead to storedFontData, which holds the store's lock while it finds the
 * entry, compares size and modification time, and loads the file when they differ. A font that is
 * replaced or dropped lives on until its last holder lets go.
 */
#include "instruments/font-store.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace sf2
{
namespace
{
struct StoredFont
{
    juce::String path;
    AttenuationRule rule = AttenuationRule::standard;
    juce::int64 bytes = 0;
    juce::int64 modifiedMilliseconds = 0;
    std::shared_ptr<const FontData> font;
    bool unchanging = false; // taken as it is, without looking at the file again
};

struct FontStore
{
    // Held while a font loads, so two engines preparing at once never build the same font twice.
    std::mutex lock;
    std::vector<StoredFont> fonts;
};

FontStore& fontStore()
{
    // Built on first use; the language guarantees a single construction even when threads arrive
    // together.
    static FontStore store;
    return store;
}

std::shared_ptr<const FontData> storedFontData(const juce::File& file, AttenuationRule rule, juce::String& error,
                                               bool unchanging)
{
    const juce::String path = file.getFullPathName();
    auto& store = fontStore();
    const std::scoped_lock guard(store.lock);
    auto stored = std::find_if(store.fonts.begin(), store.fonts.end(),
                               [&](const StoredFont& font) { return font.rule == rule && font.path == path; });
    // Both the entry and the caller must count the file as unchanging; a sharedFontData call
    // always goes on to check the file.
    if (unchanging && stored != store.fonts.end() && stored->unchanging)
        return stored->font;

    // Size and time are taken before loading, so a change made during the read shows up as a
    // difference at the next check.
    const juce::int64 bytes = file.getSize();
    const juce::int64 modified = file.getLastModificationTime().toMilliseconds();
    if (stored != store.fonts.end() && stored->bytes == bytes && stored->modifiedMilliseconds == modified)
    {
        // A matching call can raise this flag but not clear it.
        stored->unchanging = stored->unchanging || unchanging;
        return stored->font;
    }

    auto font = loadFontData(file, rule, error);
    if (font == nullptr)
    {
        // Drops the outdated entry, so the next call tries the file again instead of finding an
        // old font.
        if (stored != store.fonts.end())
            store.fonts.erase(stored);
        return {};
    }
    const StoredFont loaded { path, rule, bytes, modified, font, unchanging };
    if (stored == store.fonts.end())
        store.fonts.push_back(loaded);
    else
        *stored = loaded;
    return font;
}
} // namespace

std::shared_ptr<const FontData> sharedFontData(const juce::File& file, AttenuationRule rule, juce::String& error)
{
    return storedFontData(file, rule, error, false);
}

std::shared_ptr<const FontData> unchangingFontData(const juce::File& file, AttenuationRule rule, juce::String& error)
{
    return storedFontData(file, rule, error, true);
}
} // namespace sf2
