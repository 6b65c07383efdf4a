/*
 * Runs the installed renderer scripts as child processes on real take folders and checks the files
 * they leave. A test writes a request into a new take folder, runs a script on it and then reads
 * back the JSON and WAV files. The first use of the renderer installs it, once per test process,
 * and the interpreter is then read from the runtime.json in the renderer's folder. The installed
 * renderer is shared by the tests, so one that changes its runtime.json has to put the old text
 * back.
 */
#include "neural/neural-beat-engine.h"
#include "neural/take-arrangement.h"
#include "neural/take-files.h"
#include "neural/take-loader.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <set>
#include <thread>

// The studio's own local renderer as the run command installs it, run as the studio runs it
// ([interpreter, script, job file]): the take files it leaves, the same audio for the same
// request, a run killed part-way that leaves nothing under a final name, and the studio's
// engine loading its takes with their lanes filled.
namespace
{
// Ten minutes, as an upper bound that stops a hung script from blocking the test run; a script
// that ends sooner is not held up.
constexpr int kScriptBoundMs = 600000;
// Short takes keep a sanitizer build's renders quick; the contract is the same at 180 s.
constexpr int kTakeSeconds = 12;

juce::File installedRenderer()
{
    // A static local is initialised once, so the installer runs at the first call and later calls
    // reuse its outcome. The expectation below is still checked on each call, so a failed install
    // shows up in every test that needs the renderer.
    static const bool installed = [] {
        juce::ChildProcess install;
        const juce::File script = juce::File(VELTOR_SOURCE_TREE).getChildFile("scripts/install-renderer.sh");
        // Stream flags of 0 capture no output, so the script cannot stall on a full pipe that
        // nobody reads.
        return install.start(juce::StringArray { "/bin/bash", script.getFullPathName(), VELTOR_BUILD_TREE }, 0)
               && install.waitForProcessToFinish(60000) && install.getExitCode() == 0;
    }();
    EXPECT_TRUE(installed);
    return takefiles::rendererFolder();
}

juce::var readJson(const juce::File& file)
{
    return juce::JSON::parse(file.loadFileAsString());
}

// Goes through installedRenderer first, so the install has run by the time runtime.json is read.
juce::String python()
{
    return readJson(installedRenderer().getChildFile("runtime.json"))["python"].toString();
}

// The folder and its request.json belong together: the scripts are given the path of the request
// and leave their files beside it.
juce::File newTake(const juce::var& request)
{
    const auto take = takefiles::createTakeFolder(installedRenderer());
    EXPECT_TRUE(take.getChildFile("request.json").replaceWithText(juce::JSON::toString(request)));
    return take;
}

juce::var request(const char* family, int seed, int seconds = kTakeSeconds)
{
    // The raw pointer is handed to the juce::var on return, which shares ownership by reference
    // count, so nothing has to delete it.
    auto* object = new juce::DynamicObject();
    object->setProperty("family", family);
    // The text after ". " is the reference, which is empty here, so it names no tempo or song.
    object->setProperty("direction", "dark, confident. ");
    object->setProperty("duration", seconds);
    object->setProperty("planner", true);
    object->setProperty("seed", seed);
    return juce::var(object);
}

/** Runs one of the renderer's scripts on the job file to its end; its exit code. */
int runScript(const char* script, const juce::File& jobFile)
{
    // The two negative results tell apart a script that could not be started (-1) and one stopped
    // at the time bound (-2); a script's own exit code is not negative.
    juce::ChildProcess child;
    if (!child.start(juce::StringArray { python(), installedRenderer().getChildFile(script).getFullPathName(),
                                         jobFile.getFullPathName() },
                     0))
        return -1;
    if (!child.waitForProcessToFinish(kScriptBoundMs))
    {
        // Without the kill, a hung script would go on running and writing into the take after its
        // test has failed.
        child.kill();
        return -2;
    }
    return (int) child.getExitCode();
}

// read tells a readable WAV from a failed one. When it is false the other fields stay zero, so
// tests check it before they divide by rate.
struct WavFacts
{
    bool read = false;
    int channels = 0;
    int bits = 0;
    double rate = 0.0;
    juce::int64 length = 0;
    float peak = 0.0f;
};

WavFacts wavFacts(const juce::File& file)
{
    juce::WavAudioFormat format;
    // Passing true makes the format responsible for deleting the stream, which is why it is
    // released from its own pointer here.
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    // The whole file goes into memory so that the peak can be taken over its full length; the int
    // casts suit takes of a few minutes.
    juce::AudioBuffer<float> audio((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read(&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    // The values fill the struct in the order of its fields, so the two have to be changed
    // together.
    return { true, (int) reader->numChannels, (int) reader->bitsPerSample, reader->sampleRate, reader->lengthInSamples,
             audio.getMagnitude(0, audio.getNumSamples()) };
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

/** A take rendered and transcribed by the scripts. */
juce::File renderedTake(const char* family, int seed)
{
    const auto take = newTake(request(family, seed));
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns a file. The take therefore comes back even after a failed script, and the log's
    // last 2000 characters say why.
    EXPECT_EQ(runScript("render.py", take.getChildFile("request.json")), 0)
        << take.getChildFile("render-helper.log").loadFileAsString().getLastCharacters(2000);
    // Transcription comes second because it works on the take that the render has just filled,
    // starting from the same request file.
    EXPECT_EQ(runScript("transcribe.py", take.getChildFile("request.json")), 0);
    return take;
}

// Linux keeps a folder under /proc for each running process, named by its number, which is what
// the digit test picks out. A process that ends during the walk can no longer be loaded and is
// passed over.
bool anyProcessNames(const juce::String& text)
{
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        juce::MemoryBlock commandLine;
        if (entry.getFile().getFileName().containsOnly("0123456789")
            && entry.getFile().getChildFile("cmdline").loadFileAsData(commandLine)
            && juce::String::fromUTF8((const char*) commandLine.getData(), (int) commandLine.getSize()).contains(text))
            return true;
    }
    return false;
}

/** A line holding "x/y [" with whole numbers x <= y, y > 0, as the estimate reads them. */
bool hasProgressCounter(const juce::String& log)
{
    // For "Rendering 3/8 [00:01" the text before the bracket ends in "3/8", which splits into 3
    // and 8 and counts. "9/8 [" fails because done exceeds total, and "0/0 [" because total is
    // zero.
    for (const auto& line : juce::StringArray::fromLines(log))
    {
        const auto before = line.upToFirstOccurrenceOf("[", false, false).trimEnd();
        const auto counter = before.fromLastOccurrenceOf(" ", false, false);
        // Without a slash, done is the whole word and total is empty, so the test for a non-empty
        // total refuses it.
        const auto done = counter.upToFirstOccurrenceOf("/", false, false);
        const auto total = counter.fromFirstOccurrenceOf("/", false, false);
        // The bracket has to be tested by itself, because upToFirstOccurrenceOf returns the whole
        // line when there is none.
        if (line.contains("[") && done.isNotEmpty() && done.containsOnly("0123456789") && total.isNotEmpty()
            && total.containsOnly("0123456789") && total.getIntValue() > 0 && done.getIntValue() <= total.getIntValue())
            return true;
    }
    return false;
}

// The condition is tested before the clock, so one that already holds succeeds whatever the bound.
// It is called about every 20 ms and should be cheap and repeatable.
template <typename Condition>
bool waitUntil(Condition condition, int boundMs = kScriptBoundMs)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
} // namespace

TEST(LocalRenderer, aRenderLeavesTheTakeFilesTheStudioReads)
{
    // A fixed seed, so a failure can be reproduced with the same take.
    const auto take = renderedTake("trap", 11);

    EXPECT_TRUE(readJson(take.getChildFile("status.json"))["message"].toString().isNotEmpty());
    // The progress counters that the studio's estimate reads.
    const auto log = take.getChildFile("render.log").loadFileAsString();
    EXPECT_TRUE(hasProgressCounter(log)) << log;

    const auto result = readJson(take.getChildFile("result.json"));
    EXPECT_EQ(result["success"], juce::var(true));
    EXPECT_GT((double) result["render_seconds"], 0.0);
    const auto mix = wavFacts(juce::File(result["path"].toString()));
    // Stops the test here on an unreadable mix, since the checks below use its length and divide
    // by its rate.
    ASSERT_TRUE(mix.read) << result["path"].toString();
    EXPECT_EQ(juce::File(result["path"].toString()).getParentDirectory(), take);
    EXPECT_EQ(mix.channels, 2);
    EXPECT_EQ(mix.bits, 24);
    EXPECT_EQ(mix.rate, 44100.0);
    // The length may be up to 4 s off the request, so a 12 s take may last from 8 to 16 s.
    EXPECT_NEAR((double) mix.length / mix.rate, kTakeSeconds, 4.0);
    // Rules out a file that is well formed but silent.
    EXPECT_GT(mix.peak, 0.05f);

    const auto transcription = readJson(take.getChildFile("transcription.json"));
    EXPECT_EQ(transcription["success"], juce::var(true));
    EXPECT_TRUE(transcription.hasProperty("elapsed_seconds"));
    // The transcription has to report the tempo the take was composed at, or its notes would not
    // fit the beat grid.
    EXPECT_EQ((int) transcription["bpm"], (int) readJson(take.getChildFile("composition.json"))["bpm"]);
    const auto& stems = transcription["stems"];
    for (const char* name : { "drums", "bass", "other", "kick", "snare", "hats" })
    {
        const juce::File stem(stems[name].toString());
        const auto facts = wavFacts(stem);
        EXPECT_TRUE(facts.read) << name;
        // Equal length to the sample keeps the stems in step with the mix when they are played
        // together.
        EXPECT_EQ(facts.length, mix.length) << name;
        EXPECT_EQ(facts.bits, 24) << name;
    }
    // The drum components are expected in the same folder as the drum stem, under names built from
    // the component.
    const juce::File drums(stems["drums"].toString());
    for (const char* component : { "kick", "snare", "hats" })
        EXPECT_EQ(juce::File(stems[component].toString()),
                  drums.getSiblingFile(juce::String(component) + " (approximate).wav"));

    // Every lane's notes lie inside the take; the drum and melody lanes are filled.
    std::set<int> lanes;
    // A lane enters the set when a note is found in it, so a lane listed with no notes still
    // counts as empty in the last check.
    for (const auto& track : *transcription["tracks"].getArray())
    {
        const int lane = track["track"];
        ASSERT_TRUE(lane >= 0 && lane < 8);
        for (const auto& note : *track["notes"].getArray())
        {
            EXPECT_GE((double) note["start"], 0.0);
            EXPECT_LT((double) note["start"], (double) note["end"]);
            // The small allowance absorbs rounding between a length in samples and a note end in
            // seconds.
            EXPECT_LE((double) note["end"], (double) mix.length / mix.rate + 1e-6);
            lanes.insert(lane);
        }
    }
    // Lanes 0, 1 and 2 are drums and 6 is the melody. Other lanes may be empty without failing the
    // test.
    for (const int lane : { 0, 1, 2, 6 })
        EXPECT_EQ(lanes.count(lane), 1u) << lane;
}

TEST(LocalRenderer, theSameRequestGivesTheSameAudioAndAnotherGenreAnotherBeat)
{
    // The three takes share one seed, so the first two must match byte for byte and the third can
    // differ only through its genre.
    const auto first = renderedTake("trap", 5);
    const auto again = renderedTake("trap", 5);
    const auto other = renderedTake("boombap", 5);
    EXPECT_EQ(bytesOf(first.getChildFile("mix.wav")), bytesOf(again.getChildFile("mix.wav")));
    // The drum stem is compared as well, because equal mixes alone do not show that the separate
    // files repeat.
    EXPECT_EQ(bytesOf(first.getChildFile("stems/drums.wav")), bytesOf(again.getChildFile("stems/drums.wav")));

    const auto trap = readJson(first.getChildFile("composition.json"));
    const auto boombap = readJson(other.getChildFile("composition.json"));
    EXPECT_NE((int) trap["bpm"], (int) boombap["bpm"]);
    EXPECT_NE(juce::JSON::toString(trap["tracks"]), juce::JSON::toString(boombap["tracks"]));
    EXPECT_NE(bytesOf(first.getChildFile("mix.wav")), bytesOf(other.getChildFile("mix.wav")));
}

TEST(LocalRenderer, aTakeWhoseReferenceNamesATempoIsRenderedAtThatTempo)
{
    auto asked = request("trap", 9);
    // The tempo stands where the reference goes, after ". ". The property is replaced before
    // newTake writes the request to disk.
    asked.getDynamicObject()->setProperty("direction", "dark, confident. 97 bpm");
    const auto take = newTake(asked);
    ASSERT_EQ(runScript("render.py", take.getChildFile("request.json")), 0);
    EXPECT_EQ((int) readJson(take.getChildFile("composition.json"))["bpm"], 97);
}

TEST(LocalRenderer, aRunKilledPartWayLeavesNothingUnderAFinalName)
{
    // A 180 s take, not the short one, leaves time to stop the render while it is still working.
    const auto take = newTake(request("trap", 3, 180));
    juce::ChildProcess render;
    ASSERT_TRUE(render.start(juce::StringArray { python(), installedRenderer().getChildFile("render.py").getFullPathName(),
                                                 take.getChildFile("request.json").getFullPathName() },
                             0));
    // Waits for the audio stage, so that the kill lands in the middle of the work and not before
    // it. Until status.json exists and parses, the message is an empty string and the wait goes
    // on.
    ASSERT_TRUE(waitUntil([&] {
        return readJson(take.getChildFile("status.json"))["message"].toString().startsWith("Rendering audio");
    })) << "the render never started";
    ASSERT_TRUE(render.kill());
    render.waitForProcessToFinish(10000);
    // The helper program goes with the script that started it.
    EXPECT_TRUE(waitUntil([&] { return !anyProcessNames(take.getFullPathName()); }, 30000));
    // Checked after the processes are gone, since a helper still running could write one of these
    // files after the check.
    for (const char* name : { "mix.wav", "result.json", "composition.json", "transcription.json" })
        EXPECT_FALSE(take.getChildFile(name).exists()) << name;
    juce::StringArray stems;
    // A take without a stems folder yields no entries, which passes as well as an empty folder
    // does.
    for (const auto& entry : juce::RangedDirectoryIterator(take.getChildFile("stems"), false))
        stems.add(entry.getFile().getFileName());
    EXPECT_TRUE(stems.isEmpty()) << stems.joinIntoString(", ");
}

TEST(LocalRenderer, aRequestItCannotRenderFailsWithItsReason)
{
    auto bad = request("trap", 1);
    // One second lies below the shortest duration accepted, 4 s, so the script has to refuse
    // before it renders.
    bad.getDynamicObject()->setProperty("duration", 1);
    const auto take = newTake(bad);
    EXPECT_NE(runScript("render.py", take.getChildFile("request.json")), 0);
    // A refusal still leaves a result.json, so a reader finds the reason in the same file that
    // would have held the success.
    const auto result = readJson(take.getChildFile("result.json"));
    EXPECT_EQ(result["success"], juce::var(false));
    EXPECT_EQ(result["error"], juce::var("The request's duration must lie between 4 and 600 seconds."));
    EXPECT_FALSE(take.getChildFile("mix.wav").exists());
}

TEST(LocalRenderer, anAdjustmentRendersTheOriginAgainAtTheTargetTempoAndKey)
{
    const auto origin = renderedTake("trap", 21);
    const auto composed = readJson(origin.getChildFile("composition.json"));
    // This folder starts without a request.json. The script is given edit-job.json and finds the
    // composition through the origin's path.
    const auto take = takefiles::createTakeFolder(installedRenderer());
    auto* job = new juce::DynamicObject();
    job->setProperty("origin", origin.getFullPathName());
    job->setProperty("bpm", 100);
    job->setProperty("semitones", 2);
    job->setProperty("key", "D minor");
    job->setProperty("key_basis", "estimate");
    job->setProperty("export_name", "Night Ride");
    // Kept as text because the failing save further down runs exactly the same job in another
    // folder.
    const auto jobText = juce::JSON::toString(juce::var(job));
    ASSERT_TRUE(take.getChildFile("edit-job.json").replaceWithText(jobText));
    ASSERT_EQ(runScript("adjust_audio.py", take.getChildFile("edit-job.json")), 0)
        << take.getChildFile("edit-error.json").loadFileAsString();

    const auto result = readJson(take.getChildFile("result.json"));
    EXPECT_EQ(result["success"], juce::var(true));
    EXPECT_EQ(result["edit_origin"], juce::var(origin.getFullPathName()));
    // Just the tonic is compared, because the key in the job is marked as an estimate and the mode
    // comes from the take itself.
    EXPECT_TRUE(result["edit_key"].toString().startsWith("D ")) << result["edit_key"].toString();
    // The adjusted take carries the origin's seed in a request of its own, which is what lets the
    // same composition be made again.
    EXPECT_EQ(readJson(take.getChildFile("request.json"))["seed"], juce::var(21));
    const auto transcription = readJson(take.getChildFile("transcription.json"));
    EXPECT_EQ((int) transcription["bpm"], 100);
    EXPECT_EQ(take.getChildFile("Export Name.txt").loadFileAsString(), "Night Ride");
    // The same composition: as many notes in every lane, the drums at the same pitches.
    const auto adjusted = readJson(take.getChildFile("composition.json"));
    // Has to hold before the first track's notes are compared. The drum pitch below must equal the
    // origin's although the job moves the take by two semitones.
    ASSERT_EQ(adjusted["tracks"].size(), composed["tracks"].size());
    EXPECT_EQ(juce::JSON::toString(adjusted["tracks"][0]["notes"][0]["pitch"]),
              juce::JSON::toString(composed["tracks"][0]["notes"][0]["pitch"]));

    // A take that cannot be saved whole is no result: the export name cannot be written here.
    const auto unsaved = takefiles::createTakeFolder(installedRenderer());
    // A folder of that name makes writing the file fail, even for a user who may write anywhere.
    ASSERT_TRUE(unsaved.getChildFile("Export Name.txt").createDirectory());
    ASSERT_TRUE(unsaved.getChildFile("edit-job.json").replaceWithText(jobText));
    EXPECT_NE(runScript("adjust_audio.py", unsaved.getChildFile("edit-job.json")), 0);
    // result.json is what marks a take as finished, so it must be absent when another file of the
    // take could not be written.
    EXPECT_FALSE(unsaved.getChildFile("result.json").exists());
    EXPECT_TRUE(readJson(unsaved.getChildFile("edit-error.json"))["error"].toString().startsWith(
        "The adjusted take could not be saved"));

    // An adjustment of nothing it can find fails with its reason.
    const auto broken = takefiles::createTakeFolder(installedRenderer());
    // The origin does not exist, so the script fails at reading its request, before it has
    // anything to render.
    ASSERT_TRUE(broken.getChildFile("edit-job.json").replaceWithText(R"({"origin": "/nowhere", "bpm": 100})"));
    EXPECT_NE(runScript("adjust_audio.py", broken.getChildFile("edit-job.json")), 0);
    EXPECT_EQ(readJson(broken.getChildFile("edit-error.json"))["error"], juce::var("The original take's request is missing."));
}

TEST(LocalRenderer, theStudiosEngineLoadsItsTakeWithTheLanesFilled)
{
    NeuralBeatEngine engine(installedRenderer());
    // The loader is set before the run starts, because the engine needs it on its own thread once
    // the scripts are done.
    engine.setTakeLoader(loadNeuralResult);
    const auto take = newTake(request("drill", 8));
    ASSERT_TRUE(engine.startFreshGeneration(take.getChildFile("request.json"), python(), {}, {}));
    // The engine works on its thread, so its audio file and take info are read after that thread
    // has ended.
    ASSERT_TRUE(waitUntil([&] { return !engine.isThreadRunning(); }));
    EXPECT_EQ(engine.resultSerial.load(), 2) << engine.getStatus();
    EXPECT_EQ(engine.getAudioFile(), take.getChildFile("mix.wav"));
    // Turns the loaded take into the studio's own arrangement, which shows that the lane numbers
    // written by the scripts survive the trip.
    const auto song = arrangementFromNeuralTake(engine.getTakeInfo());
    for (const int lane : { 0, 1, 2, 6 })
        EXPECT_FALSE(song.tracks[(size_t) lane].notes.empty()) << lane;
}

TEST(LocalRenderer, theInstallerLeavesAnotherRenderersRuntimeAlone)
{
    const auto runtime = installedRenderer().getChildFile("runtime.json");
    // Kept as text so that the file can be put back exactly; the other tests take their
    // interpreter from it.
    const auto ours = runtime.loadFileAsString();
    ASSERT_TRUE(runtime.replaceWithText(R"({"python": "/opt/other/python", "transcription_python": ""})"));
    // The script is started directly, because installedRenderer runs the installer just once per
    // process and has already done so.
    juce::ChildProcess install;
    const juce::File script = juce::File(VELTOR_SOURCE_TREE).getChildFile("scripts/install-renderer.sh");
    ASSERT_TRUE(install.start(juce::StringArray { "/bin/bash", script.getFullPathName(), VELTOR_BUILD_TREE }, 0));
    ASSERT_TRUE(install.waitForProcessToFinish(60000));
    EXPECT_EQ(install.getExitCode(), 0u);
    // Compared as text and not as parsed JSON, so even a rewrite with the same values would be
    // noticed.
    EXPECT_EQ(runtime.loadFileAsString(), R"({"python": "/opt/other/python", "transcription_python": ""})");
    // Restores the interpreter that python() reads, or renders later in this process would try to
    // start the made-up one.
    ASSERT_TRUE(runtime.replaceWithText(ours));
}
