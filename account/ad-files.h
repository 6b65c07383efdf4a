#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where a file named by the remote ad manifest may land, and from where it is fetched. The
// manifest is remote input: a path that climbs out, is absolute, or reaches through a link
// that leads outside the Ads folder is refused, and so are the names of the studio's own
// files there.
namespace adfiles
{
/** Where the manifest path ("\" counts as "/") leads inside adsFolder, checked on canonical
    paths (links resolved); nothing when it is refused. adsFolder must exist. */
std::optional<juce::File> targetWithin(const juce::File& adsFolder, const juce::String& manifestPath);

/** base without trailing "/", one "/", then the path without leading "/" (and with "\" as
    "/"), its characters that cannot stand in a URL path escaped. */
juce::String fileUrl(const juce::String& base, const juce::String& manifestPath);

/** The bytes of the regular files below folder (links are not followed and count as
    nothing), counted up to a bounded number of entries. */
juce::int64 bytesBelow(const juce::File& folder);

/** Streams url into target: the old file is replaced only once the whole body (at most
    maximumBytes, exactly listedSize bytes when listedSize is 1 or more, never empty) is on the
    disk in a temporary file beside it. */
bool download(const juce::String& url, const juce::File& target, juce::int64 listedSize, juce::int64 maximumBytes);
} // namespace adfiles
