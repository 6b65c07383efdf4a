/*
 * Packs the parameters, texts, song, sample paths and mix into one tree and turns it into a binary
 * block, then rebuilds the studio from such a block. A live neural take is stored as its folder
 * path and mix text, and only without one is the arrangement stored. Reading restores parameters,
 * rack and texts first, since a song may have to be composed from those texts. Lyrics, samples, EQ
 * and mix come after the song. The sample path methods also serve project folders.
 */
#include "processor/veltor-tromz-processor.h"

#include "common/guarded-json.h"
#include "composer/studio-context.h"
#include "processor/user-samples.h"
#include "project/host-state-blob.h"
#include "project/mix-fx-trees.h"
#include "project/part-mix-tree.h"
#include "project/plugin-fx-tree.h"

// The host state: the parameters and everything a project holds except the vocal takes, in
// one block the standalone wrapper keeps between runs.

namespace
{
// Tracks 0 to 5 keep their whole-track sample under "userSample" and the number; tracks from 6 up
// use wholeTrackSampleKey.
constexpr int kWholeTrackSampleSlots = 6;

// Removes all children of the type, not just the first. getChildWithName returns the first match,
// so an old child left in front would be read in place of the new one.
void replaceChild(juce::ValueTree& state, const juce::ValueTree& child)
{
    for (auto old = state.getChildWithName(child.getType()); old.isValid(); old = state.getChildWithName(child.getType()))
        state.removeChild(old, nullptr);
    state.appendChild(child, nullptr);
}

// Track 6, part 2 gives "userSampleT6L2". The letter between the numbers keeps track and part
// apart.
juce::String partSampleKey(int track, int part)
{
    return "userSampleT" + juce::String(track) + "L" + juce::String(part);
}

juce::String wholeTrackSampleKey(int track)
{
    return "userSampleTrack" + juce::String(track);
}
} // namespace

// A part of -1 asks the bank for the slot of the whole track; parts from 0 up have slots of their
// own. The keys and their order must match readUserSamplePaths.
void VeltorTromzProcessor::writeUserSamplePaths(juce::ValueTree& tree) const
{
    for (int track = 0; track < kWholeTrackSampleSlots; ++track)
        tree.setProperty("userSample" + juce::String(track), sampleBank.getSlot(track, -1).path, nullptr);
    // MELODY and FX SAMPLES whole-track samples under keys of their own: "userSample6" is an
    // older state's MELODY part sample.
    for (int track = kWholeTrackSampleSlots; track < SampleBank::kTrackSlots; ++track)
        tree.setProperty(wholeTrackSampleKey(track), sampleBank.getSlot(track, -1).path, nullptr);
    for (int track = 0; track < SampleBank::kTrackSlots; ++track)
        for (int part = 0; part < SampleBank::kPartsPerTrack; ++part)
            tree.setProperty(partSampleKey(track, part), sampleBank.getSlot(track, part).path, nullptr);
}

// Loads whole-track samples first, then part samples, trying older keys where the current one is
// empty. A slot with no usable path is left as it is, so a caller that wants the old samples gone
// must clear them first.
void VeltorTromzProcessor::readUserSamplePaths(const juce::ValueTree& tree)
{
    const auto load = [this](int track, const juce::String& path, int part) {
        // Relative paths are skipped, because a juce::File needs an absolute one.
        if (path.isNotEmpty() && juce::File::isAbsolutePath(path))
            usersamples::loadSlot(sampleBank, studio.eight08Calibration, track, juce::File(path), part);
    };
    for (int track = 0; track < kWholeTrackSampleSlots; ++track)
        load(track, tree.getProperty("userSample" + juce::String(track)).toString(), -1);
    for (int track = kWholeTrackSampleSlots; track < SampleBank::kTrackSlots; ++track)
        load(track, tree.getProperty(wholeTrackSampleKey(track)).toString(), -1);
    const auto melodyFallback = tree.getProperty("userSample6").toString();
    for (int track = 0; track < SampleBank::kTrackSlots; ++track)
        for (int part = 0; part < SampleBank::kPartsPerTrack; ++part)
        {
            auto path = tree.getProperty(partSampleKey(track, part)).toString();
            // For track 6, part 0 the order is "userSampleT6L0", "userSampleMel0", then
            // "userSample6". Part 1 stops after "userSampleMel1", since the last key held a single
            // sample. Track 2 has one older key, such as "userSampleHat1". The first path that is
            // not empty is used.
            if (path.isEmpty() && track == 6)
                path = tree.getProperty("userSampleMel" + juce::String(part)).toString();
            if (path.isEmpty() && track == 2)
                path = tree.getProperty("userSampleHat" + juce::String(part)).toString();
            if (path.isEmpty() && track == 6 && part == 0)
                path = melodyFallback;
            load(track, path, part);
        }
}

void VeltorTromzProcessor::clearUserSamples()
{
    // The bank has a lock of its own, separate from stateLock, and it is held until all slots are
    // empty.
    const juce::ScopedLock hold(sampleBank.lock);
    for (auto& slot : sampleBank.slots)
        slot = {};
}

// Works on a copy of the parameter tree, so the properties and children added here do not enter
// the live parameters.
void VeltorTromzProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    {
        const juce::ScopedLock hold(stateLock);
        state.setProperty("lyrics", lyrics, nullptr);
    }
    // One reading of the rack serves both the plugin tree and the arrangement, so they cannot
    // differ.
    const auto rack = rackContents();
    replaceChild(state, writePluginFx(rack));
    state.setProperty("neuralMix", currentInstrumentMixText(), nullptr);
    state.setProperty("neuralTake", currentTakeFolderPath(), nullptr);
    state.setProperty("genre", genre, nullptr);
    state.setProperty("emotion", emotion, nullptr);
    state.setProperty("reference", reference, nullptr);
    state.setProperty("variation", variation.load(), nullptr);
    state.setProperty("studyCharts", studyCharts, nullptr);
    const auto songNow = copyArrangement();
    state.setProperty("seed", songNow.seed, nullptr);
    // An arrangement already in the copied tree is removed even when a neural take is live and no
    // new one is added; otherwise an outdated song would be saved beside the take.
    for (auto old = state.getChildWithName("Arrangement"); old.isValid(); old = state.getChildWithName("Arrangement"))
        state.removeChild(old, nullptr);
    if (!neuralEngine.takeReady.load())
        state.appendChild(writeArrangement(songNow, rack), nullptr);

    writeUserSamplePaths(state);

    {
        // EQ, stem and part mix are read under one hold of the lock, so they describe the same
        // moment.
        const juce::ScopedLock hold(stateLock);
        juce::ValueTree eq("MasterEq");
        writeEqTree(eq, masterEq, "MasterEq");
        replaceChild(state, eq);
        juce::ValueTree stemMix("StemMixFx");
        writeStemMixFx(stemMix, stemFx.params.data());
        juce::ValueTree partMix("PartMixFx");
        writePartMixFx(partMix, *layerFx);
        // Adds the lanes' mix to both trees, so it needs both to exist.
        writeLaneMix(stemMix, partMix, laneMixOf(mix));
        replaceChild(state, stemMix);
        replaceChild(state, partMix);
    }

    // Without XML the destination is left untouched.
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destination);
}

void VeltorTromzProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // The block may come from any file the user loads: the studio's guarded reader, not the
    // framework's, decodes it.
    const auto state = hoststate::readTree(data, sizeInBytes > 0 ? static_cast<size_t>(sizeInBytes) : 0);
    if (!state.isValid())
        return;

    parameterCoupling.restoreState(state);
    installRack(readPluginFx(state.getChildWithName("PluginFx"), installedPlugins()));
    // A text missing from the state keeps its current value, whereas opening a project falls back
    // to fixed texts.
    genre = state.getProperty("genre", genre).toString();
    emotion = state.getProperty("emotion", emotion).toString();
    reference = state.getProperty("reference", reference).toString();
    variation = static_cast<int>(state.getProperty("variation", 1));
    studyCharts = static_cast<bool>(state.getProperty("studyCharts", true));

    const auto takeFolder = state.getProperty("neuralTake").toString();
    // The tests run from left to right and stop at the first failure. The reload comes last
    // because it acts on the engine, so it is tried only with an absolute path to a folder that
    // isSavedTakeFolder accepts.
    const bool takeReloads = takeFolder.isNotEmpty() && juce::File::isAbsolutePath(takeFolder)
                             && isSavedTakeFolder(juce::File(takeFolder))
                             && neuralEngine.reloadSavedNeuralAudio(juce::File(takeFolder),
                                                         guardedjson::parse(state.getProperty("neuralMix").toString()));
    if (takeReloads)
    {
        // Until the reloaded take is live, no composed song plays.
        const juce::ScopedLock hold(stateLock);
        song = Arrangement();
        ++songEdits;
        songReady = false;
    }
    else if (takeFolder.isNotEmpty())
    {
        // The take is gone: a song composed from the restored texts stands in, rather than
        // leaving the studio with nothing to play.
        neuralEngine.takeReady = false;
        neuralEngine.neuralPlaying = false;
        // Seed, tempo flag and requested tempo are passed as 0, false and 0, so no saved tempo is
        // asked for here, unlike a project that composes its song on opening.
        generateBeat(genre, emotion, reference, 0, false, 0, true);
        neuralEngine.setStatus("Saved audio is missing. Generate a new beat.");
    }
    else
    {
        neuralEngine.takeReady = false;
        neuralEngine.neuralPlaying = false;
        // A missing or unreadable arrangement returns false before anything is changed, and a song
        // is composed in its place.
        if (!readArrangementTree(state.getChildWithName("Arrangement")))
            generateBeat(genre, emotion, reference, 0, false, 0, true);
    }

    {
        const juce::ScopedLock hold(stateLock);
        // Follows the song for the same reason as in readProject: generateBeat leaves the lyrics
        // empty.
        lyrics = state.getProperty("lyrics", "").toString();
    }

    readUserSamplePaths(state);

    if (const auto eq = state.getChildWithName("MasterEq"); eq.isValid())
    {
        const juce::ScopedLock hold(stateLock);
        readEqTree(masterEq, eq);
        masterEqParametric = true;
        masterFx.setEq(masterEq);
    }
    else
    {
        masterEqParametric = false;
        updateMasterEq();
    }
    readPartMixFx(*layerFx, state.getChildWithName("PartMixFx"));
    if (const auto stemMix = state.getChildWithName("StemMixFx"); stemMix.isValid())
    {
        const juce::ScopedLock hold(stateLock);
        // The values are read in first and published after, under the same lock, so what is
        // published is the restored set.
        readStemMixFx(stemFx.params.data(), stemMix);
        stemFx.publishParams();
    }
    const juce::ScopedLock hold(stateLock);
    // Takes both trees because the lanes' mix was divided between them on saving. It runs even
    // when they are absent, so the lanes do not simply keep their earlier mix.
    restoreLaneMix(mix, readLaneMix(state.getChildWithName("StemMixFx"), state.getChildWithName("PartMixFx")));
}
