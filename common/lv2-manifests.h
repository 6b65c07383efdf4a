#pragma once

#include <juce_core/juce_core.h>

// The LV2 library reads the manifest.ttl of every bundle in its folders to the end as soon as
// a host is made, and the framework's host makes one over its fixed folders whenever its
// format is created. A manifest that never ends (a link to a device, a pipe) or runs to many
// megabytes would stall that, in the studio and in the instrument service alike, before any
// plug-in is chosen. Such a bundle is found first, by looking at the files, never reading them.
namespace lv2manifests
{
inline constexpr const char* kManifestFile = "manifest.ttl";
/** Real manifests hold a few kilobytes per plug-in; the largest installed pack's is 33 KB. */
inline constexpr juce::int64 kMaximumManifestBytes = 16 * 1024 * 1024;

/** The folders the framework's LV2 host reads when it is made (it takes no others). */
juce::FileSearchPath frameworkFolders();

/** The first bundle of the folders whose manifest is neither a folder nor a regular file of
    at most kMaximumManifestBytes; a default File when every manifest can be read. */
juce::File findUnreadableBundle(const juce::FileSearchPath& folders);

/** What a producer is told while such a bundle is installed: LV2 plug-ins stay unavailable. */
juce::String unavailableMessage(const juce::File& bundle);
} // namespace lv2manifests
