/*
 * Saves the studio as one document tree with vocal files beside it, and opens such a folder again.
 * Saving copies the shared state into the tree, taking stateLock in short stretches, and hands the
 * tree to projectfolder::save. Opening first checks the document and its take folder, then stops
 * playback and installs either the saved neural take or a composed song. Lyrics, samples, rack,
 * mix and vocals follow in that order, because installing a song sets some of them itself. The
 * arrangement methods are shared with the host state and the take history.
 */
#include "processor/veltor-tromz-processor.h"

#include "common/guarded-json.h"
#include "composer/studio-context.h"
#include "neural/instrument-mix.h"
#include "neural/take-files.h"
#include "project/mix-fx-trees.h"
#include "project/part-mix-tree.h"
#include "project/plugin-fx-tree.h"
#include "project/project-folder.h"
#include "sounds/kit-sample-choice.h"

#include <filesystem>

// Project folders and the arrangement trees the processor installs: what a SAVE writes, what
// an OPEN reads back, all on the message thread while the audio thread may be playing.

namespace
{
// Upper limit for a vocal's start when a project is opened; larger offsets are pulled back to it.
constexpr double kLatestVocalStartSeconds = 600.0;
constexpr const char* kMissingTakeStatus = "Saved audio is missing. Generate a new beat.";

/** The folder with every link resolved; invalid when it does not exist. */
juce::File canonicalFolder(const juce::File& folder)
{
    // The overload with an error code reports a missing folder through it instead of throwing.
    std::error_code error;
    const auto path = std::filesystem::canonical(folder.getFullPathName().toStdString(), error);
    return error ? juce::File() : juce::File(juce::String(path.string()));
}
} // namespace

// Both paths are resolved before they are compared, so a folder is judged by where it really lies.
// A path that climbs out of the takes folder through ".." or a link is refused although its text
// begins with that folder. The takes folder itself is refused too, since it is not its own child,
// and so is a folder without the result file.
bool VeltorTromzProcessor::isSavedTakeFolder(const juce::File& takeFolder) const
{
    const auto takes = canonicalFolder(neuralEngine.getRendererFolder().getChildFile(takefiles::kTakesFolderName));
    const auto folder = canonicalFolder(takeFolder);
    return takes != juce::File() && folder != juce::File() && folder.isAChildOf(takes)
           && folder.getChildFile(takefiles::kResultFile).existsAsFile();
}

// An empty path means that no neural take is live. Both readers go by this: empty leads to a
// composed song, anything else to reloading a take.
juce::String VeltorTromzProcessor::currentTakeFolderPath() const
{
    return neuralEngine.takeReady.load() ? neuralEngine.getAudioFile().getParentDirectory().getFullPathName()
                                         : juce::String();
}

juce::String VeltorTromzProcessor::currentInstrumentMixText()
{
    juce::var mix;
    {
        // Only the tree is built under resultLock; turning it into text can wait until the lock is
        // released.
        const juce::ScopedLock hold(neuralEngine.resultLock);
        mix = instrumentmix::writeInstrumentMix(neuralEngine.lockedResult().parts);
    }
    return juce::JSON::toString(mix);
}

// Installs rack, song, kit and tempo in that order. The summary line is made after the song has
// been moved in, so it describes the new one, and songEdits goes up under the same lock as the
// change it counts.
bool VeltorTromzProcessor::installArrangement(ArrangementDocument document)
{
    installRack(document.rack);
    {
        const juce::ScopedLock hold(stateLock);
        song = std::move(document.song);
        ++songEdits;
        songReady = true;
        statusText = songSummaryLine();
    }
    // Only the message thread writes the song, so it reads it here without the lock while the
    // kit's files are decoded.
    chooseSongKit(song, studio.drumKits);
    setBpm(song.bpm);
    return true;
}

bool VeltorTromzProcessor::readArrangementTree(const juce::ValueTree& tree)
{
    // Another tree changes nothing at all, the rack included.
    auto document = readArrangement(tree, installedPlugins());
    // installArrangement returns true in every case, so the result tells whether the tree could be
    // read.
    return document && installArrangement(std::move(*document));
}

bool VeltorTromzProcessor::writeProject(const juce::File& folder)
{
    juce::ValueTree document(projectfolder::kRootType);
    document.setProperty("version", 2, nullptr);
    {
        const juce::ScopedLock hold(stateLock);
        document.setProperty("lyrics", lyrics, nullptr);
    }
    document.setProperty("neuralTake", currentTakeFolderPath(), nullptr);
    document.setProperty("neuralMix", currentInstrumentMixText(), nullptr);
    // Read once and used for both the plugin tree and the arrangement, so the two agree. The song
    // copy below serves the tempo and the arrangement in the same way.
    const auto rack = rackContents();
    document.appendChild(writePluginFx(rack), nullptr);
    document.setProperty("genre", genre, nullptr);
    document.setProperty("emotion", emotion, nullptr);
    document.setProperty("reference", reference, nullptr);
    document.setProperty("studyCharts", studyCharts, nullptr);
    document.setProperty("variation", variation.load(), nullptr);
    const auto songNow = copyArrangement();
    document.setProperty("bpm", songNow.bpm, nullptr);
    const int slots = vocals.getSlotCount();
    document.setProperty("numVocals", slots, nullptr);
    // Offsets are written for empty slots as well, so the numbers in the keys stay slot indices.
    // Three slots give vocalOffset0 to vocalOffset2.
    for (int slot = 0; slot < slots; ++slot)
        document.setProperty("vocalOffset" + juce::String(slot), vocals.getSlotStartSeconds(slot), nullptr);
    writeUserSamplePaths(document);

    document.appendChild(writeArrangement(songNow, rack), nullptr);
    {
        const juce::ScopedLock hold(stateLock);
        juce::ValueTree stemMix("StemMixFx");
        writeStemMixFx(stemMix, stemFx.params.data());
        document.appendChild(stemMix, nullptr);
        juce::ValueTree partMix("PartMixFx");
        writePartMixFx(partMix, *layerFx);
        // The lanes' mix is spread over both trees, so it is written once both exist. The stem
        // tree is already in the document, but a ValueTree is a handle to shared data, so what is
        // added here shows there too.
        writeLaneMix(stemMix, partMix, laneMixOf(mix));
        document.appendChild(partMix, nullptr);
        juce::ValueTree eq("MasterEq");
        writeEqTree(eq, masterEq, "MasterEq");
        document.appendChild(eq, nullptr);
    }

    std::vector<projectfolder::TakeToSave> takesToSave;
    // Only slots that hold a take are listed, each with its own index. The lambda writes the
    // slot's audio to the file it is given and takes a non-empty answer as success.
    for (int slot = 0; slot < slots; ++slot)
        if (vocals.slotHasTake(slot))
            takesToSave.push_back({ slot, [this, slot](const juce::File& file) {
                                       return vocals.saveTakeWav(slot, file).isNotEmpty();
                                   } });
    if (!projectfolder::save(folder, document, takesToSave))
        return false;

    // The project takes the folder's name only after the save has succeeded; a failed one keeps
    // the old name and status.
    const juce::ScopedLock hold(stateLock);
    projectName = folder.getFileName();
    statusText = songSummaryLine();
    return true;
}

bool VeltorTromzProcessor::readProject(const juce::File& folder)
{
    // Every reason to refuse is found before anything changes, so a refused open keeps the
    // song, the rack and the unsaved vocal takes.
    const auto opened = projectfolder::open(folder);
    if (!opened.document.isValid())
        return false;
    const auto& document = opened.document;
    const auto takeFolder = document.getProperty("neuralTake").toString();
    if (takeFolder.isNotEmpty())
    {
        // This check applies only to a project with a neural take; a composed one opens whether or
        // not the neural thread runs.
        if (neuralEngine.isThreadRunning())
            return false;
        if (!juce::File::isAbsolutePath(takeFolder) || !isSavedTakeFolder(juce::File(takeFolder)))
        {
            neuralEngine.setStatus(kMissingTakeStatus);
            return false;
        }
    }

    stopAndClearPlayback();
    vocals.commitTake();
    armedVocalSlot = -1;
    if (onSongChanged)
        onSongChanged();
    vocals.removeAllSlots();

    genre = document.getProperty("genre", "trap").toString();
    emotion = document.getProperty("emotion", "dark, confident").toString();
    reference = document.getProperty("reference", "").toString();
    studyCharts = static_cast<bool>(document.getProperty("studyCharts", true));
    // A saved 0 or a negative number becomes 1.
    variation = juce::jmax(1, static_cast<int>(document.getProperty("variation", 1)));

    if (takeFolder.isNotEmpty())
    {
        // The mix text is the document's, not the studio's: its nesting and numbers are checked.
        const auto mix = guardedjson::parse(document.getProperty("neuralMix").toString());
        if (!neuralEngine.reloadSavedNeuralAudio(juce::File(takeFolder), mix))
            return false;
    }
    else
    {
        // Cleared before the song is installed, so the methods that choose by takeReady reach the
        // composed song from here on.
        neuralEngine.takeReady = false;
        neuralEngine.neuralPlaying = false;
        if (const auto arrangement = document.getChildWithName("Arrangement"); arrangement.isValid())
            readArrangementTree(arrangement);
        else
            generateBeat(genre, emotion, reference, 0, true, static_cast<int>(document.getProperty("bpm", 140)), true);
    }

    {
        const juce::ScopedLock hold(stateLock);
        // Set after the song, because composing one empties the lyrics.
        lyrics = document.getProperty("lyrics", "").toString();
    }
    // The reader skips empty paths, so without this step the samples of the project open before
    // would stay in slots the new one leaves empty.
    clearUserSamples();
    readUserSamplePaths(document);
    // Comes after the song, whose arrangement installs a rack of its own; the PluginFx tree has
    // the last word.
    installRack(readPluginFx(document.getChildWithName("PluginFx"), installedPlugins()));
    readPartMixFx(*layerFx, document.getChildWithName("PartMixFx"));
    if (const auto stemMix = document.getChildWithName("StemMixFx"); stemMix.isValid())
    {
        const juce::ScopedLock hold(stateLock);
        readStemMixFx(stemFx.params.data(), stemMix);
        stemFx.publishParams();
    }
    {
        // A project from before the lanes' mix was kept opens at 0 dB and unmuted rather than
        // with the lanes of the song open before it.
        const juce::ScopedLock hold(stateLock);
        restoreLaneMix(mix, readLaneMix(document.getChildWithName("StemMixFx"), document.getChildWithName("PartMixFx")));
    }
    if (const auto eq = document.getChildWithName("MasterEq"); eq.isValid())
    {
        const juce::ScopedLock hold(stateLock);
        readEqTree(masterEq, eq);
        masterEqParametric = true;
        masterFx.setEq(masterEq);
    }

    for (int slot = 0; slot < opened.vocalSlots; ++slot)
    {
        vocals.addSlot();
        auto start = static_cast<double>(document.getProperty("vocalOffset" + juce::String(slot), 0.0));
        // 700 seconds becomes 600 and -2 becomes 0. The finite test is needed because a NaN
        // compares false with both limits and would pass jlimit unchanged; an infinite value also
        // gives 0, not the upper limit.
        start = std::isfinite(start) ? juce::jlimit(0.0, kLatestVocalStartSeconds, start) : 0.0;
        const auto& file = opened.takeFiles[static_cast<size_t>(slot)];
        // A slot without a file stays in the list empty, so the slots after it keep their indices.
        if (file != juce::File())
            vocals.loadTakeWav(slot, file, start);
        vocals.setSlotStartSeconds(slot, start);
    }

    {
        const juce::ScopedLock hold(stateLock);
        projectName = folder.getFileName();
        statusText = songSummaryLine();
    }
    // Pushed near the end so that the snapshot holds the opened lyrics and rack, not those left by
    // the song step.
    pushTake("Open");
    if (onSongChanged)
        onSongChanged();
    return true;
}
