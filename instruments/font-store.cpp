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
};

struct FontStore
{
    // Held while a font loads, so two engines preparing at once never build the same font twice.
    std::mutex lock;
    std::vector<StoredFont> fonts;
};

FontStore& fontStore()
{
    static FontStore store;
    return store;
}
} // namespace

std::shared_ptr<const FontData> sharedFontData(const juce::File& file, AttenuationRule rule, juce::String& error)
{
    const juce::String path = file.getFullPathName();
    const juce::int64 bytes = file.getSize();
    const juce::int64 modified = file.getLastModificationTime().toMilliseconds();

    auto& store = fontStore();
    const std::scoped_lock guard(store.lock);
    auto stored = std::find_if(store.fonts.begin(), store.fonts.end(),
                               [&](const StoredFont& font) { return font.path == path && font.rule == rule; });
    if (stored != store.fonts.end() && stored->bytes == bytes && stored->modifiedMilliseconds == modified)
        return stored->font;

    auto font = loadFontData(file, rule, error);
    if (font == nullptr)
    {
        if (stored != store.fonts.end())
            store.fonts.erase(stored);
        return {};
    }
    const StoredFont loaded { path, rule, bytes, modified, font };
    if (stored == store.fonts.end())
        store.fonts.push_back(loaded);
    else
        *stored = loaded;
    return font;
}
} // namespace sf2
