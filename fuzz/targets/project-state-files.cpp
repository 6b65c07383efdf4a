// A project folder's project.xml and the processor's saved state block, as the studio opens
// them: the first byte picks which, the rest is the file. project.xml is opened as a folder
// (finishing an interrupted save); the state block goes through its guarded reader and then
// through every tree reader a restore hands its children to.
#include "fx/eq-settings.h"
#include "project/arrangement-tree.h"
#include "project/host-state-blob.h"
#include "project/mix-fx-trees.h"
#include "project/plugin-fx-tree.h"
#include "project/project-folder.h"
#include "support/fuzz-files.h"

namespace
{
void openProjectFolder(const uint8_t* data, size_t size)
{
    const auto folder = fuzzfiles::workFolder("project-folder");
    fuzzfiles::writeInput(folder.getChildFile("project.xml"), data, size);
    const auto opened = projectfolder::open(folder);
    juce::ignoreUnused(opened.document.toXmlString());
    // An open may finish a save; the next input starts from an empty folder.
    for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
        file.deleteRecursively();
}

void restoreHostState(const uint8_t* data, size_t size)
{
    const auto state = hoststate::readTree(data, size);
    if (!state.isValid())
        return;
    const PluginCatalogue installed { { "Space Echo", "VST3", "/usr/lib/vst3/Space Echo.vst3", 1, 2, false } };
    juce::ignoreUnused(writePluginFx(readPluginFx(state.getChildWithName("PluginFx"), installed)).toXmlString());
    if (const auto document = readArrangement(state.getChildWithName("Arrangement"), installed))
        juce::ignoreUnused(writeArrangement(document->song, document->rack).toXmlString());
    ParametricEqState equaliser;
    readEqTree(equaliser, state.getChildWithName("MasterEq"));
    juce::ValueTree written("PARAMS");
    writeEqTree(written, equaliser, "MasterEq");
    StemFxParams stems[stemChannelCount];
    readStemMixFx(stems, state.getChildWithName("StemMixFx"));
    writeStemMixFx(written, stems);
    juce::ignoreUnused(written.toXmlString());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzfiles::readWithPickedReader(data, size, { openProjectFolder, restoreHostState });
    return 0;
}
