/*
 * Presses buttons by calling their onClick handlers, then checks the status label, the engine, the
 * processor's fields and the files in the renderer folder. Environment variables and the account
 * token choose between the local renderer and a cloud address, and a press either ends in a
 * refusal text or starts the engine's thread. Tests run the message loop and the window's timer
 * themselves, so they read state right after a press for what happens at once, and after ticking
 * for what the engine delivers later.
 */
#include "editor/generation-request.h"
#include "editor/generation-recovery.h"
#include "editor/reference-audio-file.h"
#include "generation-window.h"
#include "neural/cloud-jobs.h"
#include "support/loopback-http-server.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

// GENERATE, CANCEL and RECOVER pressed in the window over the real processor and engine, with
// the neural engine's stand-in scripts as the local renderer and loopback services.
using namespace generationtest;

namespace
{
// Names come in the object's own order. A value that is no object gives an empty list, so a failed
// parse shows up as a mismatch in the comparison.
juce::StringArray memberNames(const juce::var& object)
{
    juce::StringArray names;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            names.add(property.name.toString());
    return names;
}

loopback::Reply jsonReply(int status, std::string body)
{
    return { status, { { "Content-Type", "application/json" } }, std::move(body), true };
}
} // namespace

TEST(GenerateAction, signedOutItAsksForSignInAndStartsNothing)
{
    const ScopedVariable local("VELTOR_LOCAL_RENDERER", "1");
    Studio studio;
    // The local renderer is fully installed, so the missing sign-in is the only thing that can
    // stop this press.
    installStandIns(studio.renderer);
    // A tempo left waiting from before shows that the refused press clears it to 0.
    studio.window.pendingTempoBpm = 150;
    const auto genreBefore = studio.processor.genre;
    // The box now differs from the stored genre. The sign-in check comes before the texts are
    // taken, so the processor must keep its old value; an endpoint refusal, in contrast, comes
    // after.
    studio.window.genreBox.setText("drill", juce::dontSendNotification);

    studio.window.generateButton.onClick();

    EXPECT_EQ(studio.window.statusLabel.getText(), "Please sign in to generate.");
    // A tick refreshes the window, so the message has to survive one and not just the press
    // itself.
    studio.window.timerCallback();
    EXPECT_EQ(studio.window.statusLabel.getText(), "Please sign in to generate.") << "the tick keeps the message";
    EXPECT_FALSE(studio.processor.neuralEngine.isThreadRunning());
    EXPECT_TRUE(studio.takeFolders().isEmpty());
    EXPECT_FALSE(studio.window.generationRequested);
    EXPECT_EQ(studio.window.pendingTempoBpm, 0);
    EXPECT_EQ(studio.processor.genre, genreBefore);
}

TEST(GenerateAction, withoutSettingsItSendsTheRequestToTheAccountServiceWithTheToken)
{
    loopback::HttpServer service;
    // The service has to exist first, because its address is what the variable is set to.
    const ScopedVariable account("VELTOR_ACCOUNT_API_URL", service.baseUrl());
    // Only "1" selects the local renderer.
    const ScopedVariable notLocal("VELTOR_LOCAL_RENDERER", "true");
    Studio studio;
    // Setting the token directly stands for a finished sign-in and leaves the login request out of
    // what the service receives.
    studio.processor.account.token = kToken;
    // With all three boxes empty the request has to carry the fallbacks: family "trap" and
    // direction ". ".
    studio.window.genreBox.setText("", juce::dontSendNotification);
    studio.window.emotionBox.setText("", juce::dontSendNotification);
    studio.window.referenceBox.setText("", false);

    studio.window.generateButton.onClick();
    // No route was added to the service, so the test looks only at what was written and sent, not
    // at a finished take.
    ASSERT_TRUE(studio.tickUntilEngineIdle());

    EXPECT_EQ(studio.processor.neuralEngine.getGenerationUrl(), juce::String(service.baseUrl()));
    const auto takes = studio.takeFolders();
    ASSERT_EQ(takes.size(), 1);
    EXPECT_EQ(takes[0].getFileName().length(), 32);
    EXPECT_TRUE(takes[0].getFileName().containsOnly("0123456789abcdef"));
    const auto requestText = takes[0].getChildFile("request.json").loadFileAsString();
    // Line ends are checked on the raw text, since parsing would hide them.
    EXPECT_TRUE(requestText.contains("\r\n"));
    const auto request = juce::JSON::parse(requestText);
    // The whole list is compared, so one more member, such as key, bpm or reference_audio, fails
    // here as well as a missing one.
    EXPECT_EQ(memberNames(request), juce::StringArray({ "family", "direction", "duration", "planner", "seed" }));
    EXPECT_EQ(request["family"].toString(), "trap");
    EXPECT_EQ(request["direction"].toString(), ". ");
    EXPECT_EQ(static_cast<int>(request["duration"]), 180);
    EXPECT_TRUE(request["planner"].isBool() && static_cast<bool>(request["planner"]));
    // Read as 64 bits so that a number too large for an int is compared as it is instead of being
    // cut down first. The upper bound is one below the largest 32-bit signed value.
    EXPECT_GE(static_cast<juce::int64>(request["seed"]), 0);
    EXPECT_LE(static_cast<juce::int64>(request["seed"]), 2147483646);
    // The pending file holds the take's full path and stays after the engine has stopped, which is
    // how RECOVER can find the take later.
    EXPECT_EQ(studio.renderer.getChildFile("pending-cloud-take.txt").loadFileAsString(), takes[0].getFullPathName());

    const auto sent = service.requests();
    // front() on an empty vector is undefined, so the test has to stop here when nothing was sent.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().method, "POST");
    EXPECT_EQ(sent.front().header("Authorization"), std::string("Bearer ") + kToken);
    EXPECT_TRUE(studio.window.generationRequested);
}

TEST(GenerateAction, refusesEndpointsThatAreNotHttps)
{
    const ScopedVariable account("VELTOR_ACCOUNT_API_URL", "https://api.example.com");
    Studio studio;
    studio.processor.account.token = kToken;
    struct Case
    {
        const char* url;
        const char* message;
    };
    // The first five are variations of the account service's own address: plain http, an
    // upper-case scheme, a user name, a query and a fragment. Being almost the right address does
    // not help, and the last case is another host over http.
    for (const auto& c : { Case { "http://api.example.com", generationrequest::kCloudNeedsHttps },
                           Case { "HTTPS://api.example.com", generationrequest::kCloudNeedsHttps },
                           Case { "https://u@api.example.com", generationrequest::kCloudNeedsHttps },
                           Case { "https://api.example.com/?q", generationrequest::kCloudNeedsHttps },
                           Case { "https://api.example.com/#f", generationrequest::kCloudNeedsHttps },
                           Case { "http://gen.example.com", generationrequest::kCloudNeedsHttps } })
    {
        // This must come after the Studio, which sets the same variable to empty when it is built
        // and would otherwise wipe out the address.
        const ScopedVariable url("VELTOR_GENERATION_URL", c.url);
        // The address doubles as a marker: it differs in each round, so finding it in the
        // processor shows that this very press took the texts.
        studio.window.referenceBox.setText(c.url, false);
        studio.window.generateButton.onClick();
        EXPECT_EQ(studio.window.statusLabel.getText(), c.message) << c.url;
        EXPECT_FALSE(studio.processor.neuralEngine.isThreadRunning()) << c.url;
        EXPECT_EQ(studio.processor.reference, c.url) << "the texts are taken before the checks";
    }
    // Checked once after all the rounds: no refused press may leave a take folder or a pending
    // entry behind.
    EXPECT_TRUE(studio.takeFolders().isEmpty());
    EXPECT_FALSE(studio.renderer.getChildFile("pending-cloud-take.txt").exists());
}

TEST(GenerateAction, aStoredReferenceGoesOnlyToTheLocalRendererAndOnlyWhileItsFileExists)
{
    loopback::HttpServer service;
    const ScopedVariable account("VELTOR_ACCOUNT_API_URL", service.baseUrl());
    // A render that hangs keeps the job running long enough to read its request and to cancel it.
    const ScopedVariable hang("STAND_IN_RENDER", "hang");
    Studio studio;
    installStandIns(studio.renderer);
    studio.processor.account.token = kToken;
    studio.window.genreBox.setText("drill", juce::dontSendNotification);
    const auto audio = sandbox::freshFolder("reference").getChildFile("guide.wav");
    ASSERT_TRUE(audio.replaceWithText("RIFF"));
    // The var made from this pointer below takes over the reference-counted object, so it needs no
    // delete.
    auto* references = new juce::DynamicObject();
    references->setProperty("drill", audio.getFullPathName());
    ASSERT_TRUE(takefiles::writeObject(studio.renderer.getChildFile(referenceaudio::kReferencesFile),
                                       juce::var(references)));
    // An earlier entry is planted to show that a refused press does not overwrite it; the folder
    // it names is never created.
    const auto previousTake = studio.renderer.getChildFile("Takes").getChildFile("earlier");
    ASSERT_TRUE(takefiles::writePendingCloudTake(studio.renderer, previousTake));

    // Nothing selects the local renderer yet, so this press takes the cloud route and is refused
    // before anything is sent.
    studio.window.generateButton.onClick();
    EXPECT_EQ(studio.window.statusLabel.getText(), generationrequest::kNoCloudReference);
    EXPECT_EQ(takefiles::readPendingCloudTake(studio.renderer), previousTake);
    EXPECT_TRUE(service.requests().empty());

    // The route is chosen at the press, so setting this after the Studio was built is enough to
    // turn the same inputs into a local job.
    const ScopedVariable local("VELTOR_LOCAL_RENDERER", "1");
    studio.window.generateButton.onClick();
    ASSERT_TRUE(studio.processor.neuralEngine.isThreadRunning());
    // The request is already on disk while the job runs, so it can be read without waiting for a
    // result.
    const auto request = takefiles::readObject(studio.processor.neuralEngine.getJobFile());
    EXPECT_EQ(request["reference_audio"].toString(), audio.getFullPathName());
    EXPECT_EQ(request["family"].toString(), "drill");
    // While the engine runs this press cancels; without it the wait below would sit on the hanging
    // render.
    studio.window.generateButton.onClick();
    ASSERT_TRUE(studio.tickUntilEngineIdle());

    // The references file still names the audio, so the next press meets a stored path whose file
    // is gone.
    ASSERT_TRUE(audio.deleteFile());
    studio.window.generateButton.onClick();
    EXPECT_EQ(studio.window.statusLabel.getText(), generationrequest::kReferenceMissing);
    EXPECT_FALSE(studio.processor.neuralEngine.isThreadRunning());
}

TEST(GenerateAction, whileTheEngineRunsTheButtonCancelsAndTheInputsWait)
{
    const ScopedVariable local("VELTOR_LOCAL_RENDERER", "1");
    const ScopedVariable hang("STAND_IN_RENDER", "hang");
    Studio studio;
    installStandIns(studio.renderer);
    studio.processor.account.token = kToken;
    {
        // Lyrics belong to the state guarded by this lock. The inner block releases it before the
        // press, so it is not held while the job starts.
        const juce::ScopedLock hold(studio.processor.stateLock);
        studio.processor.lyrics = "first verse";
    }
    auto& window = studio.window;

    window.generateButton.onClick();
    ASSERT_TRUE(studio.processor.neuralEngine.isThreadRunning());
    EXPECT_EQ(window.generateButton.getButtonText(), "CANCEL");
    EXPECT_TRUE(studio.processor.lyrics.isEmpty());
    // The generate button is left out because it has become CANCEL. Play is in the list because no
    // take is loaded yet; over a loaded take it would stay enabled.
    const std::initializer_list<juce::Component*> waiting {
        &window.genreBox, &window.emotionBox, &window.referenceBox, &window.exportButton,
           &window.saveButton, &window.openButton, &window.historyButton, &window.undoButton, &window.redoButton,
           &window.lyricsButton, &window.recoverButton, &window.keyBox, &window.bpmSlider, &window.masterEqButton,
           &window.compButton, &window.delayButton, &window.reverbButton, &window.limitButton, &window.fxOnButton,
           &window.addRecButton, &window.playButton
    };
    for (auto* control : waiting)
        EXPECT_FALSE(control->isEnabled()) << control->getName() << " " << control->getTitle();
    // A value set by hand in the middle of the job, to be replaced by the song's tempo once the
    // job has ended.
    window.bpmSlider.setValue(71, juce::dontSendNotification);

    // Counted after the first press, so the running job's own folder is included and only a
    // further one would change the number.
    const int takesBefore = studio.takeFolders().size();
    window.generateButton.onClick();
    ASSERT_TRUE(studio.tickUntilEngineIdle());
    // tickUntil runs the timer before it tests the condition, so the thread may end after the last
    // tick. One more tick makes the window show the final state.
    window.timerCallback();
    EXPECT_EQ(studio.takeFolders().size(), takesBefore) << "cancelling writes no new take";
    EXPECT_EQ(window.generateButton.getButtonText(), "GENERATE");
    EXPECT_EQ(window.statusLabel.getText(), "Cancelled");
    EXPECT_TRUE(window.genreBox.isEnabled());
    EXPECT_TRUE(window.playButton.isEnabled());
    EXPECT_EQ(static_cast<int>(window.bpmSlider.getValue()), studio.processor.copyArrangement().bpm)
        << "the end of a job shows the song's tempo again";
}

TEST(GenerateAction, aSignedInLocalGenerateRendersTranscribesAndShowsTheTakesLanes)
{
    loopback::HttpServer accountService;
    // The reply's token equals kToken, which lets the test compare the signed-in account with the
    // same constant.
    accountService.route("POST", "/v1/auth/login",
                         jsonReply(200, R"({"token":"tok-1","account":{"id":"u1","email":"me@example.test"}})"));
    const ScopedVariable account("VELTOR_ACCOUNT_API_URL", accountService.baseUrl());
    const ScopedVariable local("VELTOR_LOCAL_RENDERER", "1");
    const ScopedVariable chord("STAND_IN_MIX", "chord");
    const ScopedVariable notes("STAND_IN_TRANSCRIBE", "notes");
    Studio studio;
    installStandIns(studio.renderer);
    // Attached before the press, so the first line it holds is the job's first status text.
    StatusLog log(studio.processor.neuralEngine);
    auto& window = studio.window;

    bool signedIn = false;
    studio.processor.account.loginAsync(studio.processor.jobPool, "me@example.test", "secret",
                                        [&signedIn](const AccountManager::AuthResult&) { signedIn = true; });
    // The login finishes through a callback, so the message loop has to run until the flag is set;
    // the flag is captured by reference and must outlive that call.
    ASSERT_TRUE(processortest::pumpUntil([&] { return signedIn; }));
    ASSERT_EQ(studio.processor.account.token, kToken);
    EXPECT_FALSE(window.loginOverlay.isVisible());

    window.genreBox.setText("drill", juce::dontSendNotification);
    window.emotionBox.setText("dark", juce::dontSendNotification);
    window.referenceBox.setText("night drive", false);
    window.generateButton.onClick();
    // An idle engine is not enough: the job has to deliver at least two results and the processor
    // has to take over the newest. With resultSerial at 2, the wait goes on until
    // appliedTakeSerial is 2 as well.
    ASSERT_TRUE(studio.tickUntil([&] {
        return !studio.processor.neuralEngine.isThreadRunning() && studio.processor.neuralEngine.resultSerial.load() >= 2
               && studio.processor.appliedTakeSerial == studio.processor.neuralEngine.resultSerial.load();
    })) << studio.processor.neuralEngine.getStatus();
    window.timerCallback();

    const auto lines = log.seen();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "~0% complete | ETA calculating...");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const juce::String& line) { return line.contains("% complete"); }));
    EXPECT_EQ(window.statusLabel.getText(), studio.processor.neuralEngine.getStatus());
    // The label, the engine's status and the last logged line must agree, so no later text was
    // lost on its way to the window.
    EXPECT_EQ(window.statusLabel.getText(), lines.back());

    const auto song = studio.processor.copyArrangement();
    EXPECT_EQ(song.kitId, "neural-audio");
    EXPECT_EQ(song.bpm, 100);
    EXPECT_EQ(song.family, "drill");
    // Lane 6 shows while lane 1 is hidden, so the visible lanes follow what the take holds and are
    // not simply the first few in the row.
    EXPECT_TRUE(window.lanes[0].isVisible());
    EXPECT_EQ(window.lanes[0].nameLabel.getText(), "KICK");
    EXPECT_TRUE(window.lanes[6].isVisible());
    EXPECT_FALSE(window.lanes[1].isVisible());
    EXPECT_FALSE(window.lanes[7].isVisible());
    EXPECT_EQ(window.generateButton.getButtonText(), "GENERATE");
    EXPECT_EQ(static_cast<int>(window.bpmSlider.getValue()), 100);

    const auto request = takefiles::readObject(studio.processor.neuralEngine.takeFile("request.json"));
    // "dark" and "night drive" joined by ". ", the same rule as for empty boxes, followed here
    // from the boxes into the file on disk.
    EXPECT_EQ(request["direction"].toString(), "dark. night drive");
    EXPECT_FALSE(request.hasProperty("key"));
    EXPECT_FALSE(request.hasProperty("bpm"));
    EXPECT_FALSE(studio.renderer.getChildFile("pending-cloud-take.txt").exists()) << "a local take leaves it alone";
    EXPECT_EQ(studio.processor.genre, "drill");
    EXPECT_EQ(studio.processor.emotion, "dark");
    EXPECT_EQ(studio.processor.reference, "night drive");
}

TEST(RecoverAction, followsTheLatestCloudTakeOnlyInsideTheTakesFolder)
{
    Studio studio;
    const auto outside = sandbox::freshFolder("elsewhere");
    // Both files of a complete take are present, so only the folder's place outside Takes can rule
    // it out.
    ASSERT_TRUE(outside.getChildFile("result.json").replaceWithText("{}"));
    ASSERT_TRUE(outside.getChildFile("request.json").replaceWithText("{}"));
    ASSERT_TRUE(takefiles::writePendingCloudTake(studio.renderer, outside));

    studio.window.recoverButton.onClick();
    EXPECT_EQ(studio.window.statusLabel.getText(), generationrecovery::kNothingToRecover);
    EXPECT_FALSE(studio.processor.neuralEngine.isThreadRunning());

    // The new folder lies under the renderer's Takes, and naming it in the pending file replaces
    // the outside one.
    const auto take = takefiles::createTakeFolder(studio.renderer);
    ASSERT_TRUE(take.getChildFile("result.json").replaceWithText(R"({"success":true})"));
    ASSERT_TRUE(take.getChildFile("request.json").replaceWithText(R"({"family":"trap"})"));
    ASSERT_TRUE(takefiles::writePendingCloudTake(studio.renderer, take));

    studio.window.recoverButton.onClick();
    // The job file is read straight after the press, before any tick, so the handover happens
    // within the click itself.
    EXPECT_EQ(studio.processor.neuralEngine.getJobFile(), take.getChildFile("request.json"))
        << "signed out, RECOVER still hands the engine the take";
    ASSERT_TRUE(studio.tickUntilEngineIdle());
    // Only the "nothing to recover" text is ruled out; how the recovery itself ends is left open
    // here.
    EXPECT_NE(studio.window.statusLabel.getText(), generationrecovery::kNothingToRecover);
}
