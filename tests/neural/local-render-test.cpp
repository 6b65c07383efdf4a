#include "neural/neural-beat-engine.h"

#include "common/user-process-lock.h"
#include "neural/script-process.h"
#include "neural/take-files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace
{
// Waits return as soon as their condition holds, so a passing test does not pay for this long
// bound; only a stuck run reaches it.
constexpr int kGenerousWaitMs = 60000;
// The path has to be absolute, because the engine refuses to run a bare name such as "python3".
const juce::String kPython = "/usr/bin/python3";

// hasTranscription is true only if the loader was given a JSON object, so an absent or failed
// transcription records false.
struct LoaderCall
{
    bool secondPass = false;
    bool hasTranscription = false;
};

/** Everything one engine run showed: the status texts in order and the loader's calls. */
struct Recorder
{
    std::mutex mutex;
    std::vector<juce::String> statuses;
    std::vector<LoaderCall> loads;

    std::vector<juce::String> statusesSeen()
    {
        // The caller gets a copy made under the lock, so it can read the list while the engine's
        // thread appends to the original.
        const std::lock_guard lock(mutex);
        return statuses;
    }
    std::vector<LoaderCall> loadsSeen()
    {
        const std::lock_guard lock(mutex);
        return loads;
    }
};

juce::File standIns()
{
    return juce::File(VELTOR_NEURAL_STAND_INS);
}

/** A renderer folder with the stand-in scripts and runtime.json naming the system's Python. */
juce::File makeRenderer(const juce::String& name, bool withTranscription = true)
{
    const auto renderer = sandbox::freshFolder(name);
    for (const char* script : { "render.py", "adjust_audio.py", "stand_in_common.py" })
        EXPECT_TRUE(standIns().getChildFile(script).copyFileTo(renderer.getChildFile(script)));
    // Leaving this script out is how a test gets a renderer that cannot transcribe.
    if (withTranscription)
    {
        EXPECT_TRUE(standIns().getChildFile("transcribe.py").copyFileTo(renderer.getChildFile("transcribe.py")));
    }

    auto* runtime = new juce::DynamicObject();
    runtime->setProperty("python", kPython);
    runtime->setProperty("transcription_python", kPython);
    EXPECT_TRUE(takefiles::writeObject(renderer.getChildFile("runtime.json"), juce::var(runtime)));
    return renderer;
}

juce::File makeFreshTake(const juce::File& renderer)
{
    const auto take = takefiles::createTakeFolder(renderer);
    auto* request = new juce::DynamicObject();
    request->setProperty("family", "trap");
    request->setProperty("duration", 180);
    // The request has to be on disk before the engine starts, as the start call receives only its
    // path. The results, such as mix.wav, appear in the same folder.
    request->setProperty("planner", true);
    EXPECT_TRUE(takefiles::writeObject(take.getChildFile("request.json"), juce::var(request)));
    return take;
}

/** A loader that publishes a one-part take of the result's mix and records its call. */
void attach(NeuralBeatEngine& engine, Recorder& recorder)
{
    // Both callbacks keep a reference to the recorder, so it must live for as long as the engine
    // can call them.
    engine.setStatusObserver([&recorder](const juce::String& text)
                             {
                                 const std::lock_guard lock(recorder.mutex);
                                 recorder.statuses.push_back(text);
                             });
    engine.setTakeLoader([&recorder](NeuralBeatEngine& owner, const juce::File&, const juce::var& result,
                                     const juce::var& transcription, bool secondPass)
                         {
                             {
                                 // The inner block frees the mutex before publishTake. A status
                                 // reported from inside that call would lock the same mutex again
                                 // on the same thread, and std::mutex is not recursive.
                                 const std::lock_guard lock(recorder.mutex);
                                 recorder.loads.push_back({ secondPass, transcription.isObject() });
                             }
                             NeuralResult loaded;
                             // A tiny buffer will do, since the tests care about which buffer a
                             // result holds and not about its sound.
                             loaded.mix = std::make_shared<juce::AudioBuffer<float>>(2, 16);
                             owner.publishTake(std::move(loaded), juce::File(result["path"].toString()), {},
                                               secondPass ? "Take loaded" : "Audio ready");
                         });
}

// Polls on the calling thread about every 5 ms. The condition is tested before the deadline, so
// one that already holds returns at once; false means the time ran out.
bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kGenerousWaitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep(5);
    }
    return true;
}

bool waitForEnd(NeuralBeatEngine& engine)
{
    // A thread that has not started also counts as ended, so call this only after a start call has
    // returned true.
    return waitUntil([&engine] { return ! engine.isThreadRunning(); });
}

bool contains(const std::vector<juce::String>& texts, const juce::String& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

/** Sets the stand-ins' behaviour for one test and restores it afterwards. */
struct StandInMode
{
    // The final 1 overwrites a value already set. An engine built after this object is destroyed
    // before it, so the variable stays set for that engine's whole life.
    StandInMode(const char* name, const char* value) : variable(name) { ::setenv(name, value, 1); }
    ~StandInMode() { ::unsetenv(variable); }
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* variable;
};

/** One engine on a renderer folder of its own, its runs recorded. */
struct EngineRun
{
    explicit EngineRun(const juce::String& name, bool withTranscription = true)
        : renderer(makeRenderer(name, withTranscription)), engine(renderer)
    {
        attach(engine, recorder);
    }

    /** Starts a fresh local generation of a new take and waits for its end; the take folder. */
    juce::File generate(const juce::String& python = kPython, const juce::String& bearerHeader = {})
    {
        const auto take = makeFreshTake(renderer);
        // The start succeeds even for runs that end badly: a held lock or a relative Python path
        // shows in the status afterwards, not in this return value.
        EXPECT_TRUE(engine.startFreshGeneration(take.getChildFile("request.json"), python, {}, bearerHeader));
        EXPECT_TRUE(waitForEnd(engine));
        return take;
    }

    // Members are built in the order of declaration, and the engine is constructed from this
    // folder, so renderer has to stay above it.
    juce::File renderer;
    Recorder recorder; // outlives the engine, whose thread reports to it
    NeuralBeatEngine engine;
};
} // namespace

TEST(LocalRender, aFreshTakeLoadsTwiceAroundTheTranscription)
{
    EngineRun run("fresh");
    const auto take = run.generate(kPython, "Authorization: Bearer t\r\n");

    const auto loads = run.recorder.loadsSeen();
    // The first load comes after the render with the mix alone, so the take can be played early;
    // the second follows the transcription and carries its result.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_FALSE(loads[0].secondPass);
    EXPECT_FALSE(loads[0].hasTranscription);
    EXPECT_TRUE(loads[1].secondPass);
    EXPECT_TRUE(loads[1].hasTranscription);

    const auto statuses = run.recorder.statusesSeen();
    EXPECT_TRUE(contains(statuses, "Audio ready - press Play | Preparing editable tracks..."));
    EXPECT_TRUE(contains(statuses, "Audio ready - press Play | Separating tracks..."));
    EXPECT_EQ(run.engine.getStatus(), "Take loaded");
    // The serial rises once for each published take, so the two passes leave it at 2.
    EXPECT_EQ(run.engine.resultSerial.load(), 2);
    EXPECT_EQ(run.engine.getAudioFile(), take.getChildFile("mix.wav"));
    // A local job never holds the account's token.
    EXPECT_TRUE(run.engine.getAuthHeader().isEmpty());
}

TEST(LocalRender, aTranscriptionThatIsMissingFailsOrIsKilledCountsAsAbsent)
{
    struct Case
    {
        const char* behaviour;
        bool withScript;
    };
    // In the first case the script is not in the folder, so "ok" only names the run. The others
    // have a script that fails or dies from a signal.
    for (const auto& c : { Case { "ok", false }, Case { "fail", true }, Case { "signal", true } })
    {
        const StandInMode mode("STAND_IN_TRANSCRIBE", c.behaviour);
        EngineRun run(juce::String("transcribe-") + c.behaviour, c.withScript);
        run.generate();
        const auto loads = run.recorder.loadsSeen();
        // The second pass takes place all the same, only without a transcription, so a failure at
        // this stage does not cost the user the rendered take.
        ASSERT_EQ(loads.size(), 2u) << c.behaviour;
        EXPECT_TRUE(loads[1].secondPass) << c.behaviour;
        EXPECT_FALSE(loads[1].hasTranscription) << c.behaviour;
    }
}

TEST(LocalRender, aFailedRenderSaysWhyAndLoadsNothing)
{
    struct Case
    {
        const char* behaviour;
        bool showsLogFolder;
    };
    // Only "error" supplies a reason, the text "boom". The other two leave none, so the status
    // points to the log in the take folder instead.
    for (const auto& c : { Case { "no-success", true }, Case { "error", false }, Case { "signal", true } })
    {
        const StandInMode mode("STAND_IN_RENDER", c.behaviour);
        EngineRun run(juce::String("failed-") + c.behaviour);
        const auto take = run.generate();
        EXPECT_EQ(run.engine.getStatus(), c.showsLogFolder ? "Render failed: See render.log in " + take.getFullPathName()
                                                           : juce::String("Render failed: boom"))
            << c.behaviour;
        EXPECT_TRUE(run.recorder.loadsSeen().empty()) << c.behaviour;
    }
}

TEST(LocalRender, generateDuringAHangingRenderKillsTheChild)
{
    const StandInMode mode("STAND_IN_RENDER", "hang");
    EngineRun run("hanging");
    const auto take = makeFreshTake(run.renderer);

    ASSERT_TRUE(run.engine.startFreshGeneration(take.getChildFile("request.json"), kPython, {}, {}));
    const auto pidFile = take.getChildFile("stand-in.pid");
    // A missing or empty file reads as 0, so a positive number shows that the script is running.
    // Cancelling earlier could end the job before there is a child to kill.
    ASSERT_TRUE(waitUntil([&] { return pidFile.loadFileAsString().getIntValue() > 0; }));
    const pid_t child = pidFile.loadFileAsString().getIntValue();

    run.engine.cancel();
    ASSERT_TRUE(waitForEnd(run.engine));
    EXPECT_EQ(run.engine.getStatus(), "Cancelled");
    EXPECT_TRUE(run.recorder.loadsSeen().empty());
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH means that it is gone
    // and has been reaped, since a zombie would still be found.
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(LocalRender, aLockHeldByAnotherProcessRefusesAtOnce)
{
    EngineRun run("locked");
    const auto ready = run.renderer.getChildFile("lock-held");
    // The lock is held by a separate process, as a second running instance would hold it.
    ScriptProcess holder;
    ASSERT_TRUE(holder.start({ kPython, standIns().getChildFile("hold_lock.py").getFullPathName(),
                               UserProcessLock::fileFor(NeuralBeatEngine::kRenderLockName).getFullPathName(),
                               ready.getFullPathName() }));
    // The holder creates this file once it has the lock. Without the wait, the engine could get
    // there first and render normally.
    ASSERT_TRUE(waitUntil([&] { return ready.existsAsFile(); }));

    const auto take = run.generate();
    EXPECT_EQ(run.engine.getStatus(), "Another VELTOR instance is rendering. Try again when it finishes.");
    // No status.json in the take shows that the run was refused before the render began.
    EXPECT_FALSE(take.getChildFile("status.json").exists());
    // Ending the holder frees the lock for the tests that follow.
    holder.kill(5000);
}

TEST(LocalRender, anAdjustmentReloadsItsNewTakeOrKeepsTheOldOneAndSaysWhy)
{
    struct Case
    {
        const char* behaviour;
        const char* status;
        size_t loads;
    };
    // A silent failure points to the log, while "fail" supplies its own reason, "key unknown".
    // Success loads once, as no transcription pass follows an adjustment.
    for (const auto& c : { Case { "fail-silent", "Adjustment failed; original retained. See adjustment log", 0 },
                           Case { "fail", "Adjustment failed; original retained. key unknown", 0 },
                           Case { "ok", "Audio ready", 1 } })
    {
        const StandInMode mode("STAND_IN_ADJUST", c.behaviour);
        EngineRun run(juce::String("adjust-") + c.behaviour);
        // Set by hand in place of a render, so that the engine counts as having an original take.
        run.engine.takeReady = true;

        const auto editTake = takefiles::createTakeFolder(run.renderer);
        ASSERT_TRUE(run.engine.startAdjustment(editTake.getChildFile("edit-job.json"), kPython, {}));
        ASSERT_TRUE(waitForEnd(run.engine));
        EXPECT_EQ(run.engine.getStatus(), c.status) << c.behaviour;
        EXPECT_EQ(run.recorder.loadsSeen().size(), c.loads) << c.behaviour;
    }
}

TEST(LocalRender, recoveryWinsOverReloadAndAdjustAndClearsTheBearerHeader)
{
    EngineRun run("recover");
    run.engine.takeReady = true;

    // An earlier adjustment leaves both job flags set.
    const auto editTake = takefiles::createTakeFolder(run.renderer);
    // This adjustment fails and so loads nothing; the empty load list at the end therefore also
    // proves that the recovery did not reload a take.
    const StandInMode mode("STAND_IN_ADJUST", "fail-silent");
    ASSERT_TRUE(run.engine.startAdjustment(editTake.getChildFile("edit-job.json"), kPython, {}));
    ASSERT_TRUE(waitForEnd(run.engine));

    int recoveries = 0;
    juce::String headerDuringRecovery;
    // The job writes to local variables without a lock. That works because they are read only
    // after waitForEnd has seen the engine's thread finish.
    run.engine.setRecoveryJob([&](NeuralBeatEngine& owner)
                              {
                                  ++recoveries;
                                  headerDuringRecovery = owner.getAuthHeader();
                              });
    ASSERT_TRUE(run.engine.startRecovery(editTake.getChildFile("request.json"), "Authorization: Bearer t\r\n"));
    ASSERT_TRUE(waitForEnd(run.engine));
    EXPECT_EQ(recoveries, 1);
    // The header is available while the job runs and is gone once the thread has ended, unlike in
    // a local generation, which never holds it.
    EXPECT_EQ(headerDuringRecovery, "Authorization: Bearer t\r\n");
    EXPECT_TRUE(run.engine.getAuthHeader().isEmpty());
    EXPECT_TRUE(run.recorder.loadsSeen().empty());
}

TEST(LocalRender, onlyAbsolutePathsToRegularFilesRun)
{
    const auto folder = sandbox::freshFolder("runnables");
    const auto link = folder.getChildFile("python-link");
    ASSERT_TRUE(juce::File(kPython).createSymbolicLink(link, true));

    // A link is accepted when it leads to a regular file, which is how many systems install
    // Python.
    EXPECT_TRUE(takefiles::resolveRunnableFile(link.getFullPathName()).existsAsFile());
    // The refused paths are a bare name, a relative path, a folder, a missing file, a device and
    // an empty string. /dev/null is absolute and exists, so it fails only for not being a regular
    // file.
    for (const juce::String& refused : { juce::String("python3"), juce::String("usr/bin/python3"), folder.getFullPathName(),
                                         folder.getChildFile("missing").getFullPathName(), juce::String("/dev/null"),
                                         juce::String() })
        EXPECT_EQ(takefiles::resolveRunnableFile(refused), juce::File()) << refused;

    // The engine applies the same rule to the Python path it is given, and reports the refusal as
    // its status.
    EngineRun run("relative-python");
    run.generate("python3");
    EXPECT_EQ(run.engine.getStatus(), "Could not start local renderer.");
}

TEST(LocalRender, commitPartEditsRefusesAnotherTakeOrMix)
{
    EngineRun run("commit");
    run.generate();

    const auto audioPath = run.engine.getAudioFile().getFullPathName();
    // The copy shares the engine's mix buffer through its shared pointer, which is how a commit
    // can tell that the edits belong to the loaded take.
    const auto edited = run.engine.copyResult();
    EXPECT_TRUE(run.engine.commitPartEdits(edited, audioPath));
    EXPECT_FALSE(run.engine.commitPartEdits(edited, audioPath + ".other"));

    // This result differs only in holding another buffer of the same size, and the path is right.
    // The refusal therefore rests on the identity of the mix.
    NeuralResult otherMix = edited;
    otherMix.mix = std::make_shared<juce::AudioBuffer<float>>(2, 16);
    EXPECT_FALSE(run.engine.commitPartEdits(otherMix, audioPath));
}

TEST(LocalRender, aChildPastItsTimeLimitIsKilledAndCountsAsFailed)
{
    // Only the hanging stage gets a limit far below what it takes, so it meets its limit; the
    // stages that finish keep their usual limits, however slow the machine runs them.
    constexpr double kShortLimitMs = 300.0;

    struct Case
    {
        const char* variable;
        // A pointer to member lets each row name the one limit to shorten, so a single loop body
        // serves all the stages.
        double LocalJobLimits::*limit; // the hanging stage's limit
        const char* status;            // the final status; empty: a loaded take
        size_t loads;
        bool adjustment;
    };
    // A render or adjustment that runs out of time ends the job without a load. A transcription
    // that does so is treated as absent, so the take still loads for the second time.
    for (const auto& c : { Case { "STAND_IN_RENDER", &LocalJobLimits::renderMs, "Render timed out. Try a shorter take.", 0, false },
                           Case { "STAND_IN_ADJUST", &LocalJobLimits::adjustMs, "Adjustment cancelled; original beat retained.", 0, true },
                           Case { "STAND_IN_TRANSCRIBE", &LocalJobLimits::transcribeMs, "Take loaded", 2, false } })
    {
        LocalJobLimits shortLimits;
        // c.limit is evaluated first and then applied to shortLimits; the other limits keep their
        // defaults.
        shortLimits.*c.limit = kShortLimitMs;
        const StandInMode mode(c.variable, "hang");
        EngineRun run(juce::String("limit-") + c.variable);
        run.engine.setLocalJobLimits(shortLimits);
        juce::File take;
        if (c.adjustment)
        {
            run.engine.takeReady = true;
            take = takefiles::createTakeFolder(run.renderer);
            ASSERT_TRUE(run.engine.startAdjustment(take.getChildFile("edit-job.json"), kPython, {}));
            ASSERT_TRUE(waitForEnd(run.engine));
        }
        else
        {
            take = run.generate();
        }

        EXPECT_EQ(run.engine.getStatus(), c.status) << c.variable;
        const auto loads = run.recorder.loadsSeen();
        ASSERT_EQ(loads.size(), c.loads) << c.variable;
        if (c.loads == 2)
        {
            EXPECT_FALSE(loads[1].hasTranscription) << c.variable;
        }
        // A child stopped before it wrote its process id is gone as well.
        const pid_t child = take.getChildFile("stand-in.pid").loadFileAsString().getIntValue();
        // A missing file reads as 0, and kill with process id 0 addresses the caller's own process
        // group. That call would succeed and fail the check for no reason.
        if (child > 0)
        {
            EXPECT_EQ(::kill(child, 0), -1) << c.variable;
        }
    }
}

namespace
{
/** True while the process runs: it exists and is not a zombie left for someone to reap. */
bool processRuns(pid_t pid)
{
    // Linux shows each process under /proc. The file cannot be read once the process is gone, and
    // the empty text then counts as not running.
    const auto stat = juce::File("/proc/" + juce::String(pid) + "/stat").loadFileAsString();
    if (stat.isEmpty())
        return false;
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain spaces or a ")". Cutting after the last ")" avoids both: "4711 (python3) S 1" gives
    // "S".
    const auto state = stat.fromLastOccurrenceOf(")", false, false).trimStart().substring(0, 1);
    return state != "Z" && state != "X";
}
} // namespace

TEST(LocalRender, whatARenderScriptStartedEndsWithItBeforeTheLockIsFree)
{
    constexpr double kShortLimitMs = 300.0;
    struct Case
    {
        const char* behaviour;
        bool cancel;
        double renderLimitMs;
        const char* status;
    };
    // Makes the render script start a process of its own and leave its id in grandchild.pid. The
    // setting holds for all the cases below.
    const StandInMode grandchild("STAND_IN_GRANDCHILD", "1");
    // The script ends in three ways: cancelled, stopped at its limit, and finished normally. Its
    // own child must be gone after each, even after a success.
    for (const auto& c : { Case { "hang", true, LocalJobLimits {}.renderMs, "Cancelled" },
                           Case { "hang", false, kShortLimitMs, "Render timed out. Try a shorter take." },
                           Case { "ok", false, LocalJobLimits {}.renderMs, "Take loaded" } })
    {
        const StandInMode mode("STAND_IN_RENDER", c.behaviour);
        // The suffix gives the two "hang" cases separate renderer folders.
        EngineRun run(juce::String("group-") + c.behaviour + (c.cancel ? "-cancel" : ""));
        LocalJobLimits limits;
        limits.renderMs = c.renderLimitMs;
        run.engine.setLocalJobLimits(limits);
        const auto take = makeFreshTake(run.renderer);
        const auto pidFile = take.getChildFile("grandchild.pid");

        ASSERT_TRUE(run.engine.startFreshGeneration(take.getChildFile("request.json"), kPython, {}, {}));
        if (c.cancel)
        {
            ASSERT_TRUE(waitUntil([&] { return take.getChildFile("stand-in.pid").loadFileAsString().getIntValue() > 0; }));
            run.engine.cancel();
        }
        ASSERT_TRUE(waitForEnd(run.engine)) << c.behaviour;
        EXPECT_EQ(run.engine.getStatus(), c.status) << c.behaviour;

        const pid_t sleeper = pidFile.loadFileAsString().getIntValue();
        // Without a real id the next check would pass for nothing, since processRuns finds no
        // process 0 and returns false.
        ASSERT_GT(sleeper, 0) << c.behaviour;
        // Asks for the state rather than using kill with signal 0, because a killed grandchild can
        // remain as a zombie until another process reaps it, and kill would still find it.
        EXPECT_FALSE(processRuns(sleeper)) << c.behaviour;
        // The engine's thread has ended, so it must have given up the render lock; entering it
        // here proves that the next render could start.
        UserProcessLock lock(NeuralBeatEngine::kRenderLockName);
        EXPECT_TRUE(lock.tryEnter()) << c.behaviour;
        // If the check above failed, the process is still alive; this keeps it from outliving the
        // test.
        if (processRuns(sleeper))
            ::kill(sleeper, SIGKILL);
    }
}
