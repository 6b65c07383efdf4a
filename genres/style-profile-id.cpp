/*
 * Tests the style's profileId against the known profiles; the family fallback is returned as it
 * stands, without that test.
 */
#include "genres/style-profile-id.h"

#include "genres/genre-vocabulary.h"
#include "song/parsed-style.h"

juce::String styleProfileId(const ParsedStyle& style)
{
    const juce::String& id = style.profileId;
    if (id.isNotEmpty() && isKnownProfileId(id) && id != "generic")
        return id;
    return style.family;
}
