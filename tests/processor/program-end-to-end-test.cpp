#include "account-ui/login-overlay.h"
#include "common/paths.h"
#include "editor/key-edit.h"
#include "editor/main-window-layout.h"
#include "editor/veltor-tromz-editor.h"
#include "theme/theme-palette.h"
#include "mixui/track-lane-rules.h"
#include "neural/take-files.h"
#include "plugin-window/fx-window-layout.h"
#include "processor/window-settings.h"
#include "project/full-export.h"
#include "project/project-folder.h"
#include "project/render-alignment.h"

#include "mixui/reference-image.h"
#include "program-driver.h"
#include "support/golden-files.h"
#include "support/local-account-service.h"
#include "support/loopback-http-server.h"
#include "support/private-display.h"
#include "support/running-program.h"
#include "support/sandbox.h"
#include "support/test-effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <set>
#include <thread>
#include <vector>

// A producer's session with the real program, driven through its window with synthesised
// pointer and keyboard input on a display of the test's own: start, sign in against a loopback
// account service, play, mute and solo, change the key, open the master and a lane's mix
// panels, save the project, export the mix and lanes' WAVs (which line up with it) and MIDI,
// open the project again, generate a take with the local renderer's stand-in scripts, and quit;
// then a second start opens the saved project, finds the same song and brings back a vocal take
// and a hosted effect's setting added to the folder meanwhile. Everything the program writes
// stays in the test's sandbox (HOME and TMPDIR).
namespace
{
// Audio goes to ALSA's null device, so playing needs no sound card. That device takes samples
// as fast as they come, so the studio's audio thread would render without pause (and flood the
// window with its updates), two cores of a small machine for the whole session: a pipe that
// swallows about a sound card's worth a second (stereo 32-bit samples at 44.1 kHz) stands
// before it and holds the audio thread to a sound card's pace.
constexpr const char* kPacedNullAudioDevice = R"(pcm.!default {
    type file
    slave.pcm "null"
    file "|sh -c 'while [ $(head -c 35280 | wc -c) -gt 0 ]; do sleep 0.1; done'"
    format "raw"
}
)";

// Generous bounds for a sanitizer build on a busy machine.
constexpr auto kStartBound = std::chrono::seconds(240);
constexpr auto kStepBound = std::chrono::seconds(120);
constexpr auto kQuitBound = std::chrono::seconds(180);
// A whole song rendered offline by a sanitizer build.
constexpr auto kExportBound = std::chrono::seconds(400);
constexpr auto kLaneExportAttemptBound = std::chrono::seconds(150);
constexpr auto kSignInAttemptBound = std::chrono::seconds(40);
// A click that lands while a closing panel is still on screen goes to that panel.
constexpr auto kClickAttemptBound = std::chrono::seconds(30);
constexpr auto kSettledFor = std::chrono::seconds(1);
constexpr int kClickAttempts = 3;
constexpr int kSignInAttempts = 3;
// The program opens its window at the editor's first size, which every position here assumes.
constexpr int kEditorWidth = VeltorTromzEditor::kInitialWidth;
constexpr int kEditorHeight = VeltorTromzEditor::kInitialHeight;
constexpr int kLaneHeight = 44;
constexpr const char* kLoginPath = "/v1/auth/login";
constexpr const char* kSaveDialogTitle = "Save project folder";
constexpr const char* kOpenDialogTitle = "Open project folder";
constexpr const char* kMixDialogTitle = "Save edited mix WAV";
// The framework names the windows of its popup menus so.
constexpr const char* kMenuWindowTitle = "menu";
// The lanes the default trap song fills: every track but PERC.
constexpr int kPercTrack = 3;
constexpr int kKickTrack = 0;
constexpr int kSnareTrack = 1;
constexpr int kBassTrack = 4;
// A spot of the title card with nothing under it: a click there lets go of a drag of files out
// of the window, which the lanes' WAV and MIDI buttons start.
const juce::Point<int> kEmptyTitleSpot { 600, 60 };
// Above a sliding panel: a click there closes it (a lane's panel steps back to its first page).
const juce::Point<int> kAbovePanels { 520, 100 };
// The same spot as a control to press: a press there with every panel closed lands on nothing.
const auto kAbovePanelsSpot = juce::Rectangle<int>().withCentre(kAbovePanels);
// The panels slide up over this part of the window.
const juce::Rectangle<int> kPanelArea { 0, 280, kEditorWidth, kEditorHeight - 280 };
// EXPORT's menu: its first item, under the "Export" header, this far below the button.
constexpr int kMenuItemBelowButton = 48;

bool near(juce::Colour a, juce::Colour b)
{
    const auto close = [](juce::uint8 x, juce::uint8 y) { return std::abs(int(x) - int(y)) <= 12; };
    return close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) && close(a.getBlue(), b.getBlue());
}

// PLAY's gold while it plays, lighter under the pointer.
bool isPlayingGold(juce::Colour colour)
{
    return colour.getRed() > 200 && colour.getGreen() > 150 && colour.getBlue() < 120;
}

bool sameArea(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    if (!a.isValid() || !b.isValid())
        return true;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Whether every pixel of the area is near its colour in the other grab: a greyed control differs
// by far more than the shade of a panel behind it does between two states of the window.
bool nearArea(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    if (!a.isValid() || !b.isValid())
        return false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!near(a.getPixelAt(x, y), b.getPixelAt(x, y)))
                return false;
    return true;
}

// The window once an area of it has stayed the same for a second: on a loaded machine a
// meter still falling or a late repaint can change the area after the step that led to it.
juce::Image settledLook(ProgramDriver& driver, juce::Rectangle<int> area)
{
    juce::Image held;
    auto heldSince = std::chrono::steady_clock::now();
    juce::Image settled;
    driver.waitFor(kStepBound, [&] {
        const auto editor = driver.grabEditor();
        const auto now = std::chrono::steady_clock::now();
        if (!editor.isValid())
            return false;
        if (!held.isValid() || !sameArea(held, editor, area))
        {
            held = editor;
            heldSince = now;
            return false;
        }
        if (now - heldSince < kSettledFor)
            return false;
        settled = editor;
        return true;
    });
    return settled;
}

// The window's layout at its first size, with the default song's lanes.
mainwindow::Layout firstLayout()
{
    mainwindow::Visibility visible;
    visible.lanes.fill(true);
    visible.lanes[kPercTrack] = false;
    visible.vocalLanes[0] = true;
    return mainwindow::layout(kEditorWidth, kEditorHeight, mainwindow::kInitialContentHeight, visible);
}

// Where a main lane's header controls sit inside the window: every lane keeps every column.
tracklane::HeaderLayout laneHeader(const juce::Rectangle<int>& lane)
{
    auto header = tracklane::headerLayout(lane.getWidth(), kLaneHeight, mainwindow::alignedLaneHeader(mainwindow::kLaneNameColumn));
    for (auto* area : { &header.name, &header.mute, &header.solo, &header.fx, &header.volume, &header.wav, &header.midi,
                        &header.sample })
        *area = area->translated(lane.getX(), lane.getY());
    return header;
}

// The EQ button of a lane's FX window, which opens the lane's mix panel on its EQ page.
juce::Rectangle<int> laneFxEqButton(const mainwindow::Layout& page)
{
    const auto panel = fxPanelBounds(page.overlay.getWidth(), page.overlay.getHeight()) + page.overlay.getPosition();
    return slotPageLayout(panel.getWidth(), panel.getHeight()).stockButtons[0] + panel.getPosition();
}

// Waits until an area of the window matches its reference image; with VELTOR_UPDATE_GOLDEN=1
// the area is written as the new reference once two grabs in a row agree. "" on a match.
juce::String matchReference(ProgramDriver& driver, juce::Rectangle<int> area, const juce::String& name)
{
    juce::Image previous;
    juce::String difference = "the window was never grabbed";
    driver.waitFor(kStepBound, [&] {
        const auto editor = driver.grabEditor();
        if (!editor.isValid())
            return false;
        const auto shown = editor.getClippedImage(area).createCopy();
        if (goldenfiles::updating())
        {
            const bool settled = previous.isValid() && referenceimage::differingPixels(shown, previous, 0).pixels == 0;
            previous = shown;
            if (!settled)
                return false;
        }
        difference = referenceimage::compareImageWithReference(shown, name);
        return difference.isEmpty();
    });
    return difference;
}

// A playhead's near-white, also where it falls between two pixel columns.
bool isPlayheadColour(juce::Colour colour)
{
    return std::min({ colour.getRed(), colour.getGreen(), colour.getBlue() }) > 140;
}

// Whether the playhead stands at one x on the ruler and on every lane the window shows: the
// ruler's 2 px line is found below its labels, and each lane's body must show the line in the
// same column. `moved` tells whether it has left the song's start.
juce::String playheadMisalignment(const juce::Image& editor, const mainwindow::Layout& page, bool& moved)
{
    moved = false;
    if (!editor.isValid())
        return "the window was not grabbed";
    const int rulerRow = page.timeline.getY() + 46;
    int first = -1, last = -1;
    for (int x = page.laneBody.getStart(); x <= page.laneBody.getEnd(); ++x)
        if (isPlayheadColour(editor.getPixelAt(x, rulerRow)))
        {
            first = first < 0 ? x : first;
            last = x;
        }
    if (first < 0 || last - first > 3)
        return "no single playhead on the ruler";
    moved = first >= page.laneBody.getStart() + 3;
    std::vector<juce::Rectangle<int>> shown(page.lanes.begin(), page.lanes.end());
    shown.insert(shown.end(), page.vocalLanes.begin(), page.vocalLanes.end());
    for (const auto& lane : shown)
    {
        // Lanes below the page's visible part (the horizontal scroll bar takes the bottom) are left out.
        if (lane.isEmpty() || lane.getY() + 10 >= editor.getHeight() - mainwindow::kScrollBarThickness)
            continue;
        bool found = false;
        for (int x = first - 1; x <= last + 1; ++x)
            found = found || isPlayheadColour(editor.getPixelAt(x, lane.getY() + 9));
        if (!found)
            return "the lane at y " + juce::String(lane.getY()) + " has no playhead at x " + juce::String(first);
    }
    return {};
}

// Clicks until the click shows its effect: a panel that is closing still takes the clicks
// until it has faded out.
template <typename Effect>
bool clickUntil(ProgramDriver& driver, juce::Rectangle<int> control, Effect effect)
{
    for (int attempt = 0; attempt < kClickAttempts; ++attempt)
        if (driver.clickCentre(control) && driver.waitFor(kClickAttemptBound, effect))
            return true;
    return false;
}

// Presses OPEN until its dialog shows and answers it with the project's document.
::testing::AssertionResult openProject(ProgramDriver& driver, juce::Rectangle<int> openButton,
                                       const juce::File& projectDocument, const juce::File& output)
{
    if (!clickUntil(driver, openButton, [&] { return driver.showsWindow(kOpenDialogTitle); }))
        return ::testing::AssertionFailure() << "OPEN showed no dialog";
    if (!driver.answerFileDialog(kOpenDialogTitle, projectDocument, kStepBound))
        return ::testing::AssertionFailure() << "OPEN's dialog\n" << output.loadFileAsString().getLastCharacters(2000);
    return ::testing::AssertionSuccess();
}

// Moves the key down through the key box's menu until the box shows another key. The box
// opens its menu a moment after the click, and keys pressed before the menu shows go to the
// box itself (Return then opens a menu that nothing closes), so the keys wait for the menu.
// A loaded machine can lose a typed key: a lost Down lets Return pick the key already chosen,
// a lost Return leaves the menu open; either way the step is tried again. Only the text
// inside the box is compared: its outline follows the keyboard focus.
bool stepKeyDown(ProgramDriver& driver, juce::Rectangle<int> keyBox)
{
    const auto keyText = keyBox.reduced(4);
    const auto before = driver.grabEditor();
    const auto menuShows = [&] { return driver.showsWindow(kMenuWindowTitle); };
    for (int attempt = 0; attempt < kClickAttempts; ++attempt)
    {
        if (!clickUntil(driver, keyBox, menuShows) || !driver.key("Down") || !driver.key("Return"))
            return false;
        const bool closed = driver.waitFor(kClickAttemptBound, [&] { return !menuShows(); })
                            || (driver.key("Escape") && driver.waitFor(kStepBound, [&] { return !menuShows(); }));
        if (!closed)
            return false;
        if (driver.waitFor(kClickAttemptBound, [&] { return !sameArea(before, driver.grabEditor(), keyText); }))
            return true;
    }
    return false;
}

// The one file of the stem exporter's folder whose name ends so, once it is there.
juce::File exportedStem(const juce::String& ending)
{
    const auto folder = paths::temporaryFolder().getChildFile("VELTORTromz");
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
        if (entry.getFile().getFileName().endsWith(ending))
            return entry.getFile();
    return {};
}

struct SongSize
{
    int bars = 0;
    int bpm = 0;
};

// The bars and tempo of the song a project document holds.
SongSize savedSongSize(const juce::File& projectFolder)
{
    const auto document = juce::parseXML(projectFolder.getChildFile(projectfolder::kDocumentFileName));
    if (document == nullptr)
        return {};
    const auto* song = document->getChildByName("Arrangement");
    if (song == nullptr)
        return {};
    return { song->getIntAttribute("bars"), song->getIntAttribute("bpm") };
}

std::unique_ptr<juce::AudioFormatReader> wavReader(const juce::File& file)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return nullptr;
    return std::unique_ptr<juce::AudioFormatReader>(wav.createReaderFor(stream.release(), true));
}

struct MidiContents
{
    bool read = false;
    int format = -1;
    int tracks = 0;
    double quarterSeconds = 0.0;
    int notes = 0;
};

MidiContents readMidi(const juce::File& file)
{
    MidiContents contents;
    juce::MidiFile midi;
    juce::FileInputStream stream(file);
    contents.read = stream.openedOk() && midi.readFrom(stream, true, &contents.format);
    contents.tracks = midi.getNumTracks();
    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* event : *midi.getTrack(track))
        {
            if (event->message.isTempoMetaEvent() && contents.quarterSeconds == 0.0)
                contents.quarterSeconds = event->message.getTempoSecondsPerQuarterNote();
            if (event->message.isNoteOn())
                ++contents.notes;
        }
    return contents;
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// The local renderer's folder with the stand-in scripts, run by the system's Python.
void installStandInRenderer()
{
    const auto renderer = takefiles::rendererFolder();
    ASSERT_TRUE(renderer.createDirectory());
    const juce::File standIns(VELTOR_NEURAL_STAND_INS);
    for (const char* script : { "render.py", "adjust_audio.py", "transcribe.py", "stand_in_common.py" })
        ASSERT_TRUE(standIns.getChildFile(script).copyFileTo(renderer.getChildFile(script)));
    ASSERT_TRUE(renderer.getChildFile("runtime.json")
                    .replaceWithText(R"({"python": "/usr/bin/python3", "transcription_python": "/usr/bin/python3"})"));
}

// The take folders that hold a finished render.
int finishedTakes()
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(takefiles::rendererFolder().getChildFile("Takes"), false, "*",
                                                           juce::File::findDirectories))
        if (entry.getFile().getChildFile("transcription.json").existsAsFile())
            ++count;
    return count;
}

// What the take folders hold, for a failure message.
juce::String takeFolderListing()
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator(takefiles::rendererFolder(), true, "*", juce::File::findFiles))
        names.add(entry.getFile().getRelativePathFrom(takefiles::rendererFolder()));
    return names.joinIntoString(", ");
}

// Top-level names of a folder, to see what a run left there.
juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories
                                                                                  | juce::File::ignoreHiddenFiles))
        names.add(entry.getFile().getFileName());
    names.sort(false);
    return names;
}
// The first sample of channel 0 that is not silent, or -1.
juce::int64 firstSoundAt(const juce::AudioBuffer<float>& audio)
{
    for (int index = 0; index < audio.getNumSamples(); ++index)
        if (std::abs(audio.getSample(0, index)) > 1.0e-4f)
            return index;
    return -1;
}

// Channel 0 of a WAV file from sample start on, at most length samples.
juce::AudioBuffer<float> samplesOf(const juce::File& file, juce::int64 start, int length)
{
    juce::AudioBuffer<float> audio(2, length);
    audio.clear();
    if (const auto reader = wavReader(file))
        reader->read(&audio, 0, length, start, true, true);
    return audio;
}

// The lag in samples (within maxLag) at which signal lines up best with reference.
int bestLag(const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& signal, int maxLag)
{
    const int length = std::min(reference.getNumSamples(), signal.getNumSamples());
    int best = 0;
    double bestSum = -1.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int index = std::max(0, -lag); index < length && index + lag < length; ++index)
            sum += (double) reference.getSample(0, index) * signal.getSample(0, index + lag);
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// A mono 24-bit take of a rising ramp, as another program would leave it in a project folder.
bool writeVocalTake(const juce::File& file, int samples)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    juce::AudioBuffer<float> take(1, samples);
    for (int index = 0; index < samples; ++index)
        take.setSample(0, index, 0.5f * (float) index / (float) samples);
    return writer->writeFromAudioSampleBuffer(take, 0, samples);
}

// Puts a hosted effect with one moved parameter on the KICK channel of a saved project.
bool addHostedEffect(const juce::File& projectDocument, const juce::PluginDescription& effect, int parameterIndex,
                     float value)
{
    auto document = juce::parseXML(projectDocument);
    if (document == nullptr || document->getChildByName("PluginFx") == nullptr)
        return false;
    auto* slot = document->getChildByName("PluginFx")->createNewChildElement("Slot");
    slot->setAttribute("track", 0);
    slot->setAttribute("part", -1);
    slot->setAttribute("index", 0);
    slot->setAttribute("bypass", 0);
    slot->setAttribute("description", effect.createXml()->toString());
    slot->setAttribute("state", "");
    auto* parameter = slot->createNewChildElement("Parameter");
    parameter->setAttribute("id", "");
    parameter->setAttribute("index", parameterIndex);
    parameter->setAttribute("value", value);
    return document->writeTo(projectDocument);
}

// The saved value of one parameter of the hosted effect in a channel's first slot; -1 when none.
double savedParameter(const juce::File& projectDocument, int track, int parameterIndex)
{
    const auto document = juce::parseXML(projectDocument);
    const auto* rack = document == nullptr ? nullptr : document->getChildByName("PluginFx");
    if (rack == nullptr)
        return -1.0;
    for (const auto* slot : rack->getChildWithTagNameIterator("Slot"))
        if (slot->getIntAttribute("track") == track && slot->getIntAttribute("part") == -1)
            for (const auto* parameter : slot->getChildWithTagNameIterator("Parameter"))
                if (parameter->getIntAttribute("index") == parameterIndex)
                    return parameter->getDoubleAttribute("value");
    return -1.0;
}

// Starts the program on the display against the loopback account service, with the local
// renderer's stand-in scripts.
runningprogram::RunningProgram startProgram(const PrivateDisplay& display, const loopback::HttpServer& accountService,
                                            const juce::File& output)
{
    return runningprogram::start(VELTOR_PROGRAM_PATH, output,
                                 { { "DISPLAY", display.getName().toStdString() },
                                   { "VELTOR_ACCOUNT_API_URL", accountService.baseUrl() },
                                   // The local renderer, not the sandbox's closed cloud address.
                                   { "VELTOR_GENERATION_URL", "" },
                                   { "VELTOR_LOCAL_RENDERER", "1" },
                                   // A three-second chord and notes of its transcription: a take
                                   // that loads with a kick and a melody lane.
                                   { "STAND_IN_MIX", "chord" },
                                   { "STAND_IN_TRANSCRIBE", "notes" } });
}

// Waits for the window to open signed out, signs in with the sign-in panel and waits for it
// to go. The account service has seen requestsBefore requests until then.
::testing::AssertionResult signIn(ProgramDriver& driver, loopback::HttpServer& accountService, size_t requestsBefore,
                                  const juce::File& output)
{
    const auto signInPanel = signInPanelLayout(kEditorWidth, kEditorHeight);
    // A spot of the SIGN IN button beside its text, and one of the panel away from every control.
    const auto signInSpot = signInPanel.signInButton.getTopLeft().translated(8, signInPanel.signInButton.getHeight() / 2);
    const auto panelSpot = signInPanel.panel.getTopLeft().translated(24, 24);
    if (!driver.waitFor(kStartBound, [&] { return driver.locateWindow() && near(driver.colourAt(signInSpot), theme::accent); }))
        return ::testing::AssertionFailure() << "the window did not open signed out: "
                                             << driver.colourAt(signInSpot).toString() << "\n"
                                             << output.loadFileAsString();

    const auto panelColour = driver.colourAt(panelSpot);
    // A window still settling under a loaded machine can miss the first keys: the producer
    // types the fields again, as anyone would, until the sign-in is sent.
    const auto fillAndSend = [&] {
        return driver.clickCentre(signInPanel.emailField) && driver.key("ctrl+a") && driver.type("producer@example.test")
               && driver.clickCentre(signInPanel.passwordField) && driver.key("ctrl+a") && driver.type("studio pass")
               && driver.clickCentre(signInPanel.signInButton)
               && driver.waitFor(kSignInAttemptBound, [&] { return accountService.requestCount() > requestsBefore; });
    };
    bool sent = false;
    for (int attempt = 0; attempt < kSignInAttempts && !sent; ++attempt)
        sent = fillAndSend();
    if (!sent)
        return ::testing::AssertionFailure() << "no sign-in reached the account service";
    if (accountService.requestCount() != requestsBefore + 1)
        return ::testing::AssertionFailure() << accountService.requestCount() - requestsBefore << " sign-ins were sent";
    const auto email = juce::JSON::parse(juce::String(accountService.requests().back().body)).getProperty("email", {});
    if (email.toString() != "producer@example.test")
        return ::testing::AssertionFailure() << "the sign-in named " << email.toString();
    if (!driver.waitFor(kStepBound, [&] { return driver.colourAt(panelSpot) != panelColour; }))
        return ::testing::AssertionFailure() << "the sign-in panel stayed";
    return ::testing::AssertionSuccess();
}

// Quits with a keyboard break: the program ends cleanly through its message loop.
void quit(runningprogram::RunningProgram& program, const juce::File& output)
{
    ::kill(program.pid, SIGINT);
    const bool quit = program.waitFor(kQuitBound, [&] { return program.pollExit(); });
    program.killIfRunning();
    EXPECT_TRUE(quit) << output.loadFileAsString();
    EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0)
        << "status " << program.status << "\n" << output.loadFileAsString();
}

// A lane's export: presses its WAV or MIDI button, waits until the file it writes is complete,
// and lets go of the drag of that file out of the window that the button then starts. A press
// lost on a loaded machine is made again.
juce::File exportFromLane(ProgramDriver& driver, juce::Rectangle<int> button, const juce::String& ending,
                          const std::function<bool(const juce::File&)>& complete)
{
    juce::File file;
    const auto written = [&] {
        file = exportedStem(ending);
        return file.existsAsFile() && complete(file);
    };
    for (int attempt = 0; attempt < kClickAttempts && !written(); ++attempt)
        if (driver.clickCentre(button))
            driver.waitFor(kLaneExportAttemptBound, written);
    driver.click(kEmptyTitleSpot);
    return written() ? file : juce::File();
}
} // namespace

TEST(ProducerSession, signsInMixesSavesExportsGeneratesAndFindsTheSavedSongOnTheNextStart)
{
    const PrivateDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
    windowsettings::storageOptions("VELTOR Tromz").getDefaultFile().deleteFile();
    const auto folder = sandbox::freshFolder("producer-session");
    const auto output = folder.getChildFile("output.txt");
    const auto systemTemporaryBefore = namesIn(juce::File("/tmp"));

    ASSERT_TRUE(sandbox::root().getChildFile(".asoundrc").replaceWithText(kPacedNullAudioDevice));

    // It answers both starts of the program.
    loopback::HttpServer accountService(std::chrono::minutes(40));
    accountService.route("POST", kLoginPath,
                         { 200, { { "Content-Type", "application/json" } },
                           R"({"token":"session-token","account":{"id":"u1","email":"producer@example.test"}})", true });

    installStandInRenderer();

    auto program = startProgram(display, accountService, output);
    ASSERT_GT(program.pid, 0);
    ProgramDriver driver(display, program, folder);
    const auto page = firstLayout();
    ASSERT_TRUE(signIn(driver, accountService, 0, output));
    // The status line sums the song up ("trap | C minor | 136 BPM | 104 bars"), as its reference shows.
    EXPECT_EQ(matchReference(driver, page.statusLabel, "session-status-line"), "");

    // Play for a few seconds, then stop: PLAY turns gold while it plays.
    const auto playSpot = page.playButton.getTopLeft().translated(4, page.playButton.getHeight() / 2);
    ASSERT_TRUE(driver.clickCentre(page.playButton));
    ASSERT_TRUE(driver.waitFor(kStepBound, [&] { return isPlayingGold(driver.colourAt(playSpot)); }))
        << "PLAY did not turn to STOP";
    // While it plays the playhead stands at one x on the ruler and on every lane; where this
    // machine's null audio device never runs the song on, at its start.
    juce::String misalignment = "the window was never grabbed";
    bool moved = false;
    driver.waitFor(kClickAttemptBound, [&] {
        misalignment = playheadMisalignment(driver.grabEditor(), page, moved);
        return misalignment.isEmpty() && moved;
    });
    EXPECT_EQ(misalignment, "") << (moved ? "while playing" : "at the song's start");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(driver.clickCentre(page.playButton));
    ASSERT_TRUE(driver.waitFor(kStepBound, [&] { return !isPlayingGold(driver.colourAt(playSpot)); }));

    // Mute the kick, solo the snare, move the key up a semitone: each control shows its change.
    const auto kick = laneHeader(page.lanes[kKickTrack]);
    const auto snare = laneHeader(page.lanes[kSnareTrack]);
    const auto bass = laneHeader(page.lanes[kBassTrack]);
    const auto changes = [&](juce::Rectangle<int> area, auto action) {
        const auto before = driver.grabEditor();
        return action() && driver.waitFor(kStepBound, [&] { return !sameArea(before, driver.grabEditor(), area); });
    };
    EXPECT_TRUE(changes(kick.mute, [&] { return driver.clickCentre(kick.mute); })) << "the kick's mute at " << kick.mute.toString() << " did not light";
    EXPECT_TRUE(changes(snare.solo, [&] { return driver.clickCentre(snare.solo); })) << "the snare's solo did not light";
    EXPECT_TRUE(stepKeyDown(driver, page.keyBox)) << "the key did not change";
    const auto mixedLook = settledLook(driver, page.lanes[kKickTrack]);
    ASSERT_TRUE(mixedLook.isValid()) << "the kick's lane never settled";

    // The master EQ slides up over the lanes, as its reference shows; a click above it closes it.
    const auto lanesLook = [&](const juce::Image& editor) { return sameArea(mixedLook, editor, page.lanes[kKickTrack]); };
    ASSERT_TRUE(driver.clickCentre(page.masterEqButton));
    EXPECT_EQ(matchReference(driver, kPanelArea, "session-master-eq"), "");
    // A press lost on a loaded machine leaves the panel open; it is made again.
    EXPECT_TRUE(clickUntil(driver, kAbovePanelsSpot, [&] { return lanesLook(driver.grabEditor()); }))
        << (referenceimage::compareImageWithReference(driver.grabEditor().getClippedImage(kPanelArea), "session-master-eq")
                    .isEmpty()
                ? "the master EQ stayed open"
                : "the master EQ closed, but the kick's lane looks other than before it opened");

    // The kick's FX window leads to the kick's mix panel on its EQ page.
    const auto eqButton = laneFxEqButton(page);
    ASSERT_TRUE(clickUntil(driver, kick.fx, [&] {
        return near(driver.colourAt(eqButton.getTopLeft().translated(6, eqButton.getHeight() / 2)), theme::accent);
    })) << "the kick's FX window did not open";
    ASSERT_TRUE(driver.clickCentre(eqButton));
    EXPECT_EQ(matchReference(driver, kPanelArea, "session-kick-eq"), "");
    // The first click above steps back to the panel's first page, the second closes it.
    const auto eqPage = driver.grabEditor();
    ASSERT_TRUE(driver.click(kAbovePanels));
    ASSERT_TRUE(driver.waitFor(kStepBound, [&] { return !sameArea(eqPage, driver.grabEditor(), kPanelArea); }));
    EXPECT_TRUE(clickUntil(driver, kAbovePanelsSpot, [&] { return lanesLook(driver.grabEditor()); }))
        << "the kick's panel stayed open";

    // SAVE into a folder of the producer's naming.
    const auto projectFolder = projectfolder::defaultProjectsFolder().getChildFile("Session Beat");
    const auto projectDocument = projectFolder.getChildFile(projectfolder::kDocumentFileName);
    ASSERT_TRUE(clickUntil(driver, page.saveButton, [&] { return driver.showsWindow(kSaveDialogTitle); }));
    ASSERT_TRUE(driver.answerFileDialog(kSaveDialogTitle, projectFolder, kStepBound)) << "SAVE's dialog";
    ASSERT_TRUE(driver.waitFor(kStepBound, [&] { return projectDocument.existsAsFile(); }));
    const auto size = savedSongSize(projectFolder);
    ASSERT_GT(size.bars, 0);
    ASSERT_GT(size.bpm, 0);

    // EXPORT's edited mix: the whole song, 24-bit stereo at 44,100 Hz.
    const auto mixFile = paths::documentsFolder().getChildFile("Session mix.wav");
    // The menu opens under EXPORT: its "Export" header, then the edited mix's item. A click that
    // came too early for the menu is made again after Escape has closed it.
    const juce::Rectangle<int> menuArea { page.exportButton.getX(), page.exportButton.getBottom() + 4, 240, 40 };
    const juce::Point<int> editedMixItem { page.exportButton.getX() + 80, page.exportButton.getBottom() + kMenuItemBelowButton };
    const auto openExportDialog = [&] {
        for (int attempt = 0; attempt < kClickAttempts; ++attempt)
        {
            const auto beforeMenu = driver.grabEditor();
            if (!clickUntil(driver, page.exportButton, [&] { return !sameArea(beforeMenu, driver.grabEditor(), menuArea); }))
                return false;
            if (driver.holdClick(editedMixItem)
                && driver.waitFor(kClickAttemptBound, [&] { return driver.showsWindow(kMixDialogTitle); }))
                return true;
            driver.key("Escape");
        }
        return false;
    };
    ASSERT_TRUE(openExportDialog()) << "EXPORT's menu did not lead to its dialog";
    ASSERT_TRUE(driver.answerFileDialog(kMixDialogTitle, mixFile, kStepBound)) << "the export's dialog";
    ASSERT_TRUE(driver.waitFor(kExportBound, [&] { return mixFile.existsAsFile(); }))
        << output.loadFileAsString().getLastCharacters(2000);
    {
        const auto mix = wavReader(mixFile);
        ASSERT_NE(mix, nullptr);
        EXPECT_EQ(mix->numChannels, 2u);
        EXPECT_EQ(mix->bitsPerSample, 24u);
        EXPECT_EQ(mix->sampleRate, 44100.0);
        EXPECT_EQ(mix->lengthInSamples, fullExportSongSamples(size.bars, size.bpm));
    }

    // The kick's WAV: the lane alone, as long as the song.
    const auto laneLength = [&](double sampleRate) { return offlineSongSamples(size.bars, size.bpm, sampleRate); };
    juce::int64 kickLength = -1;
    const auto kickWav = exportFromLane(driver, kick.wav, "_kick.wav", [&](const juce::File& file) {
        const auto reader = wavReader(file);
        kickLength = reader == nullptr ? -1 : reader->lengthInSamples;
        return reader != nullptr && kickLength == laneLength(reader->sampleRate);
    });
    ASSERT_TRUE(kickWav.existsAsFile()) << "no kick WAV; last length " << kickLength << "\n"
                                        << output.loadFileAsString().getLastCharacters(3000);
    {
        const auto reader = wavReader(kickWav);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->numChannels, 2u);
        EXPECT_EQ(reader->bitsPerSample, 24u);
        EXPECT_EQ(reader->lengthInSamples, laneLength(reader->sampleRate));
    }

    // The snare plays alone in the mix (soloed, the kick muted): its lane's WAV lines up with the
    // exported mix to the sample.
    const auto snareWav = exportFromLane(driver, snare.wav, "_snare.wav", [&](const juce::File& file) {
        const auto reader = wavReader(file);
        return reader != nullptr && reader->lengthInSamples == laneLength(reader->sampleRate);
    });
    ASSERT_TRUE(snareWav.existsAsFile()) << "no snare WAV";
    if (const auto reader = wavReader(snareWav); reader != nullptr && reader->sampleRate == 44100.0)
    {
        EXPECT_EQ(reader->lengthInSamples, fullExportSongSamples(size.bars, size.bpm));
        const auto onset = firstSoundAt(samplesOf(snareWav, 0, (int) std::min<juce::int64>(reader->lengthInSamples, 1 << 20)));
        ASSERT_GE(onset, 0) << "the snare's WAV is silent";
        const juce::int64 from = std::max<juce::int64>(onset - 2048, 0);
        EXPECT_EQ(bestLag(samplesOf(snareWav, from, 65536), samplesOf(mixFile, from, 65536), 200), 0)
            << "the mix is late or early against its lane";
    }

    // The 808s' MIDI: one track at the song's tempo.
    const auto bassMidi = exportFromLane(driver, bass.midi, "_808s_MIDI.midi",
                                         [](const juce::File& file) { return readMidi(file).notes > 0; });
    ASSERT_TRUE(bassMidi.existsAsFile()) << "no 808s MIDI";
    const auto bassContents = readMidi(bassMidi);
    EXPECT_EQ(bassContents.format, 0);
    EXPECT_EQ(bassContents.tracks, 1);
    EXPECT_NEAR(bassContents.quarterSeconds, 60.0 / size.bpm, 1e-6);
    const auto savedBassMidi = bytesOf(bassMidi);

    // Move the key again, then OPEN the saved project: the saved key is back. (Only the text
    // inside the box is compared: its outline follows the keyboard focus.)
    const auto keyText = page.keyBox.reduced(4);
    const auto showsSavedKey = [&](const ProgramDriver& shown) { return sameArea(mixedLook, shown.grabEditor(), keyText); };
    EXPECT_TRUE(stepKeyDown(driver, page.keyBox)) << "the key did not change again";
    ASSERT_TRUE(openProject(driver, page.openButton, projectDocument, output));
    EXPECT_TRUE(driver.waitFor(kStepBound, [&] { return showsSavedKey(driver); })) << "the opened project's key differs";

    // Type a genre, an emotion and a reference, then GENERATE with the local renderer: the
    // take arrives and its lanes replace the composed song's, as their reference shows.
    const auto lanesBefore = driver.grabEditor();
    ASSERT_TRUE(driver.clickCentre(page.genreBox) && driver.key("Down") && driver.key("Return"));
    ASSERT_TRUE(driver.clickCentre(page.emotionBox) && driver.key("ctrl+a") && driver.type("late night, hungry")
                && driver.key("Return"));
    ASSERT_TRUE(driver.clickCentre(page.referenceBox) && driver.type("late-night drive trap") && driver.key("Return"));
    ASSERT_TRUE(driver.clickCentre(page.generateButton));
    EXPECT_TRUE(driver.waitFor(kStepBound, [&] { return finishedTakes() == 1; }))
        << "no take was rendered: " << takeFolderListing() << "\n" << output.loadFileAsString().getLastCharacters(2000);
    EXPECT_TRUE(driver.waitFor(kStepBound, [&] {
        return !sameArea(lanesBefore, driver.grabEditor(), page.lanes[0].getUnion(page.lanes[3]));
    })) << "the take's lanes did not show";
    const juce::Rectangle<int> lanesArea { 0, page.lanes[0].getY(), kEditorWidth, kEditorHeight - page.lanes[0].getY() };
    EXPECT_EQ(matchReference(driver, lanesArea, "session-take"), "");

    quit(program, output);

    // A second start opens the saved project and finds the same song: its key, and the 808s'
    // MIDI the same to the byte.
    const auto secondOutput = folder.getChildFile("output-2.txt");
    auto second = startProgram(display, accountService, secondOutput);
    ASSERT_GT(second.pid, 0);
    ProgramDriver secondDriver(display, second, folder);
    ASSERT_TRUE(signIn(secondDriver, accountService, 1, secondOutput));
    ASSERT_TRUE(bassMidi.deleteFile());
    // Between the two starts a vocal take lands in the project folder from another program,
    // and the project names a hosted effect on the kick with its "Quant" moved.
    constexpr int kVocalSamples = 22050;
    constexpr int kQuantIndex = 1;
    ASSERT_TRUE(writeVocalTake(projectFolder.getChildFile(projectfolder::vocalFileName(0)), kVocalSamples));
    ASSERT_TRUE(addHostedEffect(projectDocument, testeffects::mdaDegrade(), kQuantIndex, 0.118f));
    ASSERT_TRUE(openProject(secondDriver, page.openButton, projectDocument, secondOutput));
    EXPECT_TRUE(secondDriver.waitFor(kStepBound, [&] { return showsSavedKey(secondDriver); }))
        << "the opened project's key differs";
    const auto reopenedMidi = exportFromLane(secondDriver, bass.midi, "_808s_MIDI.midi",
                                             [](const juce::File& file) { return readMidi(file).notes > 0; });
    ASSERT_TRUE(reopenedMidi.existsAsFile()) << "no 808s MIDI after the second start";
    EXPECT_EQ(bytesOf(reopenedMidi), savedBassMidi) << "the reopened song's 808s differ";

    // SAVE the opened project elsewhere: the take and the effect's setting came back with it.
    const auto reopenedFolder = projectfolder::defaultProjectsFolder().getChildFile("Session Beat reopened");
    const auto reopenedDocument = reopenedFolder.getChildFile(projectfolder::kDocumentFileName);
    ASSERT_TRUE(clickUntil(secondDriver, page.saveButton, [&] { return secondDriver.showsWindow(kSaveDialogTitle); }));
    ASSERT_TRUE(secondDriver.answerFileDialog(kSaveDialogTitle, reopenedFolder, kStepBound)) << "the second SAVE's dialog";
    ASSERT_TRUE(secondDriver.waitFor(kStepBound, [&] { return reopenedDocument.existsAsFile(); }));
    {
        const auto vocal = wavReader(reopenedFolder.getChildFile(projectfolder::vocalFileName(0)));
        ASSERT_NE(vocal, nullptr) << "the vocal take did not come back";
        EXPECT_EQ(vocal->lengthInSamples, kVocalSamples);
        EXPECT_NEAR(savedParameter(reopenedDocument, 0, kQuantIndex), 0.118, 1.0e-4) << "the effect's Quant was lost";
    }

    quit(second, secondOutput);

    // Nothing of the studio's in the system's temporary folder (other programs, and other test
    // programs' sandboxes, may appear there meanwhile).
    juce::StringArray leftBehind;
    for (const auto& name : namesIn(juce::File("/tmp")))
        if (!systemTemporaryBefore.contains(name) && (name.contains("VELTOR") || name.startsWith(".veltor")))
            leftBehind.add(name);
    EXPECT_TRUE(leftBehind.isEmpty()) << leftBehind.joinIntoString(", ");
}

// A new user with the studio's own local services, as the run command starts them: the local
// account service and the installed local renderer, no stand-ins.
namespace
{
// A take of the studio's own renderer is a 180-second beat rendered by the sanitizer build of
// its helper program.
constexpr auto kTakeBound = std::chrono::seconds(600);
constexpr const char* kNewEmail = "new.producer@example.test";
constexpr const char* kNewPassword = "my own beats";

// Every lane of the window, whichever lanes the take shows.
juce::Rectangle<int> lanesArea(const mainwindow::Layout& page)
{
    return { 0, page.lanes[0].getY(), kEditorWidth, kEditorHeight - page.lanes[0].getY() };
}

runningprogram::RunningProgram startWithLocalServices(const PrivateDisplay& display,
                                                      const localaccounts::Service& service, const juce::File& output)
{
    return runningprogram::start(VELTOR_PROGRAM_PATH, output,
                                 { { "DISPLAY", display.getName().toStdString() },
                                   { "VELTOR_ACCOUNT_API_URL", service.baseUrl() },
                                   { "VELTOR_GENERATION_URL", "" },
                                   { "VELTOR_LOCAL_RENDERER", "1" } });
}

int linesOf(const juce::File& log, const juce::String& text)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines(log.loadFileAsString()))
        if (line == text)
            ++count;
    return count;
}

// Types the e-mail and password into the sign-in panel and presses SIGN IN until the service
// has answered that many more sign-ins with this outcome line.
bool signInAt(ProgramDriver& driver, const juce::File& serviceLog, const char* password, const juce::String& outcome)
{
    const auto panel = signInPanelLayout(kEditorWidth, kEditorHeight);
    const int before = linesOf(serviceLog, outcome);
    for (int attempt = 0; attempt < kClickAttempts; ++attempt)
        if (driver.clickCentre(panel.emailField) && driver.key("ctrl+a") && driver.type(kNewEmail)
            && driver.clickCentre(panel.passwordField) && driver.key("ctrl+a") && driver.type(password)
            && driver.clickCentre(panel.signInButton)
            && driver.waitFor(std::chrono::seconds(40), [&] { return linesOf(serviceLog, outcome) > before; }))
            return true;
    return false;
}

bool signInPanelShows(ProgramDriver& driver)
{
    const auto panel = signInPanelLayout(kEditorWidth, kEditorHeight);
    const auto spot = panel.signInButton.getTopLeft().translated(8, panel.signInButton.getHeight() / 2);
    return near(driver.colourAt(spot), theme::accent);
}

// Types a genre into the GENRE box as a producer does, then clicks away from it (so that no
// caret blinks in it) and returns the box's settled look.
juce::Image typeGenre(ProgramDriver& driver, juce::Rectangle<int> box, const char* genre)
{
    if (!(driver.clickCentre(box) && driver.key("ctrl+a") && driver.type(genre) && driver.key("Return")
          && driver.click(kEmptyTitleSpot)))
        return {};
    return settledLook(driver, box);
}

// Waits until the text and arrow inside the box look as they did while the studio was idle
// (they are greyed while a take's last steps still run, its tracks loading; the box's outline
// follows the keyboard focus), then types the genre until the text in the box looks as it did
// then (the outline, a shade apart between the box's states, is left out here too).
// Keys typed into the greyed box would reach the window instead, where the space in a genre's
// name starts the take playing, and a playing take's playhead never lets the lanes settle.
bool typeGenreOnceIdle(ProgramDriver& driver, juce::Rectangle<int> box, const juce::Image& idleLook, const char* genre,
                       const juce::Image& shown)
{
    if (!driver.waitFor(kTakeBound, [&] { return nearArea(idleLook, driver.grabEditor(), box.reduced(4)); }))
        return false;
    const auto giveUpAt = std::chrono::steady_clock::now() + kTakeBound;
    while (std::chrono::steady_clock::now() < giveUpAt)
        if (nearArea(typeGenre(driver, box, genre), shown, box.reduced(4)))
            return true;
    return false;
}

struct Take
{
    juce::File folder;
    juce::var result;
    juce::var transcription;
};

// The take folders that hold a finished render (with their transcription), oldest first.
std::vector<Take> renderedTakes()
{
    std::vector<Take> takes;
    juce::Array<juce::File> folders;
    for (const auto& entry : juce::RangedDirectoryIterator(takefiles::rendererFolder().getChildFile("Takes"), false, "*",
                                                           juce::File::findDirectories))
        folders.add(entry.getFile());
    // In the order they were rendered: a take's result.json is written once, when it is done.
    std::sort(folders.begin(), folders.end(), [](const juce::File& a, const juce::File& b) {
        return a.getChildFile("result.json").getLastModificationTime() < b.getChildFile("result.json").getLastModificationTime();
    });
    for (const auto& folder : folders)
    {
        const auto result = juce::JSON::parse(folder.getChildFile("result.json").loadFileAsString());
        const auto transcription = juce::JSON::parse(folder.getChildFile("transcription.json").loadFileAsString());
        if ((bool) result["success"] && (bool) transcription["success"])
            takes.push_back({ folder, result, transcription });
    }
    return takes;
}

// The take folders there are, finished or not: GENERATE makes its take's folder as it is pressed.
int takeFolderCount()
{
    return takefiles::rendererFolder().getChildFile("Takes").getNumberOfChildFiles(juce::File::findDirectories);
}

// Presses GENERATE, waits for the new take and for the lanes to change.
::testing::AssertionResult generateTake(ProgramDriver& driver, const mainwindow::Layout& page, size_t takesBefore,
                                        const juce::File& output)
{
    const auto before = settledLook(driver, lanesArea(page));
    if (!before.isValid())
        return ::testing::AssertionFailure() << "the lanes never settled before GENERATE";
    // A press lost on a loaded machine makes no folder and is made again; a press that made one
    // is never repeated, since GENERATE then reads CANCEL.
    const int foldersBefore = takeFolderCount();
    if (!clickUntil(driver, page.generateButton, [&] { return takeFolderCount() > foldersBefore; }))
        return ::testing::AssertionFailure() << "GENERATE started no take\n" << output.loadFileAsString().getLastCharacters(3000);
    if (!driver.waitFor(kTakeBound, [&] { return renderedTakes().size() > takesBefore; }))
        return ::testing::AssertionFailure() << "no take was rendered\n" << output.loadFileAsString().getLastCharacters(3000);
    if (!driver.waitFor(kStepBound, [&] { return !sameArea(before, driver.grabEditor(), lanesArea(page)); }))
        return ::testing::AssertionFailure() << "the take's lanes did not show";
    return ::testing::AssertionSuccess();
}

// The lanes of a take's transcription that hold notes.
std::set<int> filledLanes(const juce::var& transcription)
{
    std::set<int> lanes;
    if (const auto* tracks = transcription["tracks"].getArray())
        for (const auto& track : *tracks)
            if (track["notes"].size() > 0)
                lanes.insert((int) track["track"]);
    return lanes;
}

// The key box's arrow, right of its text (which the framework's combo box clips 30 pixels short
// of the box's right edge), inside the outline that follows the keyboard focus.
juce::Rectangle<int> keyBoxArrow(juce::Rectangle<int> keyBox)
{
    return keyBox.withTrimmedLeft(keyBox.getWidth() - 28).reduced(4);
}

// The take folders whose key or tempo change the studio has started: it writes the change's job
// into the new take's folder before it starts the adjustment.
int startedKeyTempoEdits()
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(takefiles::rendererFolder().getChildFile("Takes"), false, "*",
                                                           juce::File::findDirectories))
        if (entry.getFile().getChildFile(takefiles::kEditJobFile).existsAsFile())
            ++count;
    return count;
}

// Moves the take to another key through the key box's menu, once the box takes clicks again: it
// takes none while the take's last steps still run (its tracks are loading). The box shows a
// take's key as free text, so its menu opens with nothing highlighted and the first Down
// highlights the first key, C. Picking the key the take already has rightly changes nothing
// (the box shows the picked key only until the studio puts the take's own back), so a take in
// C goes one key further, and the step counts once the studio has started the change, not when
// the box merely looks different. A loaded machine can lose a typed key: a lost Down picks C or
// nothing, a lost Return leaves the menu open; either way the step is tried again.
bool changeTakeKeyOnceIdle(ProgramDriver& driver, juce::Rectangle<int> keyBox, const juce::String& takeKey)
{
    const int downs = keyedit::tonicIndex(takeKey) == 0 ? 2 : 1;
    const auto menuShows = [&] { return driver.showsWindow(kMenuWindowTitle); };
    const int startedBefore = startedKeyTempoEdits();
    const auto giveUpAt = std::chrono::steady_clock::now() + kTakeBound;
    while (std::chrono::steady_clock::now() < giveUpAt)
    {
        if (!clickUntil(driver, keyBox, menuShows))
            continue;
        bool picked = true;
        for (int down = 0; down < downs; ++down)
            picked = picked && driver.key("Down");
        picked = picked && driver.key("Return");
        const bool closed = driver.waitFor(kClickAttemptBound, [&] { return !menuShows(); })
                            || (driver.key("Escape") && driver.waitFor(kStepBound, [&] { return !menuShows(); }));
        if (picked && closed
            && driver.waitFor(kClickAttemptBound, [&] { return startedKeyTempoEdits() > startedBefore; }))
            return true;
    }
    return false;
}
} // namespace

TEST(LocalServicesSession, aNewUserSignsInGeneratesTwoGenresChangesTheKeyAndOpensTheSavedTake)
{
    const PrivateDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
    const auto folder = sandbox::freshFolder("local-services-session");
    // Nothing is played here, so the studio runs without an audio device, as on a machine
    // without a sound card.

    // The run command's two services: the local account service and the installed renderer.
    const auto serviceLog = folder.getChildFile("account-service.txt");
    localaccounts::Service service(juce::File(VELTOR_SOURCE_TREE), serviceLog);
    ASSERT_TRUE(service.isListening());
    {
        juce::ChildProcess install;
        ASSERT_TRUE(install.start(juce::StringArray { "/bin/bash", juce::String(VELTOR_SOURCE_TREE) + "/scripts/install-renderer.sh",
                                                      VELTOR_BUILD_TREE },
                                  0));
        ASSERT_TRUE(install.waitForProcessToFinish(60000));
        ASSERT_EQ(install.getExitCode(), 0u);
    }

    const auto output = folder.getChildFile("output.txt");
    auto program = startWithLocalServices(display, service, output);
    ASSERT_GT(program.pid, 0);
    ProgramDriver driver(display, program, folder);
    const auto page = firstLayout();
    ASSERT_TRUE(driver.waitFor(kStartBound, [&] { return driver.locateWindow() && signInPanelShows(driver); }))
        << output.loadFileAsString();

    // The first sign-in with an e-mail address of the user's choice creates the account.
    ASSERT_TRUE(signInAt(driver, serviceLog, kNewPassword, "sign-in: account created")) << serviceLog.loadFileAsString();
    ASSERT_TRUE(driver.waitFor(kStepBound, [&] { return !signInPanelShows(driver); })) << "the sign-in panel stayed";
    EXPECT_TRUE(paths::applicationSupportFolder().getChildFile("LocalAccounts").loadFileAsString().contains(kNewEmail));

    // The key box's arrow as it looks while the box takes clicks.
    const auto keyArrow = keyBoxArrow(page.keyBox);
    const auto idleKeyBox = settledLook(driver, keyArrow);
    ASSERT_TRUE(idleKeyBox.isValid());

    // GENERATE with the genre shown, then with the next genre of the list: each take fills the lanes.
    // The genre box's look with each genre is taken while the studio is idle.
    const auto boomBapShown = typeGenre(driver, page.genreBox, "boom bap");
    const auto trapShown = typeGenre(driver, page.genreBox, "trap");
    ASSERT_TRUE(boomBapShown.isValid() && trapShown.isValid());
    ASSERT_FALSE(sameArea(boomBapShown, trapShown, page.genreBox)) << "the genre box did not take the typed genre";
    ASSERT_TRUE(driver.clickCentre(page.emotionBox) && driver.key("ctrl+a") && driver.type("late night, hungry")
                && driver.key("Return"));
    ASSERT_TRUE(generateTake(driver, page, 0, output));
    ASSERT_TRUE(typeGenreOnceIdle(driver, page.genreBox, trapShown, "boom bap", boomBapShown))
        << "the genre box stayed greyed or took no text";
    ASSERT_TRUE(generateTake(driver, page, 1, output));
    const auto takes = renderedTakes();
    ASSERT_EQ(takes.size(), 2u);
    const auto family = [](const Take& take) {
        return juce::JSON::parse(take.folder.getChildFile("request.json").loadFileAsString())["family"].toString();
    };
    EXPECT_NE(family(takes[0]), family(takes[1]));
    EXPECT_NE((int) takes[0].transcription["bpm"], (int) takes[1].transcription["bpm"]);
    for (const auto& take : takes)
        for (const int lane : { 0, 1, 2, 6 })
            EXPECT_EQ(filledLanes(take.transcription).count(lane), 1u) << take.folder.getFileName() << " lane " << lane;

    // A key change renders the composition again in the new key: a third take, the adjusted one.
    // The key box's looks are taken once it takes clicks again, when it shows the loaded take's
    // key: its arrow, beside the text, is faint while the take's last steps still run.
    const auto keyText = page.keyBox.reduced(4);
    const auto idleAgain = [&] { return nearArea(idleKeyBox, driver.grabEditor(), keyArrow); };
    ASSERT_TRUE(driver.waitFor(kTakeBound, idleAgain)) << "the second take never finished loading";
    const auto secondTakeLook = settledLook(driver, keyText);
    ASSERT_TRUE(changeTakeKeyOnceIdle(driver, page.keyBox, takes[1].result["edit_key"].toString()))
        << "the key menu did not answer or the key change did not start\n" << output.loadFileAsString().getLastCharacters(3000);
    ASSERT_TRUE(driver.waitFor(kTakeBound, [&] { return renderedTakes().size() == 3; }))
        << "the key change made no take\n" << output.loadFileAsString().getLastCharacters(3000);
    const auto adjusted = renderedTakes().back();
    EXPECT_TRUE(adjusted.folder.getChildFile("edit-job.json").existsAsFile());
    EXPECT_EQ(adjusted.result["edit_origin"], juce::var(takes[1].folder.getFullPathName()));
    EXPECT_NE(adjusted.result["edit_key"], takes[1].result["edit_key"]);
    EXPECT_EQ((int) adjusted.transcription["bpm"], (int) takes[1].transcription["bpm"]);
    ASSERT_TRUE(driver.waitFor(kTakeBound, idleAgain)) << "the adjusted take never finished loading";
    const auto adjustedLook = settledLook(driver, keyText);
    EXPECT_FALSE(sameArea(secondTakeLook, adjustedLook, keyText)) << "the key box does not show the adjusted key";

    // SAVE: the project keeps the adjusted take.
    const auto projectFolder = projectfolder::defaultProjectsFolder().getChildFile("First Beat");
    const auto projectDocument = projectFolder.getChildFile(projectfolder::kDocumentFileName);
    ASSERT_TRUE(clickUntil(driver, page.saveButton, [&] { return driver.showsWindow(kSaveDialogTitle); }));
    ASSERT_TRUE(driver.answerFileDialog(kSaveDialogTitle, projectFolder, kStepBound)) << "SAVE's dialog";
    ASSERT_TRUE(driver.waitFor(kStepBound, [&] { return projectDocument.existsAsFile(); }));
    EXPECT_TRUE(projectDocument.loadFileAsString().contains(adjusted.folder.getFileName()))
        << "the project does not name the adjusted take";
    quit(program, output);

    // The next start: a wrong password is refused and the panel stays; the right one signs in;
    // OPEN brings the saved take back, in its adjusted key.
    const auto secondOutput = folder.getChildFile("output-2.txt");
    auto second = startWithLocalServices(display, service, secondOutput);
    ASSERT_GT(second.pid, 0);
    ProgramDriver secondDriver(display, second, folder);
    ASSERT_TRUE(secondDriver.waitFor(kStartBound, [&] { return secondDriver.locateWindow() && signInPanelShows(secondDriver); }));
    ASSERT_TRUE(signInAt(secondDriver, serviceLog, "not my password", "sign-in refused: wrong password"));
    EXPECT_TRUE(signInPanelShows(secondDriver)) << "a wrong password let the user in";
    ASSERT_TRUE(signInAt(secondDriver, serviceLog, kNewPassword, "sign-in: signed in"));
    ASSERT_TRUE(secondDriver.waitFor(kStepBound, [&] { return !signInPanelShows(secondDriver); }));
    const int takesBeforeOpen = (int) renderedTakes().size();
    ASSERT_TRUE(openProject(secondDriver, page.openButton, projectDocument, secondOutput));
    EXPECT_TRUE(secondDriver.waitFor(kTakeBound, [&] { return sameArea(adjustedLook, secondDriver.grabEditor(), keyText); }))
        << "the opened project does not show the adjusted take's key\n" << secondOutput.loadFileAsString().getLastCharacters(3000);
    EXPECT_EQ((int) renderedTakes().size(), takesBeforeOpen) << "opening a saved take rendered again";
    quit(second, secondOutput);
}
