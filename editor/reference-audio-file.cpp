#include "editor/reference-audio-file.h"

#include "common/json-values.h"
#include "neural/take-files.h"

namespace referenceaudio
{
juce::String readAudioReferences(const juce::File& rendererFolder, const juce::String& genreId)
{
    if (genreId.isEmpty())
        return {};
    const auto references = takefiles::readObject(rendererFolder.getChildFile(kReferencesFile));
    const auto& stored = references[juce::Identifier(genreId)];
    if (!stored.isString())
        return {};
    const auto path = stored.toString();
    return juce::File::isAbsolutePath(path) ? juce::File(path).getFullPathName() : juce::String();
}

bool writeAudioReference(const juce::File& rendererFolder, const juce::String& genreId, const juce::String& path)
{
    if (genreId.isEmpty())
        return false;
    if (path.isNotEmpty())
    {
        if (!juce::File::isAbsolutePath(path))
            return false;
        const juce::File file(path);
        if (!file.existsAsFile() || !sizeAccepted(file.getSize()))
            return false;
    }
    const auto settings = rendererFolder.getChildFile(kReferencesFile);
    auto references = takefiles::readObject(settings);
    if (!jsonvalues::isObject(references))
        references = juce::var(new juce::DynamicObject());
    references.getDynamicObject()->setProperty(juce::Identifier(genreId), path);
    return rendererFolder.createDirectory() && takefiles::writeObject(settings, references);
}
} // namespace referenceaudio
