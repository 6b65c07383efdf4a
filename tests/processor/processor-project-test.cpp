/*
 * Saves a processor in two ways, as a project folder and as the host's state block, then checks
 * what comes back and what is refused. The usual path is to set values, save, overwrite those
 * values and load, so a match must come from the saved data and not from what was already in
 * memory. Other tests write a document or block by hand to reach limits, missing values and
 * damaged input that a normal save does not produce. The helpers turn state blocks into trees and
 * back, so a test can edit one property between save and restore. Files go under the sandbox
 * folders, apart from a take and a plug-in catalogue that must sit where the program looks for
 * them.
 */
#include "processor/veltor-tromz-processor.h"

#include "processor/processor-test-support.h"

#include "neural/take-files.h"
#include "plugins/library-files.h"
#include "project/arrangement-tree.h"
#include "project/project-folder.h"
#include "support/sandbox.h"
#include "support/test-effects.h"

#include <gtest/gtest.h>

using processortest::drainPool;

#include <cmath>

namespace
{

/** A processor whose pool has finished its start-up work when the test ends. */
struct QuietProcessor
{
    // A destructor's body runs before the members are destroyed, so the processor and its pool are
    // still whole while the last jobs finish. This also covers a test that leaves early on a
    // failed ASSERT.
    ~QuietProcessor() { drainPool(processor); }
    VeltorTromzProcessor processor;
};

/** Records a take of the given length into a new vocal slot of the bank. */
void recordTake(VocalBank& bank, int samples)
{
    const int slot = bank.addSlot();
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(bank.startCapture(slot, 1000.0, 0.0, 1000.0));
    std::vector<float> input(static_cast<size_t>(samples), 0.25f);
    const float* inputs[] = { input.data() };
    // No output channels are passed, so the callback has input to read and nothing to write; the
    // null entry only gives the array an address.
    float* outputs[] = { nullptr };
    // The test thread plays the part of the audio device and delivers the whole take as one block.
    // The commit has to follow it, as the slot is checked for a take only after that.
    bank.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 0, samples, {});
    bank.commitTake();
    ASSERT_TRUE(bank.slotHasTake(slot));
}

juce::File writeDocument(const juce::File& folder, const juce::String& text)
{
    // The folder must exist before the text is written into it. It is returned so that the call
    // can stand directly as the argument of readProject.
    folder.createDirectory();
    folder.getChildFile("project.xml").replaceWithText(text);
    return folder;
}

juce::File sineWav(const juce::File& file)
{
    // 4410 samples at 44100 Hz make a tenth of a second. A step of 0.06 radians per sample repeats
    // about every 105 samples, which is a tone near 421 Hz.
    juce::AudioBuffer<float> audio(1, 4410);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample(0, i, 0.5f * std::sin(0.06f * static_cast<float>(i)));
    juce::WavAudioFormat wav;
    // The writer takes over the raw stream. Its destructor at the end of this function completes
    // the WAV header and closes the file, so the caller gets a file that is ready to read.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

juce::ValueTree stateTreeOf(VeltorTromzProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    // A block that holds no readable XML gives null here, and the helper then returns an invalid
    // tree, which callers can test with isValid.
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
}

void restore(VeltorTromzProcessor& processor, const juce::ValueTree& state)
{
    juce::MemoryBlock block;
    // The reverse of stateTreeOf. The state must be a valid tree, because createXml returns null
    // for an invalid one and its result is dereferenced here.
    juce::AudioProcessor::copyXmlToBinary(*state.createXml(), block);
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}
} // namespace

TEST(ProcessorProject, aSavedProjectOpensWithItsTextsSongAndTakes)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    processor.genre = "house";
    processor.reference = "Some Song";
    processor.lyrics = "first line";
    recordTake(processor.vocals, 700);
    const auto savedSong = processor.copyArrangement();

    // The folder's own name serves as the project name: the status text must end with it after the
    // save and again after the open.
    const auto folder = sandbox::freshFolder("processor-project").getChildFile("Night Drive");
    ASSERT_TRUE(processor.writeProject(folder));
    EXPECT_TRUE(processor.statusText.endsWith("  |  Night Drive"));
    const auto text = folder.getChildFile("project.xml").loadFileAsString();
    EXPECT_TRUE(text.contains("<VELTORProject version=\"2\""));
    // Neighbours are compared pair by pair, which fixes the order of all five children in the
    // file: the plug-in effects come before the arrangement, the master equaliser last.
    const char* children[] { "<PluginFx", "<Arrangement", "<StemMixFx", "<PartMixFx", "<MasterEq" };
    for (int index = 1; index < 5; ++index)
        EXPECT_LT(text.indexOf(children[index - 1]), text.indexOf(children[index])) << children[index];

    // Genre, lyrics, vocal slots and tempo are all changed before the open, so the old values can
    // only return from the folder.
    processor.genre = "trap";
    processor.lyrics = "";
    processor.vocals.removeAllSlots();
    processor.setBpm(155);
    ASSERT_TRUE(processor.readProject(folder));
    EXPECT_EQ(processor.genre, "house");
    EXPECT_EQ(processor.reference, "Some Song");
    EXPECT_EQ(processor.lyrics, "first line");
    EXPECT_EQ(processor.copyArrangement().bpm, savedSong.bpm);
    EXPECT_EQ(processor.vocals.getSlotCount(), 1);
    EXPECT_TRUE(processor.vocals.slotHasTake(0));
    // Opening a project also adds a take to the history, as generating does, so the opened song
    // can be returned to later.
    EXPECT_EQ(processor.takes.back().label, "Open");
    EXPECT_TRUE(processor.statusText.endsWith("  |  Night Drive"));
}

TEST(ProcessorProject, openingHoldsSlotCountsAndOffsetsAndFillsMissingTexts)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    // The document is built by hand around a genuine arrangement, so the limits are tested on the
    // other properties and not on a missing song.
    const auto arrangement = writeArrangement(processor.copyArrangement(), {});
    juce::ValueTree document(projectfolder::kRootType);
    document.setProperty("version", 2, nullptr);
    // A variation of 0 in a project must open as 1, whereas the host state test further down gets
    // its 0 back unchanged.
    document.setProperty("variation", 0, nullptr);
    // Out-of-range values are pulled to the nearest limit and do not refuse the file: 12 slots
    // become 8, an offset of -3 seconds becomes 0 and one of 900 becomes 600.
    document.setProperty("numVocals", 12, nullptr);
    document.setProperty("vocalOffset0", -3.0, nullptr);
    document.setProperty("vocalOffset1", 900.0, nullptr);
    document.appendChild(arrangement, nullptr);
    const auto folder = writeDocument(sandbox::freshFolder("processor-open-limits"), document.toXmlString());
    // The document has no genre. Starting from a value other than the default shows that a missing
    // text is replaced by "trap" and does not keep what was there.
    processor.genre = "house";

    ASSERT_TRUE(processor.readProject(folder));
    EXPECT_EQ(processor.vocals.getSlotCount(), 8);
    EXPECT_EQ(processor.vocals.getSlotStartSeconds(0), 0.0);
    EXPECT_EQ(processor.vocals.getSlotStartSeconds(1), 600.0);
    EXPECT_EQ(processor.genre, "trap");
    EXPECT_EQ(processor.emotion, "dark, confident");
    EXPECT_EQ(processor.variation.load(), 1);
}

TEST(ProcessorProject, aRefusedOpenChangesNothing)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    // The take, the playing flag and the genre are set once and checked after all three refusals,
    // so a partial change by any of them would show.
    recordTake(processor.vocals, 300);
    processor.playing = true;
    processor.genre = "house";

    // This is well-formed XML with a known version number; the root's name is what differs.
    const auto foreign = writeDocument(sandbox::freshFolder("processor-open-foreign"), "<OtherProject version=\"2\"/>");
    EXPECT_FALSE(processor.readProject(foreign));

    juce::ValueTree document(projectfolder::kRootType);
    // The new genre is a tell-tale: if the open applied texts before it looked at the take,
    // "house" would be gone at the end.
    document.setProperty("genre", "drill", nullptr);
    document.setProperty("neuralTake", sandbox::root().getChildFile("gone-take").getFullPathName(), nullptr);
    const auto deleted = writeDocument(sandbox::freshFolder("processor-open-deleted-take"), document.toXmlString());
    EXPECT_FALSE(processor.readProject(deleted));
    EXPECT_EQ(processor.neuralEngine.getStatus(), "Saved audio is missing. Generate a new beat.");

    // A take path outside the renderer's takes folder is refused the same way.
    const auto outside = sandbox::freshFolder("not-a-take");
    // The folder exists and holds a result file, so it cannot be refused merely for being absent.
    outside.getChildFile("result.json").replaceWithText("{}");
    document.setProperty("neuralTake", outside.getFullPathName(), nullptr);
    EXPECT_FALSE(processor.readProject(writeDocument(sandbox::freshFolder("processor-open-outside"), document.toXmlString())));

    EXPECT_TRUE(processor.playing.load());
    EXPECT_EQ(processor.genre, "house");
    EXPECT_TRUE(processor.vocals.slotHasTake(0));
}

namespace
{
void setLaneMix(VeltorTromzProcessor& processor)
{
    processor.setStemGainDb(0, -8.0f);
    processor.setStemGainDb(5, 12.0f);
    // The mutes are written straight into the shared mix, so the state lock is held for them. A
    // part of -1 means the whole track; here track 2 is muted whole, and track 6 only in part 3.
    const juce::ScopedLock hold(processor.stateLock);
    setMuted(processor.mix, 2, -1, true);
    setMuted(processor.mix, 6, 3, true);
}

void clearLaneMix(VeltorTromzProcessor& processor)
{
    for (int track = 0; track < kMixTrackCount; ++track)
        processor.setStemGainDb(track, 4.0f);
    const juce::ScopedLock hold(processor.stateLock);
    restoreLaneMix(processor.mix, LaneMix {});
    // This mute comes after the reset, which could otherwise clear it. It is one that
    // expectLaneMix rejects, so a load that only adds mutes and removes none would fail.
    setMuted(processor.mix, 1, -1, true);
}

void expectLaneMix(VeltorTromzProcessor& processor)
{
    for (int track = 0; track < kMixTrackCount; ++track)
    {
        // Every lane is checked, not only the ones that were set, so a value restored into the
        // wrong lane fails. Whole-track and part mutes are separate flags: track 2 reads as muted
        // while its parts do not, and track 6 the other way round for part 3.
        EXPECT_EQ(stemGainDb(processor.mix, track), track == 0 ? -8.0f : track == 5 ? 12.0f : 0.0f) << track;
        EXPECT_EQ(isMuted(processor.mix, track, -1), track == 2) << track;
        for (int part = 0; part < kMixPartCount; ++part)
            EXPECT_EQ(isMuted(processor.mix, track, part), track == 6 && part == 3) << track << "," << part;
    }
}
} // namespace

TEST(ProcessorProject, aProjectAndTheSavedStateBringBackTheLanesVolumesAndMutes)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    setLaneMix(processor);
    const auto folder = sandbox::freshFolder("processor-project").getChildFile("Lane Mix");
    ASSERT_TRUE(processor.writeProject(folder));
    // Both copies are taken from the same mix before it is disturbed. The mix is cleared again
    // between the two loads, so the state cannot pass on what the project brought back.
    const auto state = stateTreeOf(processor);

    clearLaneMix(processor);
    ASSERT_TRUE(processor.readProject(folder));
    expectLaneMix(processor);

    clearLaneMix(processor);
    restore(processor, state);
    expectLaneMix(processor);
}

TEST(ProcessorProject, aProjectWithoutLaneVolumesOpensAtZeroDecibelsAndUnmuted)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    const auto folder = writeDocument(sandbox::freshFolder("processor-project").getChildFile("Old"),
                                      "<VELTORProject version=\"2\" genre=\"house\"/>");
    // The lanes are set away from their defaults first. A document without lane values must reset
    // them to 0 dB and unmuted, not leave the previous project's mix in place.
    setLaneMix(processor);
    ASSERT_TRUE(processor.readProject(folder));
    for (int track = 0; track < kMixTrackCount; ++track)
    {
        EXPECT_EQ(stemGainDb(processor.mix, track), 0.0f) << track;
        EXPECT_FALSE(isMuted(processor.mix, track, -1)) << track;
    }
    EXPECT_FALSE(isMuted(processor.mix, 6, 3));
}

TEST(ProcessorHostState, aStateRoundTripKeepsOneOfEachMixTreeAndTheTexts)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    processor.genre = "house";
    processor.variation = 0;
    const auto first = stateTreeOf(processor);
    EXPECT_TRUE(first.hasType("PARAMS"));
    EXPECT_TRUE(first.getChildWithName("Arrangement").isValid());

    processor.genre = "trap";
    restore(processor, first);
    EXPECT_EQ(processor.genre, "house");
    EXPECT_EQ(processor.variation.load(), 0);
    // The second save follows a restore, which is when a tree brought back from the state could be
    // added beside a fresh one. Each kind must still occur exactly once among the direct children.
    const auto second = stateTreeOf(processor);
    for (const char* child : { "MasterEq", "StemMixFx", "PartMixFx", "PluginFx", "Arrangement" })
    {
        int count = 0;
        for (const auto& tree : second)
            count += tree.hasType(child) ? 1 : 0;
        EXPECT_EQ(count, 1) << child;
    }
}

TEST(ProcessorHostState, randomBytesChangeNothingAndAnotherRootStillRestores)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    processor.genre = "house";
    const auto songBefore = processor.copyArrangement();
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. Sizes 0, 3
    // and 8 leave no room for text after the two integers that open a state block; the larger ones
    // do.
    juce::Random random(7);
    for (int size : { 0, 3, 8, 64, 4096 })
    {
        juce::MemoryBlock bytes(static_cast<size_t>(size));
        random.fillBitsRandomly(bytes.getData(), bytes.getSize());
        processor.setStateInformation(bytes.getData(), size);
    }
    EXPECT_EQ(processor.genre, "house");
    EXPECT_EQ(processor.copyArrangement().tracks[0].notes.size(), songBefore.tracks[0].notes.size());

    auto state = stateTreeOf(processor);
    juce::ValueTree other("SomethingElse");
    other.copyPropertiesAndChildrenFrom(state, nullptr);
    // The genre is set after the copy, because copying replaces the properties the tree already
    // has. The new value then proves that this state was really applied under its different root
    // name.
    other.setProperty("genre", "drill", nullptr);
    restore(processor, other);
    EXPECT_EQ(processor.genre, "drill");
}

TEST(ProcessorHostState, aNeuralTakeStateHasNoArrangementAndAMissingTakeIsReplacedByANewSong)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    // The flag is raised only while the state is saved, which makes the processor leave the
    // arrangement out, and lowered again so that the restore starts without a take.
    processor.neuralEngine.takeReady = true;
    auto state = stateTreeOf(processor);
    processor.neuralEngine.takeReady = false;
    EXPECT_FALSE(state.getChildWithName("Arrangement").isValid());

    state.setProperty("neuralTake", sandbox::root().getChildFile("vanished-take").getFullPathName(), nullptr);
    state.setProperty("genre", "drill", nullptr);
    // Unlike a project, a host state with a lost take is not turned away: its texts are applied,
    // and a new song fills the gap and adds one take.
    const auto takesBefore = processor.takes.size();
    restore(processor, state);
    EXPECT_TRUE(processor.songReady);
    EXPECT_FALSE(processor.neuralEngine.takeReady.load());
    EXPECT_EQ(processor.genre, "drill");
    EXPECT_EQ(processor.takes.size(), takesBefore + 1);
    EXPECT_EQ(processor.neuralEngine.getStatus(), "Saved audio is missing. Generate a new beat.");
}

TEST(ProcessorHostState, anInstrumentMixNestedWithoutEndIsRefusedByTheStateAndTheProject)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    // The take lies in the renderer's own takes folder and has a result file, so the path checks
    // do not end the restore before the nested mix text is reached.
    const auto take = processor.neuralEngine.getRendererFolder()
                          .getChildFile(takefiles::kTakesFolderName)
                          .getChildFile("deep-mix-take");
    ASSERT_TRUE(take.createDirectory());
    ASSERT_TRUE(take.getChildFile("result.json").replaceWithText("{}"));
    // Far deeper than a stack holds when every level is a call of the parser.
    const auto deepMix = juce::String::repeatedString("[", 300000);

    auto state = stateTreeOf(processor);
    state.setProperty("neuralTake", take.getFullPathName(), nullptr);
    state.setProperty("neuralMix", deepMix, nullptr);
    restore(processor, state);
    // The call waits up to 60 seconds for the engine's thread to end, so the project open below
    // does not overlap with work left from the restore.
    processor.neuralEngine.stopThread(60000);

    juce::ValueTree document(projectfolder::kRootType);
    document.setProperty("neuralTake", take.getFullPathName(), nullptr);
    document.setProperty("neuralMix", deepMix, nullptr);
    // The returned value is dropped on purpose. What counts here is that the call comes back at
    // all and that the engine's thread can be stopped afterwards.
    juce::ignoreUnused(processor.readProject(writeDocument(sandbox::freshFolder("processor-open-deep-mix"),
                                                           document.toXmlString())));
    processor.neuralEngine.stopThread(60000);
    EXPECT_FALSE(processor.neuralEngine.isThreadRunning());
}

TEST(ProcessorHostState, aBlockNestedWithoutEndChangesNothingAndAValueThatIsNoNumberGivesTheDefault)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    processor.genre = "house";
    // The root's genre would show if any of this block were applied. None of the 300000 elements
    // is closed, so the text is 22 + 300000 * 3 = 900022 bytes of pure depth.
    std::string text = "<PARAMS genre=\"drill\">";
    for (int level = 0; level < 300000; ++level)
        text += "<a>";
    juce::MemoryBlock block;
    {
        // The block is laid out by hand: two integers, the second being the text's length, then
        // the text and a zero byte. The inner scope matters, because the stream trims the block to
        // its written size only when it is destroyed.
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356);
        out.writeInt(static_cast<int>(text.size()));
        out.write(text.data(), text.size());
        out.writeByte(0);
    }
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_EQ(processor.genre, "house");

    auto state = stateTreeOf(processor);
    // The loop variable is a copy, but copies of a ValueTree share the same data, so setting the
    // property changes the state itself.
    for (auto child : state)
        if (child.hasType("PARAM") && child.getProperty("id").toString() == "bpm")
            child.setProperty("value", "nan", nullptr);
    restore(processor, state);
    const auto bpm = processor.parameters.getRawParameterValue("bpm")->load();
    EXPECT_TRUE(std::isfinite(bpm)) << bpm;
}

TEST(ProcessorHostState, anOldMelodySampleKeyFillsTheFirstMelodyPart)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    const auto sample = sineWav(sandbox::freshFolder("state-samples").getChildFile("keys.wav"));
    auto state = stateTreeOf(processor);
    // The old key names only a melody index. It must land in part 0 of track 6, leave the
    // whole-track slot -1 empty, and be saved from then on under the newer key.
    state.setProperty("userSampleMel0", sample.getFullPathName(), nullptr);
    restore(processor, state);
    EXPECT_EQ(processor.sampleBank.getSlot(6, 0).path, sample.getFullPathName());
    EXPECT_TRUE(processor.sampleBank.getSlot(6, -1).path.isEmpty());

    // The key stays in the state, so a save and a restore keep the sample.
    EXPECT_EQ(stateTreeOf(processor).getProperty("userSampleT6L0").toString(), sample.getFullPathName());
}

TEST(ProcessorHostState, wholeTrackMelodyAndEffectSamplesSurviveARestartAndProjectsResetTheBank)
{
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    const auto folder = sandbox::freshFolder("whole-track-samples");
    const auto melody = sineWav(folder.getChildFile("melody.wav"));
    const auto effects = sineWav(folder.getChildFile("effects.wav"));
    // Part -1 stores the sample for the whole track. Tracks 6 and 7 must keep it there after a
    // restore and not move it into part 0.
    ASSERT_TRUE(processor.assignUserSample(6, melody, -1));
    ASSERT_TRUE(processor.assignUserSample(7, effects, -1));
    const auto state = stateTreeOf(processor);

    // A second, fresh processor stands in for the restart, so nothing can survive in memory. It is
    // not wrapped in QuietProcessor and therefore has to be drained by hand.
    VeltorTromzProcessor restarted;
    restore(restarted, state);
    EXPECT_EQ(restarted.sampleBank.getSlot(6, -1).path, melody.getFullPathName());
    EXPECT_EQ(restarted.sampleBank.getSlot(7, -1).path, effects.getFullPathName());
    EXPECT_TRUE(restarted.sampleBank.getSlot(6, 0).path.isEmpty());
    drainPool(restarted);

    // A project keeps its samples, and opening one replaces whatever the bank held.
    const auto project = sandbox::freshFolder("samples-project").getChildFile("With Samples");
    ASSERT_TRUE(processor.writeProject(project));
    const auto other = sineWav(folder.getChildFile("other.wav"));
    // This sample is assigned after the project was saved. Opening the project must empty track 0
    // again, which shows that the bank is replaced and not merged.
    ASSERT_TRUE(processor.assignUserSample(0, other, -1));
    ASSERT_TRUE(processor.readProject(project));
    EXPECT_TRUE(processor.sampleBank.getSlot(0, -1).path.isEmpty());
    EXPECT_EQ(processor.sampleBank.getSlot(6, -1).path, melody.getFullPathName());
}

TEST(ProcessorHostState, aHostedEffectsMovedParameterComesBackFromAProjectAndFromTheHostState)
{
    const auto degrade = testeffects::mdaDegrade();
    ASSERT_TRUE(degrade.name.isNotEmpty());
    // The last complete discovery pass found the effect.
    const auto catalogue = pluginlibrary::libraryFolder(true).getChildFile(pluginlibrary::kCatalogFile);
    ASSERT_TRUE(catalogue.getParentDirectory().createDirectory());
    // The catalogue is written before the processor is created, so the effect is already listed
    // whenever the processor looks it up.
    ASSERT_TRUE(pluginlibrary::writeCatalog(catalogue, { degrade }));
    QuietProcessor quiet;
    auto& processor = quiet.processor;
    processor.prepareToPlay(44100.0, 512);
    // The parameter is looked up again on each call, because a load may replace the hosted
    // instance and a pointer kept from before would then dangle. Null means an empty slot or no
    // such parameter.
    const auto quant = [&processor]() -> juce::AudioProcessorParameter* {
        const auto slot = processor.fxRack.hostedSlot(0, -1, 0);
        if (slot.instance == nullptr)
            return nullptr;
        for (auto* parameter : slot.instance->getParameters())
            if (parameter->getName(32) == "Quant")
                return parameter;
        return nullptr;
    };
    // An empty string is the sign of success; otherwise the returned text appears in the failure
    // message.
    ASSERT_EQ(processor.fxRack.loadEffectIntoSlot(0, -1, 0, degrade, {}), "");
    ASSERT_NE(quant(), nullptr);
    quant()->setValueNotifyingHost(0.118f);

    const auto folder = sandbox::freshFolder("processor-effect-project");
    ASSERT_TRUE(processor.writeProject(folder));
    const auto state = stateTreeOf(processor);
    // Moving the value to 0.9 after both saves means that 0.118 can only return from the saved
    // effect state. The comparison allows 0.0001 for rounding on the way.
    quant()->setValueNotifyingHost(0.9f);
    ASSERT_TRUE(processor.readProject(folder));
    ASSERT_NE(quant(), nullptr) << processor.fxRack.slotContents(0, -1, 0).message;
    EXPECT_NEAR(quant()->getValue(), 0.118f, 1.0e-4f);

    quant()->setValueNotifyingHost(0.9f);
    restore(processor, state);
    ASSERT_NE(quant(), nullptr);
    EXPECT_NEAR(quant()->getValue(), 0.118f, 1.0e-4f);
    processor.releaseResources();
    // The catalogue lies in a folder that other tests may read, so it is removed to keep the
    // effect from appearing there.
    catalogue.deleteFile();
}
