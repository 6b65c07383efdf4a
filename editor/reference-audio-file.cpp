#include "editor/reference-audio-file.h"

#include "neural/take-files.h"

namespace referenceaudio
{
namespace
{
// Far beyond any number of genres; a larger file is not ours.
constexpr juce::int64 kLargestReferencesFileBytes = 1024 * 1024;
} // namespace

juce::String readAudioReferences(const juce::File& rendererFolder, const juce::String& genreId)
{
    if (genreId.isEmpty())
        return {};
    const auto references
        = takefiles::readObject(rendererFolder.getChildFile(kReferencesFile), kLargestReferencesFileBytes);
    const auto& stored = references[juce::Identifier(genreId)];
    if (!stored.isString())
        return {};
    const auto path = stored.toString();
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return {};
    return juce::File(path).getFullPathName();
}
} // namespace referenceaudio
