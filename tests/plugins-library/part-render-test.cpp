/*
 * Takes PartRender from a request to an installed sound, mostly with shell scripts standing in for
 * the instrument service. A start call writes a job folder and launches the service, the service
 * leaves its results in that folder, and poll turns them into a notice and a new sound for the
 * song or the neural take. StudioDouble owns the song and is reached through its hooks, while
 * Renderer holds the engine and the render under test. A test builds the studio first, then the
 * Renderer, calls start and collects the ending with finish.
 */
#include "plugins/part-render.h"
#include "plugins/render-job-files.h"

#include "common/paths.h"
#include "instruments/instrument-slots.h"
#include "instruments/test-fonts.h"
#include "neural/instrument-mix.h"
#include "song/notes-signature.h"
#include "stand-in-service.h"
#include "support/sandbox.h"
#include "test-audio.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// The number by which start and InstrumentPart address the melody track; the song itself is
// indexed with TrackId::Melody.
constexpr int kMelody = 6;
// Five minutes, the limit finish gives the service before its expectation fails.
constexpr int kServiceTimeoutMs = 300000;
constexpr int kNaturalPiano = 0;

NoteEvent note(int start, int pitch, int velocity)
{
    NoteEvent event;
    event.start = start;
    event.dur = 960;
    event.pitch = pitch;
    event.vel = velocity;
    return event;
}

/** The processor's side of a render, as the window wires it. */
struct StudioDouble
{
    Arrangement song;
    bool takeActive = false;
    int installs = 0;
    juce::String installedSignature;

    // Gives the melody track a single part, so part 0 is the one that the tests render.
    StudioDouble(int bars, int bpm)
    {
        song.bars = bars;
        song.bpm = bpm;
        PatternPart keys;
        keys.name = "Keys";
        keys.notes = { note(0, 60, 100), note(1920, 64, 90) };
        song.parts(TrackId::Melody).push_back(keys);
    }

    // The lambdas capture this, so the double must stay at its address and outlive whatever holds
    // the hooks. That is why tests declare the studio before the Renderer.
    PartRender::Studio hooks()
    {
        PartRender::Studio studio;
        // Hands out a copy, so an edit made to song during a render does not reach the copy
        // already taken.
        studio.copySong = [this] { return song; };
        studio.neuralTakeActive = [this] { return takeActive; };
        studio.setMelodyPartInstrument = [this](int part, std::shared_ptr<const RenderedInstrument> instrument,
                                                const juce::String& signature) {
            // Installs only if the notes still match the signature given with the sound. Moving a
            // pitch from 64 to 65 during the render changes the signature, so the hook returns
            // false and leaves the part's old instrument in place.
            if (signature.isEmpty() || notesSignature(song, part) != signature)
                return false;
            song.parts(TrackId::Melody)[static_cast<size_t>(part)].instrument = std::move(instrument);
            // Kept so that a test can compare it with a signature taken before the render started.
            installedSignature = signature;
            ++installs;
            return true;
        };
        return studio;
    }

    // Borrowed from part 0: null until a sound is set, and good only while the part keeps that
    // instrument.
    const RenderedInstrument* instrument() const { return song.parts(TrackId::Melody)[0].instrument.get(); }
};

/** A stand-in that puts the WAV in place as the job's audio and reports it done. */
juce::String deliversAudio(const juce::File& wav)
{
    // The script's second argument is the path of the job file, so its folder is where the results
    // go. The done marker is written last, after the audio and the plugin state it vouches for.
    // The state is printed without a newline, so it reads back as exactly "state".
    return "folder=$(dirname \"$2\")\ncp " + wav.getFullPathName().quoted('\'')
           + " \"$folder/audio.wav\"\nprintf 'state' > \"$folder/plugin-state.txt\"\nprintf ok > \"$folder/done\"";
}

// Waits for the service to end, then polls once; that poll gives the notice for the ending. It
// must follow a start that launched a service, since it expects a running render.
RenderNotice finish(PartRender& render)
{
    EXPECT_TRUE(render.isRunning());
    EXPECT_TRUE(render.waitForService(kServiceTimeoutMs));
    return render.poll();
}

// The studio passed in must outlive this object, because the hooks point back into it.
struct Renderer
{
    Renderer(StudioDouble& studio, const juce::File& service)
        : engine(sandbox::freshFolder("renderer")), render(engine, studio.hooks(), service)
    {
    }
    // Declared before render because members are built in this order and render is constructed
    // from the engine; it is also destroyed after it.
    NeuralBeatEngine engine;
    PartRender render;
};
} // namespace

// The one test here that runs the real service executable, so it covers the whole way from font to
// audio in the song.
TEST(PartRender, aBuiltInSoundRendersThroughTheServiceAndReplacesTheMelodyPart)
{
    // The user's own copy of the slot's font comes first, so the render does not depend on
    // whether this build has made the program's copies.
    const auto font = paths::studioDocumentsFolder().getChildFile("Instruments").getChildFile(
        instrument_slots::kSlots[kNaturalPiano].fileName);
    ASSERT_TRUE(font.getParentDirectory().createDirectory());
    ASSERT_TRUE(test_fonts::writeSineFont(font));
    StudioDouble studio(1, 120);
    // Taken before the render starts; installing the sound must report this same signature.
    const auto signature = notesSignature(studio.song, 0);
    Renderer renderer(studio, paths::instrumentServiceExecutable());
    const auto started = renderer.render.start(kMelody, 0, kNaturalPiano, std::nullopt);
    EXPECT_EQ(started.status, "Preparing Natural piano...");
    EXPECT_EQ(started.alert, "");

    const auto finished = finish(renderer.render);
    EXPECT_EQ(finished.alert, "");
    EXPECT_TRUE(finished.partsChanged);
    ASSERT_EQ(studio.installs, 1);
    EXPECT_EQ(studio.installedSignature, signature);
    const auto* instrument = studio.instrument();
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->name, "Natural piano");
    EXPECT_EQ(instrument->bpm, 120.0);
    // A built-in sound has no plugin behind it, so no description is stored.
    EXPECT_EQ(instrument->pluginXml, "");
    EXPECT_EQ(instrument->audio.getNumChannels(), 2);
    EXPECT_EQ(instrument->audio.getNumSamples(), renderjob::composedSampleCount(1, 120));
    // The audio lies in a job folder directly inside the renders folder, hence two steps up.
    EXPECT_EQ(juce::File(instrument->path).getParentDirectory().getParentDirectory(), paths::instrumentRendersFolder());
    // A file of the right length could still be silent; the peak shows that the notes sounded.
    EXPECT_GT(instrument->audio.getMagnitude(0, instrument->audio.getNumSamples()), 0.01f);
    font.deleteFile();
}

// The job files are read straight after start, so start must have written them before it returns.
TEST(PartRender, theJobFilesFollowTheSongsLengthAndTempo)
{
    const auto service = standin::writeService("service", "exit 0");
    struct Case
    {
        int bars;
        int bpm;
        juce::int64 samples;
        std::array<int, 3> tempo;
    };
    // Eight bars are 32 beats. At 140 BPM they last 32 * 60 / 140 s, which is 604800 samples at
    // 44100 Hz. The tempo is in microseconds per beat: 60000000 / 140 = 428571 = 0x068A1B, and at
    // 150 BPM 400000 = 0x061A80.
    for (const auto& c : { Case { 8, 140, 604800, { 0x06, 0x8A, 0x1B } }, Case { 8, 150, 564480, { 0x06, 0x1A, 0x80 } } })
    {
        StudioDouble studio(c.bars, c.bpm);
        Renderer renderer(studio, service);
        renderer.render.start(kMelody, 0, kNaturalPiano, std::nullopt);
        const auto job = juce::JSON::parse(renderer.render.jobFolder().getChildFile("job.json").loadFileAsString());
        EXPECT_EQ(static_cast<juce::int64>(job["samples"]), c.samples);
        EXPECT_EQ(static_cast<int>(job["bpm"]), c.bpm);
        EXPECT_EQ(static_cast<double>(job["rate"]), 44100.0);
        EXPECT_EQ(static_cast<int>(job["font"]), kNaturalPiano);

        juce::MemoryBlock midi;
        ASSERT_TRUE(renderer.render.jobFolder().getChildFile("notes.mid").loadFileAsData(midi));
        const std::string bytes(static_cast<const char*>(midi.getData()), midi.getSize());
        // A MIDI tempo event is FF 51, the length 03 and then three bytes, highest first.
        const std::string tempo { '\xFF', '\x51', '\x03', static_cast<char>(c.tempo[0]), static_cast<char>(c.tempo[1]),
                                  static_cast<char>(c.tempo[2]) };
        EXPECT_NE(bytes.find(tempo), std::string::npos) << c.bpm;

        const auto ended = finish(renderer.render);
        EXPECT_EQ(ended.alert, "");
        EXPECT_FALSE(ended.partsChanged);
        EXPECT_EQ(studio.installs, 0);
    }
}

// However the service ends without a result, the render must stop running and install nothing;
// only the alert differs.
TEST(PartRender, aServiceThatFailsOrCrashesKeepsTheSoundWithAnAlert)
{
    struct Case
    {
        const char* name;
        const char* body;
        const char* alert;
    };
    constexpr const char* couldNotFinish = "The plugin could not finish. Original sound retained.";
    // Text in error.json becomes the alert itself. Without it, a failed exit or a crash gets the
    // general message, and a plain exit with 0 gets none.
    const Case cases[] {
        { "error.json", "printf '{\"error\":\"X\"}' > \"$(dirname \"$2\")/error.json\"\nexit 1", "X" },
        { "a non-zero exit", "exit 3", couldNotFinish },
        { "a crash", standin::kCrash, couldNotFinish },
        { "a cancel in the window", "exit 0", "" },
    };
    for (const auto& c : cases)
    {
        StudioDouble studio(1, 120);
        Renderer renderer(studio, standin::writeService("service", c.body));
        renderer.render.start(kMelody, 0, kNaturalPiano, std::nullopt);
        const auto ended = finish(renderer.render);
        EXPECT_EQ(ended.alert, c.alert) << c.name;
        EXPECT_FALSE(renderer.render.isRunning()) << c.name;
        EXPECT_EQ(studio.installs, 0) << c.name;
    }

    StudioDouble studio(1, 120);
    // The path lies in a fresh folder where no executable is put, so start itself returns the
    // alert and there is no service to wait for.
    Renderer renderer(studio, sandbox::freshFolder("no-service").getChildFile("VELTOR Instrument Service"));
    EXPECT_EQ(renderer.render.start(kMelody, 0, kNaturalPiano, std::nullopt).alert, "Could not start the instrument helper.");
    EXPECT_FALSE(renderer.render.isRunning());
}

// The unedited round is the control: it shows that the same audio is installed when the notes stay
// as they were.
TEST(PartRender, notesEditedDuringARenderDropTheResultAndSaySo)
{
    // 88200 frames at 44100 Hz are two seconds, the length of one bar at 120 BPM.
    const auto wav = testaudio::writeWav(sandbox::freshFolder("wav").getChildFile("keys.wav"), 88200, 44100.0);
    const auto service = standin::writeService("service", deliversAudio(wav));
    for (const bool edit : { false, true })
    {
        StudioDouble studio(1, 120);
        // A new Renderer for each round, so the second round starts with no job from the first.
        Renderer renderer(studio, service);
        renderer.render.start(kMelody, 0, kNaturalPiano, std::nullopt);
        if (edit)
            studio.song.parts(TrackId::Melody)[0].notes[1].pitch = 65;
        // The edit falls between start and this call, so the signature belonging to the render no
        // longer fits the song.
        const auto ended = finish(renderer.render);
        // Holds in both rounds: a dropped result also reports changed parts, so the status text
        // and the install count tell them apart.
        EXPECT_TRUE(ended.partsChanged);
        EXPECT_EQ(ended.alert, "");
        if (edit)
            EXPECT_EQ(ended.status, PartRender::kNotesChangedStatus);
        else
            EXPECT_TRUE(ended.status.startsWith("Natural piano loaded for ")) << "the new sound is named: " << ended.status;
        EXPECT_EQ(studio.installs, edit ? 0 : 1) << edit;
        EXPECT_EQ(studio.instrument() != nullptr, !edit);
        if (!edit)
        {
            EXPECT_EQ(studio.instrument()->name, "Natural piano");
            EXPECT_EQ(studio.instrument()->pluginState, "state");
        }
    }
}

TEST(PartRender, aSecondRequestWhileOneRunsIsIgnored)
{
    const auto service = standin::writeService("service", standin::kHang);
    StudioDouble studio(1, 120);
    Renderer renderer(studio, service);
    EXPECT_EQ(renderer.render.start(kMelody, 0, kNaturalPiano, std::nullopt).status, "Preparing Natural piano...");
    const auto firstJob = renderer.render.jobFolder();
    // Another slot than the first, so a request that got through would show up in the status or
    // the job folder.
    const auto second = renderer.render.start(kMelody, 0, 4, std::nullopt);
    EXPECT_EQ(second.status, "");
    EXPECT_EQ(renderer.render.jobFolder(), firstJob);
    EXPECT_EQ(renderer.render.poll().status, "");
    EXPECT_TRUE(renderer.render.isRunning());
    // The stand-in notes its run first thing; cancelling before that would hide whether it ran.
    ASSERT_TRUE(standin::waitForRuns(service, 1));
    // Ends the hanging service; the render must count as stopped as soon as this returns.
    renderer.render.cancel();
    EXPECT_FALSE(renderer.render.isRunning());
    EXPECT_EQ(standin::runs(service).size(), 1);
}

// The saved state goes into the new job only if the part's last sound came from the plugin now
// chosen.
TEST(PartRender, rerenderingWithTheSamePluginStartsFromItsLastState)
{
    juce::PluginDescription keys;
    keys.name = "Keys";
    keys.pluginFormatName = "VST3";
    keys.fileOrIdentifier = "/plugins/Keys.vst3";
    keys.uniqueId = 7;
    keys.isInstrument = true;
    // Differs from keys in its file alone. The name and unique id stay equal, so the file must be
    // enough to tell two plugins apart.
    auto other = keys;
    other.fileOrIdentifier = "/plugins/Other.vst3";

    const auto service = standin::writeService("service", "exit 0");
    for (const auto& chosen : { keys, other })
    {
        StudioDouble studio(1, 120);
        // Plays the part of an earlier render with keys, whose description and state the new job
        // may draw on.
        auto previous = std::make_shared<RenderedInstrument>();
        previous->pluginXml = renderjob::descriptionXmlText(keys);
        previous->pluginState = "3.abc";
        studio.song.parts(TrackId::Melody)[0].instrument = previous;
        Renderer renderer(studio, service);
        EXPECT_EQ(renderer.render.start(kMelody, 0, -1, chosen).status, "Preparing " + chosen.name + "...");
        const auto job = juce::JSON::parse(renderer.render.jobFolder().getChildFile("job.json").loadFileAsString());
        // True in the round for keys and false for the other plugin, whose job must lack the
        // property altogether.
        EXPECT_EQ(job.hasProperty("pluginState"), chosen.fileOrIdentifier == keys.fileOrIdentifier);
        // Slot -1 means no built-in font; the job names the plugin in pluginXml instead.
        EXPECT_EQ(static_cast<int>(job["font"]), -1);
        EXPECT_TRUE(job["pluginXml"].toString().contains(chosen.fileOrIdentifier));
        finish(renderer.render);
    }
}

// With a take active, the rate, length and tempo come from the take, and the result goes to the
// engine and the take's folder, not to the song.
TEST(PartRender, aNeuralTakesPartGetsTheRenderedAudioAndItsInstrumentMix)
{
    constexpr int frames = 48000;
    const auto wav = testaudio::writeWav(sandbox::freshFolder("wav").getChildFile("keys.wav"), frames, 48000.0);
    StudioDouble studio(1, 120);
    studio.takeActive = true;
    Renderer renderer(studio, standin::writeService("service", deliversAudio(wav)));

    const auto takeFolder = paths::neuralTakesFolder().getChildFile("take");
    ASSERT_TRUE(takeFolder.createDirectory());
    NeuralResult take;
    take.sampleRate = 48000.0;
    // Unlike the song's 120 BPM, so the job shows which of the two it followed.
    take.bpm = 96;
    take.mix = std::make_shared<const juce::AudioBuffer<float>>(2, frames);
    InstrumentPart keys;
    keys.track = kMelody;
    keys.part = 0;
    // The key under which the instrument mix of the take stores this part's sound.
    keys.id = "other";
    keys.name = "Keys";
    keys.audio = take.mix;
    keys.notes = { note(0, 60, 100) };
    take.parts.push_back(keys);
    // The take must be published before start, which reads the active take from the engine.
    renderer.engine.publishTake(take, takeFolder.getChildFile("AI Beat.wav"), {}, "ready");

    renderer.render.start(kMelody, 0, kNaturalPiano, std::nullopt);
    EXPECT_TRUE(renderer.render.jobFolder().isAChildOf(takeFolder.getChildFile("Instruments")));
    const auto job = juce::JSON::parse(renderer.render.jobFolder().getChildFile("job.json").loadFileAsString());
    EXPECT_EQ(static_cast<double>(job["rate"]), 48000.0);
    // The take's own 48000 frames, not the 88200 samples that one bar of the song would give.
    EXPECT_EQ(static_cast<int>(job["samples"]), frames);
    EXPECT_EQ(static_cast<int>(job["bpm"]), 96);

    const auto ended = finish(renderer.render);
    EXPECT_TRUE(ended.partsChanged);
    const auto result = renderer.engine.copyResult();
    ASSERT_EQ(result.parts.size(), 1u);
    EXPECT_EQ(result.parts[0].instrument, "Natural piano");
    // The part refers to the audio inside the job folder, so that folder has to stay with the
    // take.
    EXPECT_EQ(result.parts[0].replacement, renderer.render.jobFolder().getChildFile("audio.wav").getFullPathName());
    const auto mix = instrumentmix::readInstrumentMix(takeFolder);
    EXPECT_EQ(mix["other"]["instrument"].toString(), "Natural piano");
    // The song's hook is left alone, although the song has a melody part 0 as well.
    EXPECT_EQ(studio.installs, 0);
}
