/*
 * Opens the editor window on a processor and calls its handlers directly, from plug-in discovery
 * and sound replacement to key changes, tempo edits and the reference button. Slow work runs in
 * threads and child processes. A test therefore waits for that work to end and then calls the tick
 * or finish method itself, which brings the result into the window at a known moment. The
 * processor is shared by the whole suite while each test opens its own window, so changes to the
 * song, the takes or the sample bank outlast a test unless it undoes them.
 */
#include "editor/veltor-tromz-editor.h"

#include "editor/reference-audio-file.h"
#include "genres/genre-vocabulary.h"
#include "neural/take-files.h"
#include "project/export-names.h"
#include "song/notes-signature.h"
#include "plugins-library/stand-in-service.h"
#include "support/host-display.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

// The window's sound actions over the studio's real processor, with stand-ins for the
// plug-in probe, the instrument service and the audio adjustment script.
namespace
{
// The window and the tracks array take the melody as number 6, while song.parts takes
// TrackId::Melody. The tests render through one and check through the other, so both must name the
// same track.
constexpr int kMelody = 6;
// An upper limit of two minutes, not a delay: the waits return as soon as their condition holds.
constexpr int kGenerousMs = 120000;

juce::File standIns()
{
    return juce::File(VELTOR_NEURAL_STAND_INS);
}

/** A discovery set-up over one folder of VST3 bundles, probed by the given service. */
InstrumentLibrary::Setup librarySetup(const juce::File& service, const juce::File& plugins)
{
    InstrumentLibrary::Setup setup;
    setup.folder = sandbox::freshFolder("library");
    setup.service = service;
    // Only the window's closing may stop a probe in these tests.
    setup.probeTimeLimitMs = 10 * kGenerousMs;
    // Only the VST3 format is created, so discovery looks at nothing but the bundles in the given
    // folder.
    setup.makeFormats = [] {
        InstrumentLibrary::Formats formats;
        formats.push_back(std::make_unique<juce::VST3PluginFormat>());
        return formats;
    };
    // The folder is captured by value, because the library calls this after the function has
    // returned.
    setup.searchPath = [plugins](juce::AudioPluginFormat&) { return juce::FileSearchPath(plugins.getFullPathName()); };
    return setup;
}

/** Services whose discovery finds nothing at once, and whose instrument service runs body. */
VeltorTromzEditor::SoundServices quietServices(const juce::String& serviceBody = "exit 0")
{
    // With empty search folders there is no bundle to probe, so even a body that fails on purpose
    // leaves discovery undisturbed and shows its effect only in a render.
    const auto service = standin::writeService("service", serviceBody);
    return { librarySetup(service, sandbox::freshFolder("no-plugins")),
             librarySetup(service, sandbox::freshFolder("no-effects")), service };
}

/** Pumps the message loop until the condition holds, within a limit far beyond any need. */
template <typename Condition>
bool pumpUntil(Condition condition)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + kGenerousMs;
    // The condition is tested before the first slice, so a true one returns at once. Pumping
    // instead of sleeping matters because timers and asynchronous callbacks run on this very
    // thread. The condition is evaluated once more for the result, so it must bear repeated calls.
    while (!condition() && juce::Time::getMillisecondCounter() < giveUpAt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return condition();
}

/** Closes every modal window (alerts, menus) and waits until they are gone. */
void closeModalWindows()
{
    // Cancelling only marks the windows as ended; their callbacks and deletion follow from the
    // message loop. The count covers just the windows still active, which is why one more slice
    // runs after it has reached zero.
    juce::PopupMenu::dismissAllActiveMenus();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE(pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// Gives the text of the first alert found, or an empty string if none is open. Tests use the empty
// result as proof that no error was reported.
juce::String modalAlertText()
{
    auto& modals = *juce::ModalComponentManager::getInstance();
    for (int index = 0; index < modals.getNumModalComponents(); ++index)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(modals.getModalComponent(index)))
            return alert->getDescription();
    return {};
}

// Reads the process state from Linux's /proc. The line has the form "123 (sleep) S 1 ...", and the
// name in brackets may itself hold spaces or brackets, so the state is taken after the last
// closing one. A missing entry counts as ended.
bool processHasEnded(int pid)
{
    const auto stat = juce::File("/proc/" + juce::String(pid) + "/stat");
    if (!stat.exists())
        return true;
    // A killed child its parent has not reaped yet is gone all the same.
    return stat.loadFileAsString().fromLastOccurrenceOf(")", false, false).trim().startsWith("Z");
}

// Places the event in the middle of the target, so that it lies within the component's bounds. The
// dragged flag lets a test present a release as the end of a movement.
juce::MouseEvent mouseEvent(juce::Component& target, juce::ModifierKeys modifiers, bool dragged)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre, modifiers,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                            juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, dragged);
}

class SoundReplacement : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Alerts and menus are top-level windows, and Xvfb runs no window manager.
        testdisplay::ignoreXErrorsAsAnApplicationWould();
        studio = std::make_unique<VeltorTromzProcessor>();
    }
    static void TearDownTestSuite() { studio.reset(); }
    void TearDown() override
    {
        // Alerts and menus opened by the window are ended while it still exists; only then is it
        // destroyed.
        closeModalWindows();
        window.reset();
    }

    void open(VeltorTromzEditor::SoundServices services = quietServices())
    {
        window = std::make_unique<VeltorTromzEditor>(*studio, std::move(services));
    }

    /** The first MELODY part of the song that holds notes; -1 for none. */
    static int melodyPartWithNotes()
    {
        // Works on a copy of the song, but the index it returns is also used for the window's
        // lanes and for the processor's own parts.
        const auto song = studio->copyArrangement();
        const auto& parts = song.parts(TrackId::Melody);
        for (size_t part = 0; part < parts.size(); ++part)
            if (!parts[part].notes.empty())
                return static_cast<int>(part);
        return -1;
    }

    // Must outlive each window, which is given a reference to it. TearDown destroys the window
    // after every test, and the processor goes only at the end of the suite.
    static inline std::unique_ptr<VeltorTromzProcessor> studio;
    std::unique_ptr<VeltorTromzEditor> window;
};
} // namespace

TEST_F(SoundReplacement, closingTheWindowStopsAHangingProbeAndKillsItsChild)
{
    const auto plugins = sandbox::freshFolder("plugins");
    // An empty folder with the right extension is enough to be taken for a plug-in and handed to
    // the service.
    ASSERT_TRUE(plugins.getChildFile("hangs.vst3").createDirectory());
    // The script writes its process id under a temporary name and then renames it, so the test
    // never reads a half-written number. With exec, sleep takes over the shell's process and keeps
    // that id, which makes the recorded process the one that hangs.
    const auto service = standin::writeService(
        "hanging-service", "printf $$ > \"$(dirname \"$0\")/pid.part\" && mv \"$(dirname \"$0\")/pid.part\" "
                           "\"$(dirname \"$0\")/pid\"\nexec sleep 600");
    const auto pidFile = service.getSiblingFile("pid");
    open({ librarySetup(service, plugins), librarySetup(service, sandbox::freshFolder("no-effects")), service });

    ASSERT_TRUE(pumpUntil([&] { return pidFile.existsAsFile(); })) << "the window starts the instrument pass itself";
    const int pid = pidFile.loadFileAsString().getIntValue();
    ASSERT_GT(pid, 0);
    // The button follows the state of the discovery only when ticked, so this call comes before
    // the checks on it.
    window->tickDiscovery();
    EXPECT_EQ(window->scanPluginsButton.getButtonText(), "SCANNING...");
    EXPECT_FALSE(window->scanPluginsButton.isEnabled());
    EXPECT_FALSE(processHasEnded(pid));

    // The check follows at once, with no pumping in between: destroying the window must have ended
    // the child before it returns.
    window.reset();
    EXPECT_TRUE(processHasEnded(pid));
}

TEST_F(SoundReplacement, anIdleDiscoveryLeavesScanPluginsReadyWithTheLibrarysStatus)
{
    open();
    // The first tick lets the window react to the finished instrument pass and may start further
    // work. Both libraries are therefore waited for again before the second tick, which has to
    // find them idle.
    ASSERT_TRUE(window->instrumentLibrary.waitForThreadToExit(kGenerousMs));
    window->tickDiscovery();
    ASSERT_TRUE(window->instrumentLibrary.waitForThreadToExit(kGenerousMs));
    ASSERT_TRUE(window->effectLibrary.waitForThreadToExit(kGenerousMs));
    window->tickDiscovery();
    EXPECT_EQ(window->scanPluginsButton.getButtonText(), "SCAN PLUGINS");
    EXPECT_TRUE(window->scanPluginsButton.isEnabled());
    EXPECT_EQ(window->scanPluginsButton.getTooltip(),
              window->instrumentLibrary.getStatus() + ". Automatically checks every 30 seconds. Click to rescan.");
}

TEST_F(SoundReplacement, aRenderThatFailsWithoutSayingWhyKeepsTheSoundAndSaysSo)
{
    // The second argument of the service is the job file, and error.json goes beside it. Its empty
    // object gives no reason, so the window has to fall back on its general message.
    open(quietServices("printf '{}' > \"$(dirname \"$2\")/error.json\"\nexit 1"));
    const int part = melodyPartWithNotes();
    ASSERT_GE(part, 0) << "the default song has a melody";

    const auto statusBefore = window->statusSourceText();
    window->renderInstrumentPart(kMelody, part, 0, std::nullopt);
    ASSERT_TRUE(window->partRender.isRunning());
    EXPECT_EQ(window->statusLabel.getText(), "Preparing Natural piano...");
    // Waiting only lets the child process end. The outcome is taken over in finishRenderJob, which
    // opens the alert and puts the status line back.
    ASSERT_TRUE(window->partRender.waitForService(kGenerousMs));
    window->finishRenderJob();

    EXPECT_FALSE(window->partRender.isRunning());
    EXPECT_EQ(window->statusSourceText(), statusBefore) << "the ended render takes its line back";
    EXPECT_EQ(modalAlertText(), "Instrument unavailable. The plugin could not finish. Original sound retained.");
    // A null instrument means that the part still plays its original sound.
    EXPECT_EQ(studio->copyArrangement().parts(TrackId::Melody)[static_cast<size_t>(part)].instrument, nullptr);
}

// An instrument service that renders silence of the job's length and says it is done.
constexpr const char* kSilentRender = R"(python3 - "$2" <<'PY'
import json, os, sys, wave
job = json.load(open(sys.argv[1]))
out = wave.open(job["output"], "wb")
out.setnchannels(2)
out.setsampwidth(2)
out.setframerate(int(job["rate"]))
out.writeframes(b"\0\0\0\0" * int(job["samples"]))
out.close()
open(os.path.join(os.path.dirname(sys.argv[1]), "done"), "w").write("done")
PY)";

TEST_F(SoundReplacement, aReplacedPartNamesItsNewSoundOnItsLaneInItsMenuOnTheStatusLineAndInItsDragOut)
{
    // The script writes 16-bit stereo, hence four zero bytes for each sample of the job. The done
    // marker comes after the WAV file is closed, so it never announces an incomplete one.
    open(quietServices(kSilentRender));
    const int part = melodyPartWithNotes();
    ASSERT_GE(part, 0);
    window->partsShown[kMelody] = true;
    window->refreshLanes();
    // Held by reference across the refreshes below, so the later checks read the labels of this
    // same lane.
    auto& lane = window->partLanes[kMelody][static_cast<size_t>(part)];
    const auto before = lane.nameLabel.getText();
    // If the lane had this name already, the check after the render would pass without anything
    // having changed.
    ASSERT_NE(before, "KALIMBA");

    constexpr int kKalimbaSlot = 12;
    window->renderInstrumentPart(kMelody, part, kKalimbaSlot, std::nullopt);
    ASSERT_TRUE(window->partRender.isRunning());
    ASSERT_TRUE(window->partRender.waitForService(kGenerousMs));
    window->finishRenderJob();
    ASSERT_EQ(modalAlertText(), "");

    const auto song = studio->copyArrangement();
    const auto& replaced = song.parts(TrackId::Melody)[static_cast<size_t>(part)];
    ASSERT_NE(replaced.instrument, nullptr);
    EXPECT_EQ(replaced.instrument->name, "Kalimba");
    EXPECT_EQ(lane.nameLabel.getText(), "KALIMBA");
    EXPECT_TRUE(lane.sampleChip.getTooltip().startsWith("Current sound: Kalimba.")) << lane.sampleChip.getTooltip();
    EXPECT_EQ(window->statusLabel.getText(),
              "Kalimba loaded for " + before + ". Click SOUND to change it or return to the original.");
    // A timer tick refreshes the window, and the message about the loaded sound has to survive it.
    window->timerCallback();
    EXPECT_TRUE(window->statusLabel.getText().startsWith("Kalimba loaded for ")) << "the line stays after a tick";
    EXPECT_TRUE(exportBaseName(song, kMelody, part).endsWith("_kalimba")) << exportBaseName(song, kMelody, part);

    // A null instrument restores the original sound. The notes signature is computed from the copy
    // taken after the render, whose notes are those of the current song. This also leaves the
    // shared processor without the replacement.
    studio->setMelodyPartInstrument(part, nullptr, notesSignature(song, part));
    window->refreshLanes();
    EXPECT_EQ(lane.nameLabel.getText(), before) << "the original sound brings the part's own name back";
}

TEST_F(SoundReplacement, theSoundChipOpensTheMenuOnARightClickAsOnALeftClick)
{
    open();
    const int part = melodyPartWithNotes();
    ASSERT_GE(part, 0);
    window->partsShown[kMelody] = true;
    window->updatePartLaneVisibility();
    window->refreshLanes();
    auto& chip = window->partLanes[kMelody][static_cast<size_t>(part)].sampleChip;
    ASSERT_EQ(chip.text, "SOUND");

    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    chip.mouseDown(mouseEvent(chip, right, false));
    // dismissAllActiveMenus returns true only if a menu was open, so it closes the menu and checks
    // for it in one step. A right press opens it at once, whereas a left press waits for the
    // release.
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "right click";
    closeModalWindows();

    chip.mouseDown(mouseEvent(chip, left, false));
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << "a left press alone";
    chip.mouseUp(mouseEvent(chip, left, false));
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "left click";
    closeModalWindows();

    // A release after a movement is the end of a drag and must not open the menu.
    chip.mouseUp(mouseEvent(chip, left, true));
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << "a press that moved";

    // A one-button mouse asks for the same with control held.
    const juce::ModifierKeys controlLeft(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    chip.mouseDown(mouseEvent(chip, controlLeft, false));
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "control-click";
    closeModalWindows();
    chip.mouseUp(mouseEvent(chip, controlLeft, false));
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << "the control-click's release opens no second menu";
}

TEST_F(SoundReplacement, clearingASampleOfAComposedBeatEmptiesOnlyThatLanesSlot)
{
    open();
    // The samples are silent, yet they count as audio, because a slot is judged by having a buffer
    // and not by its loudness.
    juce::AudioBuffer<float> hit(1, 64);
    hit.clear();
    LoadedSample sample;
    sample.audio = std::make_shared<const juce::AudioBuffer<float>>(hit);
    auto& bank = studio->sampleBank;
    // Every slot is filled first, so clearing one too many shows up in the count.
    for (auto& slot : bank.slots)
        slot = sample;
    auto filled = [&bank] {
        int count = 0;
        for (const auto& slot : bank.slots)
            count += slot.hasAudio() ? 1 : 0;
        return count;
    };

    // The first 8 slots belong to the tracks and each track then has 8 for its parts, so track 1,
    // part 3 is slot 8 + 8 + 3 = 19. Part numbers stop at 7, which puts part 9 of track 2 in slot
    // 8 + 16 + 7 = 31. Part -1 means the track's own slot, here 5.
    const std::tuple<int, int, int> cases[] { { 1, 3, 8 + 8 + 3 }, { 2, 9, 8 + 16 + 7 }, { 5, -1, 5 } };
    int cleared = 0;
    for (const auto& [track, part, slot] : cases)
    {
        window->onRestoreSound(track, part);
        ++cleared;
        EXPECT_FALSE(bank.slots[static_cast<size_t>(slot)].hasAudio()) << track << " " << part;
        // Slots are not refilled between the cases, so the expected count drops by one each time.
        EXPECT_EQ(filled(), SampleBank::kSlotCount - cleared) << track << " " << part;
    }
    // The bank belongs to the shared processor and is emptied for the tests that follow.
    for (auto& slot : bank.slots)
        slot = LoadedSample {};
}

TEST_F(SoundReplacement, aComposedKeyChangeMovesThePitchedTracksAndBecomesATake)
{
    open();
    const auto before = studio->copyArrangement();
    // Wraps within the octave: from root 11 the next is 0, and the expected shift is then -11
    // rather than +1.
    const int newRoot = (before.rootNote + 1) % 12;
    const auto& melody = before.tracks[static_cast<size_t>(kMelody)].notes;
    ASSERT_FALSE(melody.empty());
    const auto takes = studio->takes.size();

    // Item ids are the root plus one, because id 0 means no selection in a ComboBox. The
    // synchronous notification runs the key change before the next line reads the song.
    window->keyBox.setSelectedId(newRoot + 1, juce::sendNotificationSync);

    const auto after = studio->copyArrangement();
    EXPECT_EQ(after.rootNote, newRoot);
    // Shifted pitches are held to the MIDI range of 0 to 127.
    EXPECT_EQ(after.tracks[static_cast<size_t>(kMelody)].notes[0].pitch,
              juce::jlimit(0, 127, melody[0].pitch + newRoot - before.rootNote));
    EXPECT_EQ(after.tracks[0].notes, before.tracks[0].notes) << "the kick stays put";
    EXPECT_EQ(studio->takes.size(), takes + 1);
    EXPECT_TRUE(studio->takeHistoryLabel().startsWith("Key ")) << studio->takeHistoryLabel();
}

TEST_F(SoundReplacement, aTempoEditOfANeuralTakeWritesItsJobAndStartsTheAdjustment)
{
    open();
    auto& engine = studio->neuralEngine;
    const auto renderer = engine.getRendererFolder();
    const auto takeFolder = takefiles::createTakeFolder(renderer);
    ASSERT_NE(takeFolder, juce::File());
    ASSERT_TRUE(takeFolder.getChildFile("Export Name.txt").replaceWithText("Night Drive"));
    // The take carries two keys, a requested C major and an estimated A minor, so that the job
    // shows which one is used. The raw objects are owned by the juce::var that wraps them.
    auto* render = new juce::DynamicObject();
    render->setProperty("requested_key", "C major");
    auto* transcription = new juce::DynamicObject();
    transcription->setProperty("bpm", 120);
    auto* info = new juce::DynamicObject();
    info->setProperty("render", juce::var(render));
    info->setProperty("transcription", juce::var(transcription));
    info->setProperty("estimatedKey", "A minor");
    NeuralBeatEngine::LoadedTakeAudio audio;
    audio.audio.setSize(2, 4410);
    audio.audio.clear();
    engine.publishTake(NeuralResult {}, takeFolder.getChildFile("AI Beat.wav"), juce::var(info), "Take ready.",
                       std::move(audio));

    // A key of -1 leaves the key alone. The adjustment script is not in the renderer folder yet,
    // so the edit is refused with a status text.
    EXPECT_FALSE(window->runKeyTempoEdit(130, -1));
    EXPECT_EQ(engine.getStatus(), "Audio adjustment tools are unavailable.");

    for (const char* script : { "adjust_audio.py", "stand_in_common.py" })
        ASSERT_TRUE(standIns().getChildFile(script).copyFileTo(renderer.getChildFile(script)));
    auto* runtime = new juce::DynamicObject();
    runtime->setProperty("python", "/usr/bin/python3");
    runtime->setProperty("transcription_python", "/usr/bin/python3");
    ASSERT_TRUE(takefiles::writeObject(renderer.getChildFile("runtime.json"), juce::var(runtime)));
    // Key 9 is A, counted in semitones from C, and 120 is the tempo in the transcription, so there
    // is nothing to adjust and no job starts.
    EXPECT_FALSE(window->runKeyTempoEdit(120, 9)) << "the take already has this key and tempo";

    // Set before the edit starts, since a child process inherits the environment as it is at its
    // launch, and removed after the wait so that it does not reach later tests.
    setenv("STAND_IN_ADJUST", "fail", 1);
    ASSERT_TRUE(window->runKeyTempoEdit(250, -1));
    const auto jobFile = engine.getJobFile();
    ASSERT_TRUE(engine.waitForThreadToExit(kGenerousMs));
    unsetenv("STAND_IN_ADJUST");

    EXPECT_EQ(jobFile.getFileName(), "edit-job.json");
    // The job has a folder of its own beside the folder of the original take, which it names as
    // its origin.
    EXPECT_EQ(jobFile.getParentDirectory().getParentDirectory(), takeFolder.getParentDirectory());
    const auto job = juce::JSON::parse(jobFile);
    EXPECT_EQ(job["origin"].toString(), takeFolder.getFullPathName());
    // The requested 250 BPM is held to 200. With the key left alone the shift is 0 semitones, and
    // the estimated key is passed on and marked as an estimate.
    EXPECT_EQ(static_cast<int>(job["bpm"]), 200);
    EXPECT_EQ(static_cast<int>(job["semitones"]), 0);
    EXPECT_EQ(job["key"].toString(), "A minor");
    EXPECT_EQ(job["key_basis"].toString(), "estimate");
    EXPECT_EQ(job["export_name"].toString(), "Night Drive");
}

TEST_F(SoundReplacement, learnAudioShowsWhetherTheGenreHasAReference)
{
    open();
    // The reference is stored under the normalised genre id, so the test has to derive it from the
    // box's text in the same way as the button's lookup.
    const auto genre = normaliseGenreId(window->genreBox.getText());
    ASSERT_TRUE(genre.isNotEmpty());
    const auto renderer = studio->neuralEngine.getRendererFolder();
    const auto audio = sandbox::freshFolder("reference").getChildFile("Late Night.wav");
    // Four bytes of text are enough, because storing a reference and showing its name do not
    // decode any audio.
    ASSERT_TRUE(audio.replaceWithText("RIFF"));

    window->updateLearnAudioButton();
    EXPECT_EQ(window->learnAudioButton.getButtonText(), "LEARN AUDIO");
    EXPECT_EQ(window->learnAudioButton.getTooltip(),
              "Choose local reference audio to guide the next beat's instrument tone and style.");

    ASSERT_TRUE(referenceaudio::writeAudioReference(renderer, genre, audio.getFullPathName()));
    // The button does not watch the JSON file, so it is refreshed by hand after the write.
    window->updateLearnAudioButton();
    EXPECT_EQ(window->learnAudioButton.getButtonText(), "REFERENCE ON");
    EXPECT_EQ(window->learnAudioButton.getTooltip(),
              "Reference: Late Night.wav. Applies to the next beat in this genre. Click to replace or clear.");
}
