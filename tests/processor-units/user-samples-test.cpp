/*
 * User sounds are loaded here along two routes: into slots of the sample bank, with a root note
 * estimated from the pitch, and into a neural take, where each note of a part triggers the sound.
 * The helpers write small WAV files with known content, so slots, tuning and single frames of the
 * result can be predicted. On the take route a file is decoded, rendered at the part's notes,
 * stored in the take folder and recorded in the instrument mix file. The engine must have a
 * published take before a sample can be assigned to it.
 */
#include "processor/user-samples.h"

#include "neural/instrument-mix.h"
#include "neural/take-files.h"
#include "sounds/sample-pitch.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <sys/stat.h>

namespace
{
constexpr double kTwoPi = 6.283185307179586;

void writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // An output stream on an existing file appends to it, so an older file has to go first or its
    // bytes would stay in front.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE(stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
        stream.get(), rate, static_cast<unsigned>(audio.getNumChannels()), 24, {}, 0));
    ASSERT_NE(writer, nullptr);
    // Once the writer exists it owns the stream, so the pointer is released to avoid a double
    // delete. This must come after the null check, because a failed call leaves the stream with
    // the caller.
    stream.release();
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()));
}

// A sine whose frequency glides exponentially from startHz to endHz over the whole sound.
juce::AudioBuffer<float> glide(double rate, double seconds, double startHz, double endHz, int channels = 1)
{
    const int frames = static_cast<int>(rate * seconds);
    juce::AudioBuffer<float> audio(channels, frames);
    double phase = 0.0;
    for (int frame = 0; frame < frames; ++frame)
    {
        // The exponent runs from 0 towards 1, so a glide from 110 to 440 Hz passes 220 Hz halfway.
        // Equal start and end frequencies give a steady tone.
        const double hz = startHz * std::pow(endHz / startHz, frame / static_cast<double>(frames));
        for (int channel = 0; channel < channels; ++channel)
            audio.setSample(channel, frame, static_cast<float>(0.5 * std::sin(phase)));
        // Adding up the phase keeps the wave continuous while the frequency changes; computing it
        // from the time alone would distort the glide.
        phase += kTwoPi * hz / rate;
    }
    return audio;
}

// With one value everywhere, the edges of a hit are sharp and overlapping hits can be added by
// hand.
juce::AudioBuffer<float> constant(int frames, float value, int channels = 2)
{
    juce::AudioBuffer<float> audio(channels, frames);
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::fill(audio.getWritePointer(channel), value, frames);
    return audio;
}

juce::File sampleFile(const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
{
    // The file name matters to the tests: the slot takes its name from it, and an 808 track can
    // take its root from it.
    const auto file = sandbox::freshFolder("samples-" + name).getChildFile(name);
    writeWav(file, audio, rate);
    return file;
}

juce::File toneFile()
{
    return sampleFile("tone.wav", glide(8000.0, 0.5, 110.0, 110.0), 8000.0);
}

int filledSlots(const SampleBank& bank)
{
    int count = 0;
    for (const auto& slot : bank.slots)
        count += slot.hasAudio() ? 1 : 0;
    return count;
}

// 127 is full velocity, so by default a hit keeps the level of its sample.
NoteEvent noteAt(int tick, int velocity = 127)
{
    NoteEvent note;
    note.start = tick;
    note.vel = velocity;
    return note;
}

// A neural take of one second at 44.1 kHz, 120 BPM and 960 ticks per quarter: 22.96875 frames per tick.
NeuralResult takeOfOneSecond()
{
    NeuralResult take;
    take.sampleRate = 44100.0;
    take.bpm = 120;
    take.ppq = 960;
    // The mix is silent but has to be present: its 44100 frames set the length, and a take without
    // one accepts no samples.
    take.mix = std::make_shared<const juce::AudioBuffer<float>>(constant(44100, 0.0f));
    return take;
}

InstrumentPart partOf(int track, int part, std::vector<NoteEvent> notes, const juce::String& id)
{
    InstrumentPart instrumentPart;
    instrumentPart.track = track;
    instrumentPart.part = part;
    // The id is the key under which the part's sample is saved in the instrument mix file.
    instrumentPart.id = id;
    instrumentPart.audio = std::make_shared<const juce::AudioBuffer<float>>(constant(44100, 0.0f));
    instrumentPart.notes = std::move(notes);
    return instrumentPart;
}

// An engine holding a take of three KICK parts with notes, one without, and a PERC part.
struct LoadedTake
{
    // The order of these members matters, since takeFolder and engine are both initialised from
    // renderer.
    juce::File renderer = sandbox::freshFolder("renderer");
    juce::File takeFolder = renderer.getChildFile("Takes").getChildFile("take");
    NeuralBeatEngine engine { renderer };

    LoadedTake()
    {
        takeFolder.createDirectory();
        auto take = takeOfOneSecond();
        take.parts = { partOf(0, 0, { noteAt(0) }, "kick-0"), partOf(0, 1, { noteAt(960) }, "kick-1"),
                       partOf(0, 2, { noteAt(1920, 64) }, "kick-2"), partOf(0, 3, {}, "kick-3"),
                       partOf(3, 0, { noteAt(0) }, "perc-0") };
        // The WAV path places the take in takeFolder, where the tests later look for the samples
        // and the mix file. The WAV itself is not written here.
        engine.publishTake(std::move(take), takeFolder.getChildFile("AI Beat.wav"), {}, "ready");
    }

    juce::Array<juce::File> sampleFiles() const
    {
        return takeFolder.getChildFile(usersamples::kTakeSamplesFolderName)
            .findChildFiles(juce::File::findFiles, false, "*.wav");
    }
};
} // namespace

TEST(UserSampleSlots, eachTrackAndPartFillsItsOwnSlot)
{
    struct Case
    {
        int track, part, slot;
    };
    // The first eight slots belong to whole tracks, and the part slots follow at 8 + track x 8 +
    // part. Track 3, part 0 gives 8 + 24 + 0 = 32. Part 9 is held to 7 and so shares slot 39 with
    // part 7.
    const auto file = toneFile();
    for (const auto& [track, part, slot] : { Case { 3, 0, 32 }, Case { 3, 9, 39 }, Case { 3, 7, 39 },
                                             Case { 2, -1, 2 }, Case { 0, 0, 8 } })
    {
        SCOPED_TRACE(juce::String(track) + "/" + juce::String(part));
        SampleBank bank;
        Eight08CalibrationStore calibration;
        ASSERT_TRUE(usersamples::loadSlot(bank, calibration, track, file, part));
        EXPECT_TRUE(bank.slots[static_cast<size_t>(slot)].hasAudio());
        // Counting the filled slots shows that the sound did not also land in another one.
        EXPECT_EQ(filledSlots(bank), 1);
        EXPECT_EQ(bank.slots[static_cast<size_t>(slot)].name, "tone");
        EXPECT_EQ(usersamples::bankSampleName(bank, track, part), "tone");
    }
}

TEST(UserSampleSlots, aTrackOutsideTheSongOrAFileThatIsNoSoundLeavesTheSlots)
{
    SampleBank bank;
    Eight08CalibrationStore calibration;
    // Slot 1 is filled first so that the failed loads have something to damage.
    ASSERT_TRUE(usersamples::loadSlot(bank, calibration, 1, toneFile(), -1));
    EXPECT_FALSE(usersamples::loadSlot(bank, calibration, 8, toneFile(), 0));
    EXPECT_FALSE(usersamples::loadSlot(bank, calibration, -1, toneFile(), -1));

    const auto text = sandbox::freshFolder("not-audio").getChildFile("words.wav");
    ASSERT_TRUE(text.replaceWithText("not a sound"));
    // This load aims at the filled slot, so the file has to be decoded before the slot is changed;
    // otherwise "tone" would be lost.
    EXPECT_FALSE(usersamples::loadSlot(bank, calibration, 1, text, -1));
    EXPECT_EQ(filledSlots(bank), 1);
    EXPECT_EQ(bank.slots[1].name, "tone");
}

TEST(UserSampleSlots, onlyRegularFilesWithinTheSizeCapAreOpened)
{
    const auto folder = sandbox::freshFolder("unsafe");
    const auto fifo = folder.getChildFile("pipe.wav");
    ASSERT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto huge = folder.getChildFile("huge.wav");
    ASSERT_TRUE(huge.replaceWithData("RIFF", 4));
    // Resizing makes the file one byte larger than the cap without writing that much data, so the
    // size alone must lead to the refusal.
    std::filesystem::resize_file(huge.getFullPathName().toStdString(),
                                 static_cast<std::uintmax_t>(usersamples::kLargestSampleFileBytes) + 1);

    // Opening a FIFO for reading would wait for a writer for ever; it must be refused at once.
    auto refused = std::async(std::launch::async, [&] {
        SampleBank bank;
        Eight08CalibrationStore calibration;
        return !usersamples::loadSlot(bank, calibration, 0, fifo, -1) && !usersamples::loadSlot(bank, calibration, 0, huge, -1)
               && !usersamples::decodeTakeSample(fifo).has_value() && !usersamples::decodeTakeSample(huge).has_value();
    });
    ASSERT_EQ(refused.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(refused.get());
}

TEST(UserSampleTuning, aSteadyPitchSetsTheRootAndA808TrackTrustsItsCalibration)
{
    SampleBank bank;
    Eight08CalibrationStore calibration;
    const auto tone = glide(8000.0, 0.5, 110.0, 110.0);
    ASSERT_TRUE(usersamples::loadSlot(bank, calibration, 0, sampleFile("tone.wav", tone, 8000.0), -1));
    EXPECT_TRUE(bank.slots[0].tuned);
    // 110 Hz lies two octaves below the 440 Hz of note 69, hence 69 - 24 = 45.
    EXPECT_EQ(bank.slots[0].rootNote, 45);

    // The audio is the same 110 Hz tone, so 29 cannot come from its pitch. The file name says F1,
    // which is note 29 when middle C is C4, and on this track that wins over the measured 45.
    ASSERT_TRUE(usersamples::loadSlot(bank, calibration, 4, sampleFile("808 F1.wav", tone, 8000.0), -1));
    EXPECT_TRUE(bank.slots[4].tuned);
    EXPECT_EQ(bank.slots[4].rootNote, 29);
}

TEST(UserSampleTuning, twoEstimatesThatDisagreeLeaveRoot36)
{
    // 200 Hz, then from 0.1 s on 400 Hz: the window at 0.04 s hears both and reads 200 Hz,
    // the window at 0.1 s hears only the octave above.
    auto sweep = glide(8000.0, 0.165, 200.0, 200.0);
    const auto octave = glide(8000.0, 0.065, 400.0, 400.0);
    // Frame 800 is 0.1 s at 8000 Hz. The sweep has 1320 frames and the octave 520, so the copy
    // fills the rest exactly.
    sweep.copyFrom(0, 800, octave, 0, 0, sweep.getNumSamples() - 800);
    const auto first = estimateSamplePitch(sweep, 8000.0, 1, 8000.0, 0.04);
    const auto second = estimateSamplePitch(sweep, 8000.0, 1, 8000.0, 0.1);
    ASSERT_TRUE(first.found && second.found);
    // The octave puts the two estimates about 12 semitones apart. Checking this first makes sure
    // that the load below meets a real disagreement.
    ASSERT_GT(std::abs(first.note - second.note), 0.45);

    SampleBank bank;
    Eight08CalibrationStore calibration;
    ASSERT_TRUE(usersamples::loadSlot(bank, calibration, 0, sampleFile("two-notes.wav", sweep, 8000.0), -1));
    // With no agreed pitch the slot still gets audio, but it is marked untuned and falls back to
    // root 36 without fine tuning.
    EXPECT_FALSE(bank.slots[0].tuned);
    EXPECT_EQ(bank.slots[0].rootNote, 36);
    EXPECT_EQ(bank.slots[0].fineTuneCents, 0.0f);
}

TEST(TakeSamples, aSampleOverThirtySecondsIsRefusedButTheBankTakesIt)
{
    // 8000 x 31 frames at 8000 Hz last 31 seconds. The limit applies to takes and not to the bank,
    // and exactly 30 seconds still passes.
    const auto longer = sampleFile("long.wav", constant(8000 * 31, 0.25f, 1), 8000.0);
    EXPECT_FALSE(usersamples::decodeTakeSample(longer).has_value());
    SampleBank bank;
    Eight08CalibrationStore calibration;
    EXPECT_TRUE(usersamples::loadSlot(bank, calibration, 0, longer, -1));

    const auto thirty = usersamples::decodeTakeSample(sampleFile("thirty.wav", constant(8000 * 30, 0.25f, 1), 8000.0));
    ASSERT_TRUE(thirty.has_value());
    EXPECT_EQ(thirty->audio.getNumChannels(), 2);
    EXPECT_NEAR(thirty->audio.getSample(1, 100), 0.25f, 1e-4f); // a mono file fills both channels
}

TEST(TakeSamples, onlyKickSnareAndHatsOfAPlayableTakeTakeSamples)
{
    const auto take = takeOfOneSecond();
    // The loop starts at -1 and ends at 8 so that it covers a number beyond each end as well as
    // the tracks that are refused.
    for (int track = -1; track <= 8; ++track)
        EXPECT_EQ(usersamples::takeAcceptsSample(take, track), track >= 0 && track <= 2) << track;

    // Each copy lacks one thing that placing a hit depends on: the mix gives the length, and
    // tempo, ticks per quarter and rate turn a tick into a frame.
    auto noMix = take;
    noMix.mix = nullptr;
    auto noTempo = take;
    noTempo.bpm = 0;
    auto noTicks = take;
    noTicks.ppq = 0;
    auto noRate = take;
    noRate.sampleRate = 0.0;
    for (const auto* broken : { &noMix, &noTempo, &noTicks, &noRate })
        EXPECT_FALSE(usersamples::takeAcceptsSample(*broken, 0));
}

TEST(TakeSamples, aHitIsScaledByVelocityAndOverlappingHitsAddUp)
{
    usersamples::TakeSample sample;
    sample.audio = constant(2000, 0.5f);
    sample.sampleRate = 44100.0;
    const auto take = takeOfOneSecond();
    // Tick 960 is half a second at 120 BPM; tick 961 starts 23 frames later, inside the first hit;
    // tick 2000 lies after the end.
    const auto hits = usersamples::renderSampleHits({ noteAt(960, 64), noteAt(961, 127), noteAt(2000) }, sample, take);
    ASSERT_EQ(hits.getNumSamples(), 44100);
    EXPECT_EQ(hits.getSample(0, 22049), 0.0f);
    EXPECT_NEAR(hits.getSample(0, 22050), 0.5f * 64.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(hits.getSample(1, 22080), 0.5f * 64.0f / 127.0f + 0.5f, 1e-6f);
    EXPECT_NEAR(hits.getSample(1, 22050 + 2010), 0.5f, 1e-6f);
    EXPECT_EQ(hits.getSample(0, 22073 + 2000), 0.0f);
}

TEST(TakeSamples, aFasterSampleIsResampledToTheTakesRate)
{
    // The exact length is 918.75 frames; rounding up keeps the last partial frame.
    EXPECT_EQ(usersamples::hitFrames(1000, 48000.0, 44100.0), 919); // ceil(1000 x 44100 / 48000)
    usersamples::TakeSample sample;
    sample.audio = constant(1000, 1.0f);
    sample.sampleRate = 48000.0;
    const auto hits = usersamples::renderSampleHits({ noteAt(0) }, sample, takeOfOneSecond());
    // Frame 918 reads the sample at about 999.18, beyond its last frame at 999, so it is only
    // required to be above zero. Frame 500 lies well inside and must have the full level.
    EXPECT_GT(hits.getSample(0, 918), 0.0f);
    EXPECT_EQ(hits.getSample(0, 919), 0.0f);
    EXPECT_NEAR(hits.getSample(0, 500), 1.0f, 1e-6f);
}

TEST(TakeSamples, aHitAtTheEndIsCutAndANoteAfterItIsSkipped)
{
    usersamples::TakeSample sample;
    sample.audio = constant(1000, 1.0f);
    sample.sampleRate = 44100.0;
    // Tick 1898 starts at frame 43595, 505 frames before the end.
    const auto hits = usersamples::renderSampleHits({ noteAt(1898), noteAt(1920) }, sample, takeOfOneSecond());
    EXPECT_EQ(hits.getNumSamples(), 44100);
    EXPECT_EQ(hits.getSample(0, 43594), 0.0f);
    EXPECT_NEAR(hits.getSample(0, 43595), 1.0f, 1e-6f);
    EXPECT_NEAR(hits.getSample(0, 44099), 1.0f, 1e-6f);
}

TEST(TakeSamples, aSampleForAWholeTrackReplacesEachPartWithNotes)
{
    LoadedTake loaded;
    // Part -1 stands for the whole track. The notes differ from part to part, so each of the three
    // parts with notes gets a rendered file of its own.
    const auto result = usersamples::assignTakeSample(loaded.engine, 0, toneFile(), -1);
    ASSERT_TRUE(result.applied);
    EXPECT_EQ(result.problem, "");
    EXPECT_EQ(loaded.sampleFiles().size(), 3);

    const auto take = loaded.engine.copyResult();
    for (int part = 0; part < 3; ++part)
    {
        const auto& replaced = take.parts[static_cast<size_t>(part)];
        EXPECT_TRUE(replaced.replacement.endsWith(".wav")) << part;
        EXPECT_EQ(replaced.instrument, "tone");
        // The original audio is kept beside the replacement and not overwritten.
        EXPECT_NE(replaced.originalAudio, nullptr);
        EXPECT_EQ(juce::File(replaced.replacement).getFileNameWithoutExtension().length(), 32);
    }
    // Part 3 has no notes to trigger the sample, so it is passed over without making the
    // assignment fail.
    EXPECT_EQ(take.parts[3].replacement, "");
    EXPECT_EQ(usersamples::takeSampleName(take, 0, -1), "tone");
    EXPECT_EQ(usersamples::takeSampleName(take, 0, 3), "");

    // The assignment is also written to disk under the part's id, and the saved path has to match
    // the one in memory.
    const auto saved = takefiles::readObject(loaded.takeFolder.getChildFile(instrumentmix::kFileName));
    EXPECT_EQ(saved["kick-1"]["replacement"].toString(), take.parts[1].replacement);
    EXPECT_EQ(saved["kick-1"]["instrument"].toString(), "tone");
}

TEST(TakeSamples, otherTracksLongSamplesAndPartsWithoutNotesAreRefused)
{
    LoadedTake loaded;
    // Track 3 does have a part with a note, so this refusal comes from the track itself.
    EXPECT_FALSE(usersamples::assignTakeSample(loaded.engine, 3, toneFile(), 0).applied);
    const auto longer = sampleFile("long.wav", constant(8000 * 31, 0.25f, 1), 8000.0);
    EXPECT_FALSE(usersamples::assignTakeSample(loaded.engine, 0, longer, 0).applied);
    EXPECT_FALSE(usersamples::assignTakeSample(loaded.engine, 0, toneFile(), 3).applied);
    // Track 1 may take samples, but this take has no parts on it, so there is nothing to replace.
    EXPECT_FALSE(usersamples::assignTakeSample(loaded.engine, 1, toneFile(), -1).applied);
    // A refused assignment must leave no rendered file in the take folder and no change in the
    // engine's take.
    EXPECT_EQ(loaded.sampleFiles().size(), 0);
    EXPECT_EQ(loaded.engine.copyResult().parts[0].replacement, "");
}

TEST(TakeSamples, aMixFileThatCannotBeRewrittenIsReportedNotPassedOverAsSuccess)
{
    LoadedTake loaded;
    // A folder at the path of the mix file makes writing that file fail, while the sample files
    // can still be stored.
    ASSERT_TRUE(loaded.takeFolder.getChildFile(instrumentmix::kFileName).createDirectory());
    const auto result = usersamples::assignTakeSample(loaded.engine, 0, toneFile(), 1);
    // The new sound is in the engine's take even though the record of it was not saved, so applied
    // stays true and the failure appears in problem. A caller has to look at both.
    EXPECT_TRUE(result.applied);
    EXPECT_EQ(result.problem, usersamples::kInstrumentMixNotSaved);
    EXPECT_TRUE(loaded.engine.copyResult().parts[1].replacement.isNotEmpty());
}
