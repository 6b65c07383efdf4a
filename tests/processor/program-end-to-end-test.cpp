#include "account/ui/login-overlay.h"
#include "editor/main-window-layout.h"
#include "editor/theme/theme-palette.h"
#include "mixui/track-lane-rules.h"
#include "neural/take-files.h"
#include "processor/window-settings.h"

#include "program-driver.h"
#include "support/loopback-http-server.h"
#include "support/private-display.h"
#include "support/running-program.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

// A producer's session with the real program, driven through its window with synthesised
// pointer and keyboard input on a display of the test's own: start, sign in against a loopback
// account service, play, mute and solo, change the key, generate a take with the local
// renderer's stand-in scripts, and quit. Everything the program writes
// stays in the test's sandbox (HOME and TMPDIR).
namespace
{
// Generous bounds for a sanitizer build on a busy machine.
constexpr auto kStartBound = std::chrono::seconds(240);
constexpr auto kStepBound = std::chrono::seconds(120);
constexpr auto kQuitBound = std::chrono::seconds(180);
constexpr auto kSignInAttemptBound = std::chrono::seconds(40);
constexpr int kSignInAttempts = 3;
constexpr int kEditorWidth = 1040;
constexpr int kEditorHeight = 760;
constexpr int kLaneHeight = 44;
constexpr const char* kLoginPath = "/v1/auth/login";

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

// The window's layout at its first size, with the default song's lanes.
mainwindow::Layout firstLayout()
{
    mainwindow::Visibility visible;
    visible.lanes.fill(true);
    visible.vocalLanes[0] = true;
    return mainwindow::layout(kEditorWidth, kEditorHeight, mainwindow::kInitialContentHeight, visible);
}

// Where a main lane's header controls sit inside the window.
tracklane::HeaderLayout laneHeader(const juce::Rectangle<int>& lane)
{
    tracklane::HeaderContent content;
    content.partsIndicator = 1;
    content.fx = true;
    auto header = tracklane::headerLayout(lane.getWidth(), kLaneHeight, content);
    for (auto* area : { &header.name, &header.mute, &header.solo, &header.fx, &header.volume, &header.wav, &header.midi,
                        &header.sample })
        *area = area->translated(lane.getX(), lane.getY());
    return header;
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
} // namespace

TEST(ProducerSession, signsInPlaysMutesSolosChangesTheKeyGeneratesAndQuits)
{
    const PrivateDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
    windowsettings::storageOptions("VELTOR Tromz").getDefaultFile().deleteFile();
    const auto folder = sandbox::freshFolder("producer-session");
    const auto output = folder.getChildFile("output.txt");
    const auto systemTemporaryBefore = namesIn(juce::File("/tmp"));

    // Audio goes to ALSA's null device, so playing needs no sound card.
    ASSERT_TRUE(sandbox::root().getChildFile(".asoundrc").replaceWithText("pcm.!default { type null }\n"));

    loopback::HttpServer accountService;
    accountService.route("POST", kLoginPath,
                         { 200, { { "Content-Type", "application/json" } },
                           R"({"token":"session-token","account":{"id":"u1","email":"producer@example.test"}})", true });

    installStandInRenderer();

    auto program = runningprogram::start(VELTOR_PROGRAM_PATH, output,
                                         { { "DISPLAY", display.getName().toStdString() },
                                           { "VELTOR_ACCOUNT_API_URL", accountService.baseUrl() },
                                           // The local renderer, not the sandbox's closed cloud address.
                                           { "VELTOR_GENERATION_URL", "" },
                                           { "VELTOR_LOCAL_RENDERER", "1" },
                                           // A three-second chord and notes of its transcription: a take
                                           // that loads with a kick and a melody lane.
                                           { "STAND_IN_MIX", "chord" },
                                           { "STAND_IN_TRANSCRIBE", "notes" } });
    ASSERT_GT(program.pid, 0);
    ProgramDriver driver(display, program, folder);
    const auto page = firstLayout();
    const auto signIn = signInPanelLayout(kEditorWidth, kEditorHeight);
    // A spot of the SIGN IN button beside its text, and one of the panel away from every control.
    const auto signInSpot = signIn.signInButton.getTopLeft().translated(8, signIn.signInButton.getHeight() / 2);
    const auto panelSpot = signIn.panel.getTopLeft().translated(24, 24);

    // The window opens signed out, with the sign-in panel over the default song's lanes.
    ASSERT_TRUE(driver.waitFor(kStartBound, [&] {
        return driver.locateWindow() && near(driver.colourAt(signInSpot), theme::accent);
    })) << "the window did not open signed out: " << driver.colourAt(signInSpot).toString() << "\n"
         << output.loadFileAsString();

    // Sign in.
    const auto panelColour = driver.colourAt(panelSpot);
    // A window still settling under a loaded machine can miss the first keys: the producer
    // types the fields again, as anyone would, until the sign-in is sent.
    const auto fillAndSend = [&] {
        return driver.clickCentre(signIn.emailField) && driver.key("ctrl+a") && driver.type("producer@example.test")
               && driver.clickCentre(signIn.passwordField) && driver.key("ctrl+a") && driver.type("studio pass")
               && driver.clickCentre(signIn.signInButton)
               && driver.waitFor(kSignInAttemptBound, [&] { return accountService.requestCount() >= 1; });
    };
    bool sent = false;
    for (int attempt = 0; attempt < kSignInAttempts && !sent; ++attempt)
        sent = fillAndSend();
    ASSERT_TRUE(sent) << "no sign-in reached the account service";
    ASSERT_EQ(accountService.requestCount(), 1u);
    EXPECT_EQ(juce::JSON::parse(juce::String(accountService.requests().front().body)).getProperty("email", {}).toString(),
              "producer@example.test");
    ASSERT_TRUE(driver.waitFor(kStepBound, [&] { return driver.colourAt(panelSpot) != panelColour; }))
        << "the sign-in panel stayed";

    // Play for a few seconds, then stop: PLAY turns gold while it plays.
    const auto playSpot = page.playButton.getTopLeft().translated(4, page.playButton.getHeight() / 2);
    ASSERT_TRUE(driver.clickCentre(page.playButton));
    ASSERT_TRUE(driver.waitFor(kStepBound, [&] { return isPlayingGold(driver.colourAt(playSpot)); }))
        << "PLAY did not turn to STOP";
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(driver.clickCentre(page.playButton));
    ASSERT_TRUE(driver.waitFor(kStepBound, [&] { return !isPlayingGold(driver.colourAt(playSpot)); }));

    // Mute the kick, solo the snare, move the key up a semitone: each control shows its change.
    const auto kick = laneHeader(page.lanes[0]);
    const auto snare = laneHeader(page.lanes[1]);
    const auto changes = [&](juce::Rectangle<int> area, auto action) {
        const auto before = driver.grabEditor();
        return action() && driver.waitFor(kStepBound, [&] { return !sameArea(before, driver.grabEditor(), area); });
    };
    EXPECT_TRUE(changes(kick.mute, [&] { return driver.clickCentre(kick.mute); })) << "the kick's mute at " << kick.mute.toString() << " did not light";
    EXPECT_TRUE(changes(snare.solo, [&] { return driver.clickCentre(snare.solo); })) << "the snare's solo did not light";
    EXPECT_TRUE(changes(page.keyBox, [&] {
        return driver.clickCentre(page.keyBox) && driver.key("Down") && driver.key("Return");
    })) << "the key did not change";

    // Type a genre, an emotion and a reference, then GENERATE with the local renderer: the
    // take arrives and its lanes replace the composed song's.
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

    // Quit with a keyboard break: the program ends cleanly through its message loop.
    ::kill(program.pid, SIGINT);
    const bool quit = program.waitFor(kQuitBound, [&] { return program.pollExit(); });
    program.killIfRunning();
    EXPECT_TRUE(quit) << output.loadFileAsString();
    EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0)
        << "status " << program.status << "\n" << output.loadFileAsString();

    // Nothing of the studio's in the system's temporary folder (other programs, and other test
    // programs' sandboxes, may appear there meanwhile).
    juce::StringArray leftBehind;
    for (const auto& name : namesIn(juce::File("/tmp")))
        if (!systemTemporaryBefore.contains(name) && (name.contains("VELTOR") || name.startsWith(".veltor")))
            leftBehind.add(name);
    EXPECT_TRUE(leftBehind.isEmpty()) << leftBehind.joinIntoString(", ");
}
