/*
 * Checks how a rendered take is read from its folder and handed to the engine. Each test writes
 * real WAV files to a sandbox folder, describes them in render and transcription objects, and
 * calls loadNeuralResult on the test's own thread. A successful load replaces the take's audio,
 * parts and record and raises resultSerial; a failed one changes the status and leaves the
 * previous take in place. The second-pass flag marks a reload of the same take, which keeps the
 * playback state and levels that a first pass would reset.
 */
#include "neural/take-loader.h"

#include "json-object.h"
#include "common/atomic-wav-file.h"
#include "common/math-constants.h"
#include "neural/instrument-mix.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kTakeRate = 44100.0;
// It differs from the take's rate so that loading the bass stem has to resample: 144000 stem
// samples become 132300.
constexpr double kStemRate = 48000.0;
constexpr double kSeconds = 3.0;
constexpr int kTakeSamples = static_cast<int>(kTakeRate * kSeconds);
constexpr const char* kReady = "100% complete | Ready - press Play";
constexpr const char* kAudioOnly = "AUDIO | MIDI unavailable - see transcription.log | Press Play";


juce::File writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a file can't do.
    EXPECT_TRUE(file.getParentDirectory().createDirectory());
    EXPECT_TRUE(atomicfile::replaceWithWav(file, audio, audio.getNumChannels(), rate, 32));
    return file;
}

/** An A major chord, a little louder on the left. */
juce::AudioBuffer<float> chordMix()
{
    juce::AudioBuffer<float> mix(2, kTakeSamples);
    mix.clear();
    for (const double frequency : { 440.0, 554.365, 659.255 })
        for (int i = 0; i < kTakeSamples; ++i)
        {
            const auto value = 0.2f * static_cast<float>(std::sin(maths::kTwoPi * frequency * i / kTakeRate));
            mix.addSample(0, i, value);
            mix.addSample(1, i, 0.8f * value);
        }
    return mix;
}

/** A stem at 48 kHz, as long as the take, rising from 0 to 1 over it. */
juce::AudioBuffer<float> rampStem()
{
    const int length = static_cast<int>(kStemRate * kSeconds);
    juce::AudioBuffer<float> stem(2, length);
    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
            stem.setSample(channel, i, static_cast<float>(i) / length);
    return stem;
}

juce::var track(int lane, const juce::String& source)
{
    juce::Array<juce::var> notes { jsonObject({ { "start", 0.5 }, { "end", 1.0 }, { "pitch", 48 } }) };
    return jsonObject({ { "track", lane }, { "name", source + " part" }, { "source", source }, { "notes", notes } });
}

// Copies of a Take share the JSON objects inside it, because a juce::var holds an object by
// reference. Setting a property through one copy therefore shows in the other; a test that needs
// its own render object has to assign a new one.
struct Take
{
    juce::File folder;
    juce::var render;
    juce::var transcription;
};

/** A take folder with its mix, a bass stem at 48 kHz and an "other" stem, and a transcription
    naming the bass on track 5 and the other stem on the given lanes. */
Take makeTake(const juce::String& name, bool success = true, std::initializer_list<int> otherLanes = { 6 })
{
    Take take;
    take.folder = sandbox::freshFolder(name);
    const auto mix = writeWav(take.folder.getChildFile("mix.wav"), chordMix(), kTakeRate);
    const auto bass = writeWav(take.folder.getChildFile("stems/bass.wav"), rampStem(), kStemRate);
    juce::AudioBuffer<float> quiet(2, kTakeSamples);
    quiet.clear();
    const auto other = writeWav(take.folder.getChildFile("stems/other.wav"), quiet, kTakeRate);

    juce::Array<juce::var> tracks { track(5, "bass") };
    for (const int lane : otherLanes)
        tracks.add(track(lane, "other"));
    auto stems = jsonObject({ { "bass", bass.getFullPathName() }, { "other", other.getFullPathName() } });
    take.transcription = jsonObject({ { "success", success }, { "bpm", 120 }, { "tracks", tracks }, { "stems", stems } });
    take.render = jsonObject({ { "success", true }, { "path", mix.getFullPathName() } });
    return take;
}

// What the engine holds after a load, copied out so that a later load doesn't change it.
struct Loaded
{
    NeuralResult result;
    juce::var takeInfo;
    juce::String status;
    int serial = 0;
};

// The load has finished when loadNeuralResult returns, so the state can be read at once without
// waiting.
Loaded load(NeuralBeatEngine& engine, const Take& take, bool secondPass = false)
{
    loadNeuralResult(engine, take.folder, take.render, take.transcription, secondPass);
    return { engine.copyResult(), engine.getTakeInfo(), engine.getStatus(), engine.resultSerial.load() };
}

// The engine is built directly in the caller's variable, so this works without copying or moving
// it.
NeuralBeatEngine makeEngine()
{
    return NeuralBeatEngine(sandbox::freshFolder("renderer"));
}
} // namespace

TEST(TakeLoader, aFailedTranscriptionLoadsTheAudioAloneWithNoParts)
{
    auto engine = makeEngine();
    const auto loaded = load(engine, makeTake("loader-no-midi", false));
    // A missing transcription isn't a failed load: the status differs, but the serial rises and
    // the audio can be played.
    EXPECT_EQ(loaded.status, kAudioOnly);
    EXPECT_EQ(loaded.serial, 1);
    EXPECT_TRUE(loaded.result.parts.empty());
    EXPECT_EQ(loaded.result.mix, nullptr);
    EXPECT_TRUE(engine.takeReady.load());
    EXPECT_EQ(engine.takeAudio.getNumSamples(), kTakeSamples);
    EXPECT_NEAR(engine.takeSeconds.load(), kSeconds, 1e-9);
}

TEST(TakeLoader, aTranscribedTakeLoadsItsPartsResampledToTheTake)
{
    auto engine = makeEngine();
    const auto loaded = load(engine, makeTake("loader-parts"));
    EXPECT_EQ(loaded.status, kReady);
    ASSERT_EQ(loaded.result.parts.size(), 2u);
    const auto& bass = loaded.result.parts[0];
    EXPECT_EQ(bass.track, 5);
    EXPECT_EQ(bass.id, "bass");
    EXPECT_EQ(bass.name, "bass part");
    EXPECT_EQ(bass.notes.size(), 1u);
    ASSERT_EQ(bass.audio->getNumSamples(), kTakeSamples);
    // Sample 66150 is halfway through the take. It falls on stem sample 72000 of 144000, so both
    // sides give 0.5.
    for (const int i : { 0, 1000, 66150, kTakeSamples - 2 })
        EXPECT_NEAR(bass.audio->getSample(0, i), static_cast<double>(i) / kTakeSamples, 1e-5) << i;
    EXPECT_EQ(loaded.result.bpm, 120);
    EXPECT_EQ(loaded.result.sampleRate, kTakeRate);

    // The "other" part takes whatever the bass leaves, so the parts add up to the take.
    const auto& rest = loaded.result.parts[1];
    // The other.wav file is silent, so this sum only holds if the part is computed as the mix
    // minus the bass and not read from the file.
    for (const int i : { 10, 5000, 100000 })
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR(bass.audio->getSample(channel, i) + rest.audio->getSample(channel, i),
                        loaded.result.mix->getSample(channel, i), 1e-6);
}

TEST(TakeLoader, aTakeWithoutAPartForTheRestHasNoParts)
{
    auto engine = makeEngine();
    // With the bass alone the parts couldn't add up to the take, so none are kept and the take
    // plays as one piece. The transcription did succeed, hence the normal ready status.
    const auto loaded = load(engine, makeTake("loader-single", true, {}));
    EXPECT_EQ(loaded.status, kReady);
    EXPECT_TRUE(loaded.result.parts.empty());
    EXPECT_EQ(loaded.result.mix, nullptr);
}

TEST(TakeLoader, aMonoTakePlaysTheSameOnBothChannels)
{
    auto engine = makeEngine();
    const auto take = makeTake("loader-mono", false);
    auto mono = chordMix();
    // The last argument keeps the existing samples, so the left channel of the chord remains as
    // the mono take.
    mono.setSize(1, kTakeSamples, true);
    writeWav(juce::File(take.render["path"].toString()), mono, kTakeRate);
    load(engine, take);
    // The audio buffer is read directly here, not through a copy, so the lock has to be held for
    // as long as it is used.
    const juce::ScopedLock hold(engine.resultLock);
    ASSERT_EQ(engine.takeAudio.getNumChannels(), 2);
    for (const int i : { 0, 777, 100000 })
        EXPECT_EQ(engine.takeAudio.getSample(0, i), engine.takeAudio.getSample(1, i)) << i;
    // Two silent channels would also be equal, so the right one must hold sound as well.
    EXPECT_GT(engine.takeAudio.getMagnitude(1, 0, kTakeSamples), 0.1f);
}

TEST(TakeLoader, theTakeRecordCarriesTheKeyWithTheEditedKeyFirst)
{
    auto engine = makeEngine();
    auto take = makeTake("loader-key");
    const auto estimated = load(engine, take).takeInfo;
    EXPECT_EQ(estimated["estimatedKey"].toString(), "A major");
    EXPECT_GT(static_cast<double>(estimated["keyConfidence"]), 0.0);
    EXPECT_NEAR(static_cast<double>(estimated["seconds"]), kSeconds, 1e-9);

    // An edited key replaces the estimated name only. The confidence still comes from the analysis
    // of the audio and so stays the same.
    take.render.getDynamicObject()->setProperty("edit_key", "F# minor");
    const auto edited = load(engine, take).takeInfo;
    EXPECT_EQ(edited["estimatedKey"].toString(), "F# minor");
    EXPECT_EQ(static_cast<double>(edited["keyConfidence"]), static_cast<double>(estimated["keyConfidence"]));
}

TEST(TakeLoader, theSerialRisesOncePerLoadAndNeverOnAFailure)
{
    auto engine = makeEngine();
    const auto take = makeTake("loader-serial");
    EXPECT_EQ(load(engine, take).serial, 1);
    const auto audioFile = engine.getAudioFile();

    const auto elsewhere = writeWav(sandbox::freshFolder("loader-elsewhere").getChildFile("mix.wav"), chordMix(), kTakeRate);
    const auto garbage = take.folder.getChildFile("garbage.wav");
    ASSERT_TRUE(garbage.replaceWithText("not audio at all"));
    struct Case
    {
        juce::var path;
        const char* status;
    };
    // In order: no path, an empty path, a readable WAV outside the take folder, a file inside it
    // that isn't audio, and a relative path. The last is refused even though the folder does hold
    // a mix.wav.
    for (const auto& c : { Case { {}, "Renderer returned no audio." }, Case { "", "Renderer returned no audio." },
                           Case { elsewhere.getFullPathName(), "Could not read rendered audio." },
                           Case { garbage.getFullPathName(), "Could not read rendered audio." },
                           Case { "mix.wav", "Could not read rendered audio." } })
    {
        auto broken = take;
        // A new object is assigned because the copy still shares its render object with the
        // original take, which is loaded again at the end.
        broken.render = jsonObject({ { "success", true } });
        if (! c.path.isVoid())
            broken.render.getDynamicObject()->setProperty("path", c.path);
        const auto loaded = load(engine, broken);
        EXPECT_EQ(loaded.status, c.status) << c.path.toString();
        EXPECT_EQ(loaded.serial, 1);
        // The two parts and the audio file still belong to the first load, so a failure doesn't
        // leave a half-replaced take.
        EXPECT_EQ(loaded.result.parts.size(), 2u);
        EXPECT_EQ(engine.getAudioFile(), audioFile);
    }
    // Failures use up no numbers: after five of them the next good load is number 2.
    EXPECT_EQ(load(engine, take).serial, 2);
}

TEST(TakeLoader, aStopRequestDuringTheKeyAnalysisKeepsThePreviousTake)
{
    auto engine = makeEngine();
    const auto take = makeTake("loader-cancel");
    load(engine, take);
    // The flag is set before the load starts, so the test doesn't depend on timing between
    // threads. The first load ran without it and supplies the take that must remain.
    engine.signalThreadShouldExit();
    const auto loaded = load(engine, take);
    EXPECT_EQ(loaded.status, "Cancelled");
    EXPECT_EQ(loaded.serial, 1);
}

TEST(TakeLoader, aTakeTooShortForAProducerTagIsNotLoaded)
{
    auto engine = makeEngine();
    auto take = makeTake("loader-short");
    // 1.5 seconds are 66150 samples. The file itself is readable, so the load gets beyond the
    // audio checks and stops at the tag.
    juce::AudioBuffer<float> short_(2, static_cast<int>(1.5 * kTakeRate));
    short_.clear();
    writeWav(juce::File(take.render["path"].toString()), short_, kTakeRate);
    const auto loaded = load(engine, take);
    EXPECT_EQ(loaded.status, "Could not prepare producer tag; beat not loaded.");
    // The tag is prepared before anything is handed over, so the new engine still has no take.
    EXPECT_EQ(loaded.serial, 0);
    EXPECT_FALSE(engine.takeReady.load());
}

TEST(TakeLoader, aFirstPassMakesANewProducerTagAndASecondPassKeepsIt)
{
    auto engine = makeEngine();
    const auto take = makeTake("loader-tag");
    load(engine, take);
    {
        const juce::ScopedLock hold(engine.resultLock);
        ASSERT_TRUE(engine.producerTag.isValid());
        // Both values are set by hand as markers: if they are still there after a load, the tag
        // and the position were kept and not made anew.
        engine.producerTag.start = 12345;
        engine.playPosition = 500.0;
    }
    // This flag is atomic and needs no lock, unlike the tag and the position.
    engine.neuralPlaying = true;
    load(engine, take, true);
    {
        const juce::ScopedLock hold(engine.resultLock);
        EXPECT_EQ(engine.producerTag.start, 12345);
        EXPECT_EQ(engine.playPosition, 500.0);
    }
    EXPECT_TRUE(engine.neuralPlaying.load());

    // A first pass treats the take as new even though the folder is the same: playback stops, the
    // position returns to zero and another tag is made.
    load(engine, take, false);
    const juce::ScopedLock hold(engine.resultLock);
    EXPECT_NE(engine.producerTag.start, 12345);
    EXPECT_EQ(engine.playPosition, 0.0);
    EXPECT_FALSE(engine.neuralPlaying.load());
}

TEST(TakeLoader, theInstrumentMixFileSetsLevelsAndASecondPassKeepsTheCurrentOnes)
{
    auto engine = makeEngine();
    const auto take = makeTake("loader-mix");
    // The file mixes levels beyond both limits, a part found by its own name, one found by its
    // track's name, and a group level that is text instead of a number.
    ASSERT_TRUE(instrumentmix::saveInstrumentMix(
        take.folder, juce::JSON::parse(R"({"bass": {"db": 30, "mute": true}, "MELODY": {"db": -100},
                                            "groups": {"5": {"db": "loud", "mute": false}}})")));
    const auto first = load(engine, take).result;
    ASSERT_EQ(first.parts.size(), 2u);
    // Levels are held to -24 to 12 dB, so 30 becomes 12 and -100 becomes -24.
    EXPECT_EQ(first.parts[0].db, 12.0f);
    EXPECT_TRUE(first.parts[0].mute);
    // The smoothed gain starts at its target, which is 0 for a muted part whatever its level.
    EXPECT_EQ(first.parts[0].smoothedGain, 0.0f);
    // The text "loud" is no level, so the group stays at 0 dB.
    EXPECT_EQ(first.parts[0].groupDb, 0.0f);
    EXPECT_EQ(first.parts[1].db, -24.0f); // found by its track's stem name
    // -24 dB is a factor of 10^(-24 / 20) = 10^-1.2, about 0.063.
    EXPECT_NEAR(first.parts[1].smoothedGain, std::pow(10.0f, -1.2f), 1e-6f);

    // With the file gone, the levels found after the second pass can only come from the parts
    // already in the engine.
    ASSERT_TRUE(take.folder.getChildFile(instrumentmix::kFileName).deleteFile());
    const auto second = load(engine, take, true).result;
    EXPECT_EQ(second.parts[0].db, 12.0f);
    EXPECT_TRUE(second.parts[0].mute);
}

TEST(TakeLoader, partsOfOneStemKeepTheirOwnLevelsAndTheLastTakesTheRest)
{
    auto engine = makeEngine();
    const auto take = makeTake("loader-shared-stem", true, { 6, 7 });
    const auto first = load(engine, take).result;
    ASSERT_EQ(first.parts.size(), 3u);
    // The take minus the bass and the silent first "other" part lands in the second one.
    EXPECT_NEAR(first.parts[1].audio->getSample(0, 1000), 0.0f, 1e-7f);
    EXPECT_GT(first.parts[2].audio->getMagnitude(0, 0, kTakeSamples), 0.1f);

    auto mix = instrumentmix::writeInstrumentMix(first.parts);
    mix.getDynamicObject()->getProperty("other").getDynamicObject()->setProperty("db", -6.0);
    mix.getDynamicObject()->getProperty("other@7.0").getDynamicObject()->setProperty("db", 3.0);
    ASSERT_TRUE(instrumentmix::saveInstrumentMix(take.folder, mix));
    const auto reloaded = load(engine, take).result;
    EXPECT_EQ(reloaded.parts[1].db, -6.0f);
    EXPECT_EQ(reloaded.parts[2].db, 3.0f);
}

TEST(TakeLoader, aReplacementIsAppliedOnlyFromInsideTheTakeFolder)
{
    auto engine = makeEngine();
    const auto take = makeTake("loader-replacement");
    juce::AudioBuffer<float> sound(2, kTakeSamples);
    sound.clear();
    // A single sample of 0.75 marks the replacement. The bass ramp is only about 10 / 132300 at
    // that place, so the two can't be confused.
    sound.setSample(0, 10, 0.75f);
    const auto inside = writeWav(take.folder.getChildFile("Instruments/bass.wav"), sound, kTakeRate);
    // The same sound is written to both places, so only the location can explain a different
    // outcome.
    const auto outside = writeWav(sandbox::freshFolder("loader-foreign").getChildFile("bass.wav"), sound, kTakeRate);

    for (const auto& [path, applied] : { std::pair { inside.getFullPathName(), true },
                                         std::pair { outside.getFullPathName(), false } })
    {
        // The juce::var built from this pointer below counts references and deletes the object
        // after its last use, so it isn't deleted here.
        auto* entry = new juce::DynamicObject();
        entry->setProperty("replacement", path);
        entry->setProperty("instrument", "Piano");
        ASSERT_TRUE(instrumentmix::saveInstrumentMix(take.folder, jsonObject({ { "bass", juce::var(entry) } })));
        // The part is copied because the loaded result is a temporary that ends with this
        // statement; a reference into its parts would dangle.
        const auto bass = load(engine, take).result.parts[0];
        EXPECT_EQ(bass.replacement.isNotEmpty(), applied) << path;
        // An exact comparison works because 0.75 has an exact float value and the replacement has
        // the take's own rate, so it needs no resampling.
        EXPECT_EQ(bass.audio->getSample(0, 10) == 0.75f, applied) << path;
    }
}
