/*
 * Copies a pack's samples into the user's folder and writes a catalogue whose paths name the
 * copies. The catalogue is written last, once each copy has succeeded, so a run that fails earlier
 * leaves no catalogue and the next call starts again from the first sample.
 */
#include "sounds/built-in-fx-pack.h"

#include "common/atomic-file.h"
#include "common/atomic-text-file.h"
#include "common/guarded-json.h"
#include "common/paths.h"
#include "sounds/full-song-form.h"

namespace builtinfx
{
juce::File resourcesPackFolder()
{
    return paths::resourcesFolder().getChildFile("FX Samples");
}

InstallResult installForUser(const juce::File& packFolder)
{
    const juce::File catalogue = fxCatalogueFile();
    if (catalogue.exists())
        return { true, "Kept the FX catalogue already at " + catalogue.getFullPathName() };

    const juce::var pack = guardedjson::readFile(packFolder.getChildFile(catalogue.getFileName()));
    // A missing "samples" entry, or one that is not an array, gives null and ends in the failure
    // below.
    const juce::Array<juce::var>* samples = pack.getProperty("samples", juce::var()).getArray();
    if (samples == nullptr || samples->isEmpty())
        return { false, "No built-in FX pack at " + packFolder.getFullPathName() };

    const juce::File target = catalogue.getParentDirectory().getChildFile(kPackFolderName);
    if (!target.createDirectory())
        return { false, "Could not make " + target.getFullPathName() };

    juce::Array<juce::var> installed;
    for (const juce::var& sample : *samples)
    {
        if (sample.getDynamicObject() == nullptr)
            return { false, "The built-in FX catalogue at " + packFolder.getFullPathName() + " is damaged" };
        // A missing path becomes an empty File, which the absolute-path test rejects.
        const juce::File source(sample.getProperty("path", juce::var()).toString());
        if (!juce::File::isAbsolutePath(source.getFullPathName()) || !source.existsAsFile())
            return { false, "The built-in FX pack misses " + source.getFullPathName() };
        // The copies share one folder, so file names must be unique within the pack.
        const juce::File copy = target.getChildFile(source.getFileName());
        juce::MemoryBlock audio;
        if (!source.loadFileAsData(audio) || !atomicfile::replaceBytes(copy, audio.getData(), audio.getSize()))
            return { false, "Could not copy " + source.getFileName() + " to " + target.getFullPathName() };
        // Cloning carries over the sample's other properties while the entry read from the pack
        // keeps its own path.
        auto* entry = new juce::DynamicObject(*sample.getDynamicObject());
        entry->setProperty("path", copy.getFullPathName());
        installed.add(juce::var(entry));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty("samples", installed);
    if (!atomicfile::replaceText(catalogue, juce::JSON::toString(juce::var(root))))
        return { false, "Could not write " + catalogue.getFullPathName() };
    return { true, "Installed " + juce::String(installed.size()) + " FX samples into " + target.getFullPathName() };
}
} // namespace builtinfx
