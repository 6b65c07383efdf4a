/*
 * Runs the processor block by block and checks its sound, its MIDI and the position it reports.
 * StartedProcessor prepares a processor and hands it 512-sample blocks; a test sets song,
 * transport or parameters before a block and reads the results after it. Position advance, solo
 * folding and MIDI writing are also tested directly, without a processor. For neural takes the
 * tests fill the engine's result under its lock and then raise the flags that make the take ready
 * and playing.
 */
#include "processor/veltor-tromz-processor.h"

#include "processor/composed-position.h"
#include "processor/master-chain-parameters.h"
#include "processor/song-midi-output.h"
#include "support/allocation-counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace
{
// At this rate a block of 512 samples lasts about 11.6 ms.
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

// Reports whatever the test puts into info. The processor is given a pointer to it, so it has to
// be taken back before this object ends.
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** A processor started as the standalone wrapper starts it, with the song it holds. */
struct StartedProcessor
{
    StartedProcessor()
    {
        processor.prepareToPlay(kRate, kBlock);
    }

    ~StartedProcessor()
    {
        processor.releaseResources();
    }

    /** One block into a fresh stereo buffer. */
    juce::AudioBuffer<float> block(int length = kBlock)
    {
        // The buffer starts silent, so what is heard afterwards was written by the processor. The
        // MIDI buffer is a member and is emptied first, so after the call it holds this block's
        // events only.
        juce::AudioBuffer<float> buffer(2, length);
        buffer.clear();
        midi.clear();
        processor.processBlock(buffer, midi);
        return buffer;
    }

    void setSong(Arrangement song)
    {
        processor.setSong(std::move(song));
    }

    // The copy is made under the processor's lock and edited outside it. A change has no effect
    // until it is given back through setSong.
    Arrangement songCopy()
    {
        const juce::ScopedLock hold(processor.stateLock);
        return processor.song;
    }

    VeltorTromzProcessor processor;
    juce::MidiBuffer midi;
};

/** The processor's song cut down to an 8-bar pattern (not a full song). */
Arrangement patternOf(Arrangement song, int bpm)
{
    // Eight bars of four beats give a loop of 32 beats. With fullSong off the position wraps at
    // the end instead of stopping.
    song.bars = 8;
    song.fullSong = false;
    song.bpm = bpm;
    return song;
}

float peak(const juce::AudioBuffer<float>& buffer)
{
    // Both channels are read, so the buffer must be stereo.
    return std::max(buffer.getMagnitude(0, 0, buffer.getNumSamples()), buffer.getMagnitude(1, 0, buffer.getNumSamples()));
}

struct MidiMessageAt
{
    std::vector<juce::uint8> bytes;
    int offset;
};

std::vector<MidiMessageAt> messagesOf(const juce::MidiBuffer& midi)
{
    std::vector<MidiMessageAt> messages;
    // The bytes are copied because the metadata points into the MIDI buffer's own storage.
    for (const auto metadata : midi)
        messages.push_back({ { metadata.data, metadata.data + metadata.numBytes }, metadata.samplePosition });
    return messages;
}

// Start and duration are in ticks: with the 960 ticks per quarter used below, a duration of 240 is
// a quarter of a beat.
NoteEvent noteAt(int start, int dur, int pitch, int vel)
{
    NoteEvent note;
    note.start = start;
    note.dur = dur;
    note.pitch = pitch;
    note.vel = vel;
    return note;
}

Arrangement oneNoteSong(TrackId track, NoteEvent note)
{
    Arrangement song;
    song.bars = 8;
    song.ppq = 960;
    song.tracks[static_cast<size_t>(track)].id = track;
    // The loop gives each track the id of its index, so index and id agree for the silent tracks
    // as well.
    for (int index = 0; index < 8; ++index)
        song.tracks[static_cast<size_t>(index)].id = static_cast<TrackId>(index);
    song.tracks[static_cast<size_t>(track)].notes.push_back(note);
    return song;
}
} // namespace

TEST(ProcessorAudio, stoppedTransportIsSilentAndKeepsThePlayhead)
{
    StartedProcessor started;
    // The playhead is set apart from the position to show that a stopped block leaves it alone.
    started.processor.playheadBeats = 3.0;
    const auto buffer = started.block();
    EXPECT_EQ(peak(buffer), 0.0f);
    EXPECT_DOUBLE_EQ(started.processor.playheadBeats.load(), 3.0);
    EXPECT_TRUE(started.midi.isEmpty());

    // A seek posted while stopped is taken by the next block, the playhead moves only when one renders.
    started.processor.pendingSeekBeats = 5.0;
    started.block();
    EXPECT_DOUBLE_EQ(started.processor.positionBeats.load(), 5.0);
    EXPECT_DOUBLE_EQ(started.processor.playheadBeats.load(), 3.0);
}

TEST(ProcessorAudio, aPatternAdvancesByItsTempoAndWrapsAtItsLength)
{
    StartedProcessor started;
    started.setSong(patternOf(started.songCopy(), 140));
    started.processor.playing = true;
    // Beats per block are tempo times seconds: 140 / 60 * 512 / 44100 = 0.02709.
    const double perBlock = 140.0 * kBlock / 60.0 / kRate;
    EXPECT_NEAR(perBlock, 0.0270899, 1e-7);

    auto sound = started.block();
    EXPECT_NEAR(started.processor.positionBeats.load(), perBlock, 1e-12);
    EXPECT_DOUBLE_EQ(started.processor.playheadBeats.load(), started.processor.positionBeats.load());
    EXPECT_GT(peak(sound), 0.0f);

    // The seek lands half a block before beat 32. The same block then plays across the end and
    // stops half a block into the pattern.
    started.processor.pendingSeekBeats = 32.0 - perBlock / 2;
    started.block();
    EXPECT_NEAR(started.processor.positionBeats.load(), perBlock / 2, 1e-9);
    EXPECT_TRUE(started.processor.playing.load());
}

TEST(PositionAdvance, aFullSongStopsAtItsEndUnlessAVocalRecords)
{
    // The block adds 0.0232 beats, so 127.99 becomes 128.0132 and passes the end at 128. The last
    // argument decides what follows: false stops at 0, true carries on at 0.0132.
    const auto stopped = advanceComposedPosition(127.99, 120.0, 512, kRate, 128.0, true, false);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.positionBeats, 0.0);

    const auto wrapped = advanceComposedPosition(127.99, 120.0, 512, kRate, 128.0, true, true);
    EXPECT_FALSE(wrapped.stopped);
    EXPECT_NEAR(wrapped.positionBeats, 127.99 + 120.0 * 512 / 60.0 / kRate - 128.0, 1e-9);

    // A song whose length or the device rate is zero never divides by it.
    for (const auto& [loop, rate] : { std::pair { 0.0, kRate }, { 32.0, 0.0 }, { -4.0, kRate } })
    {
        const auto held = advanceComposedPosition(2.0, 120.0, 512, rate, loop, false, false);
        EXPECT_EQ(held.positionBeats, 2.0);
        EXPECT_FALSE(held.stopped);
    }
}

TEST(ProcessorAudio, aFullSongReachingItsEndStopsAndReturnsToTheStart)
{
    StartedProcessor started;
    auto song = started.songCopy();
    ASSERT_TRUE(song.fullSong);
    started.processor.playing = true;
    // Even at 60 BPM a block covers 0.0116 beats, so starting 0.001 before the end is sure to
    // cross it.
    started.processor.pendingSeekBeats = song.bars * 4.0 - 0.001;
    started.block();
    EXPECT_FALSE(started.processor.playing.load());
    EXPECT_EQ(started.processor.positionBeats.load(), 0.0);
    EXPECT_EQ(started.processor.playheadBeats.load(), 0.0);
}

TEST(ProcessorAudio, aSongWithoutBarsOrTicksNeverReachesTheArithmetic)
{
    StartedProcessor started;
    // Zero bars give a loop of no length and zero ticks per quarter a division by zero. Either
    // would show up as a value that is infinite or not a number.
    for (const auto& [bars, ppq] : { std::pair { 0, 960 }, { 8, 0 }, { 0, 0 } })
    {
        auto song = started.songCopy();
        song.bars = bars;
        song.ppq = ppq;
        started.setSong(song);
        // Playback is switched on again per case, because the case before may have stopped it.
        started.processor.playing = true;
        // Several blocks are run because a broken position would be carried into the next one.
        for (int block = 0; block < 4; ++block)
        {
            const auto buffer = started.block();
            EXPECT_TRUE(std::isfinite(started.processor.positionBeats.load())) << bars << " bars, " << ppq << " ppq";
            EXPECT_TRUE(std::isfinite(started.processor.playheadBeats.load()));
            EXPECT_TRUE(std::isfinite(peak(buffer)));
        }
    }
}

TEST(ProcessorAudio, aPlayingHostDrivesThePositionWithoutAdvancingTheSong)
{
    StartedProcessor started;
    started.setSong(patternOf(started.songCopy(), 140));
    TestPlayHead head;
    head.info.setIsPlaying(true);
    head.info.setBpm(90.0);
    head.info.setPpqPosition(6.0);
    started.processor.setPlayHead(&head);
    *started.processor.parameters.getRawParameterValue("followHost") = 0.0f;

    const auto sound = started.block();
    // The song's own position stays at 0 while the playhead shows the host's 6 beats. This holds
    // with followHost switched off, as set above.
    EXPECT_EQ(started.processor.positionBeats.load(), 0.0);
    EXPECT_EQ(started.processor.playheadBeats.load(), 6.0);
    EXPECT_GT(peak(sound), 0.0f);
    // The play head was declared after the processor and is destroyed before it, so the pointer is
    // withdrawn here.
    started.processor.setPlayHead(nullptr);
}

TEST(ProcessorAudio, hatsLevelIsHeldToItsRangeAndAStemAtMinus100IsSilent)
{
    StartedProcessor started;
    auto& processor = started.processor;
    // The raw value is written past the parameter's own range check, so the limit tested is the
    // one the block applies: 2.0 is held to 1.5 and -0.5 to 0.
    for (const auto& [raw, used] : { std::pair { 2.0f, 1.5f }, { -0.5f, 0.0f }, { 0.9f, 0.9f } })
    {
        *processor.parameters.getRawParameterValue("hatMix") = raw;
        processor.playing = true;
        started.block();
        EXPECT_FLOAT_EQ(processor.liveEngine.hatMix, used) << raw;
    }
    // -6 dB gives 10^(-6/20) = 0.501187. By the same formula -100 dB would be 0.00001, but it
    // counts as off and must give exactly 0.
    processor.mix.stemGainDb[0] = -100.0f;
    processor.mix.stemGainDb[1] = -6.0f;
    started.block();
    EXPECT_EQ(processor.liveEngine.trackGain[0], 0.0f);
    EXPECT_NEAR(processor.liveEngine.trackGain[1], 0.501187f, 1e-5f);
}

TEST(ProcessorAudio, toneMovesTheMidBandOnlyWhileItSitsAtItsStart)
{
    StartedProcessor started;
    auto& processor = started.processor;
    processor.playing = true;
    *processor.parameters.getRawParameterValue("fxTone") = 0.6f;
    // The mid band still sits at its start of -0.24, so a tone of 0.6 may move it to 1.2.
    started.block();
    EXPECT_NEAR(processor.masterEq.bands[1].gain, 1.2f, 1e-5f);
    *processor.parameters.getRawParameterValue("fxTone") = 0.3f;
    // Now the band is at 1.2 and no longer at its start, so the lower tone leaves it alone.
    started.block();
    EXPECT_NEAR(processor.masterEq.bands[1].gain, 1.2f, 1e-5f);

    // Even a band at its start is not moved while the tone is near the middle; 0.48 and 0.52 still
    // count as the middle.
    ParametricEqState eq;
    eq.bands[1].gain = -0.24f;
    for (const float centre : { 0.48f, 0.5f, 0.52f })
        EXPECT_FALSE(applyToneToMasterEq(eq, centre)) << centre;
}

TEST(ProcessorAudio, masterEqualiserStartsFromTheDefaultMacroBandsAndIsBuiltOnce)
{
    StartedProcessor started;
    auto& processor = started.processor;
    const float expected[] { 0.8f, -0.24f, 1.12f };
    for (int band = 0; band < 3; ++band)
        EXPECT_NEAR(processor.masterEq.bands[band].gain, expected[band], 1e-5f) << band;
    EXPECT_EQ(processor.masterEq.bands[0].type, eqtype::lowShelf);
    EXPECT_EQ(processor.masterEq.bands[2].freq, 3200.0f);
    EXPECT_FALSE(processor.masterEqParametric);
    processor.updateMasterEq();
    EXPECT_TRUE(processor.masterEqParametric);
    *processor.parameters.getRawParameterValue("fxEqLowGain") = 5.0f;
    // The low gain was changed after the equaliser had been built. A second update keeps 0.8, so
    // the parameter values are taken over once and later edits to the bands are not overwritten.
    processor.updateMasterEq();
    EXPECT_NEAR(processor.masterEq.bands[0].gain, 0.8f, 1e-6f);
}

TEST(ProcessorAudio, aVocalSoloSilencesEveryTrackInAudioAndMidi)
{
    StartedProcessor started;
    started.setSong(patternOf(started.songCopy(), 140));
    started.processor.playing = true;
    // No vocal take exists, so soloing a vocal leaves nothing to be heard: the eight song tracks
    // are all silenced.
    started.processor.mix.solo.vocals[2] = true;
    bool anyMidi = false;
    float loudest = 0.0f;
    // 40 blocks of 0.02709 beats make about 1.08 beats, enough to pass the start of the song and
    // its second beat.
    for (int block = 0; block < 40; ++block)
    {
        loudest = std::max(loudest, peak(started.block()));
        anyMidi = anyMidi || !started.midi.isEmpty();
    }
    EXPECT_EQ(loudest, 0.0f);
    EXPECT_FALSE(anyMidi);
}

TEST(SoloMutes, soloFlagsFoldIntoTheMutes)
{
    bool trackMute[8] {};
    bool partMute[8][8] {};
    // With no solo set the mutes come back as they went in.
    applySoloToMutes({}, trackMute, partMute);
    EXPECT_FALSE(trackMute[3]);

    // Soloing part 2 of track 1 mutes the other seven tracks and, track by track, all parts but
    // that one. Track 5 was muted before and stays so.
    SoloState solo;
    solo.parts[1][2] = true;
    trackMute[5] = true;
    applySoloToMutes(solo, trackMute, partMute);
    for (int track = 0; track < 8; ++track)
    {
        EXPECT_EQ(trackMute[track], track != 1) << track;
        for (int part = 0; part < 8; ++part)
            EXPECT_EQ(partMute[track][part], !(track == 1 && part == 2)) << track << "," << part;
    }
}

TEST(SongMidiOutput, drumsGoOutOnChannelTenAsGeneralMidiNotes)
{
    // A row holds the track, the pitch in the song and the note sent. On track 1, for instance, 39
    // passes unchanged while 40 becomes 38.
    const std::tuple<int, int, int> cases[] {
        { 0, 40, 36 }, { 1, 39, 39 }, { 1, 40, 38 }, { 2, 46, 46 }, { 2, 60, 42 }, { 3, 70, 70 }, { 3, 50, 56 },
        { 7, 81, 81 }, { 6, 61, 61 },
    };
    for (const auto& [track, pitch, sent] : cases)
        EXPECT_EQ(outgoingMidiNote(track, pitch), sent) << track << ":" << pitch;

    const auto song = oneNoteSong(TrackId::Kick, noteAt(0, 240, 40, 100));
    const bool trackMute[8] {};
    const bool partMute[8][8] {};
    juce::MidiBuffer midi;
    writeSongMidi(song, trackMute, partMute, { 0.0, 120.0, kRate, kBlock }, midi);
    const auto messages = messagesOf(midi);
    ASSERT_FALSE(messages.empty());
    // 0x99 is a note-on for channel ten, as MIDI counts channels from 0 in the low four bits.
    // Pitch 40 on the kick track goes out as 36, and the velocity of 100 is kept.
    EXPECT_EQ(messages[0].bytes, (std::vector<juce::uint8> { 0x99, 36, 100 }));
    EXPECT_EQ(messages[0].offset, 0);
}

TEST(SongMidiOutput, aMelodyNoteStartsAtTheBlockStartAndEndsInTheBlockOfItsEnd)
{
    // A quarter note at 120 BPM lasts 22,050 samples: its note-off falls in block 43 of 512.
    const auto song = oneNoteSong(TrackId::Melody, noteAt(0, 960, 72, 127));
    const bool trackMute[8] {};
    const bool partMute[8][8] {};
    const double beatsPerBlock = 120.0 / 60.0 / kRate * kBlock;
    int offBlock = -1;
    for (int block = 0; block < 50; ++block)
    {
        juce::MidiBuffer midi;
        // Each block gets its own start position in beats, in the order position, tempo, rate,
        // length.
        writeSongMidi(song, trackMute, partMute, { block * beatsPerBlock, 120.0, kRate, kBlock }, midi);
        for (const auto& message : messagesOf(midi))
        {
            // The note-on belongs to the first block alone; a message in a later block has to be
            // the note-off.
            if (block == 0)
            {
                EXPECT_EQ(message.bytes, (std::vector<juce::uint8> { 0x90, 72, 127 }));
                EXPECT_EQ(message.offset, 0);
            }
            else
            {
                EXPECT_EQ(message.bytes, (std::vector<juce::uint8> { 0x80, 72, 0 }));
                // Block 43 starts at sample 22,016, so the note-off is due at offset 34.
                EXPECT_NEAR(message.offset, 22050 - 43 * kBlock, 1); // the beat arithmetic may land a sample early
                offBlock = block;
            }
        }
    }
    // The value is still -1 if no note-off was sent at all.
    EXPECT_EQ(offBlock, 43);

    bool mutedParts[8][8] {};
    // The melody is track 6 and noteAt leaves the note's part at its default, so muting part 0
    // there is enough to silence it.
    mutedParts[6][0] = true;
    juce::MidiBuffer silent;
    writeSongMidi(song, trackMute, mutedParts, { 0.0, 120.0, kRate, kBlock }, silent);
    EXPECT_TRUE(silent.isEmpty());
}

TEST(ProcessorAudio, layoutsWithMoreThanTwoOutputsAreRefused)
{
    StartedProcessor started;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    // The input side counts too: a 5.1 input is refused even with a stereo output, while a
    // disabled input is accepted.
    const Case cases[] { { Set::stereo(), Set::create5point1(), false },
                         { Set::disabled(), Set::mono(), true },
                         { Set::mono(), Set::stereo(), true },
                         { Set::create5point1(), Set::stereo(), false } };
    for (const auto& row : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(row.input);
        layout.outputBuses.add(row.output);
        EXPECT_EQ(started.processor.isBusesLayoutSupported(layout), row.accepted)
            << row.input.getDescription() << " -> " << row.output.getDescription();
    }
}

TEST(ProcessorAudio, theDeveloperSwitchBypassesEveryMasterStage)
{
    // 31 is binary 11111, one bit for each bypassed stage. The variable is set before the
    // processor is built because it is read during start-up, and it is removed at the end so that
    // later tests do not inherit it.
    for (const auto& [value, mask] : { std::pair { "yes", 31 }, { "no", 0 } })
    {
        ::setenv("VELTOR_DEV_BYPASS_MASTER_FX", value, 1);
        StartedProcessor started;
        EXPECT_EQ(started.processor.masterFx.getBypassMask(), mask) << value;
    }
    ::unsetenv("VELTOR_DEV_BYPASS_MASTER_FX");
}

TEST(ProcessorAudio, aPausedNeuralTakeIsSilentAndAPlayingOneEndsAtItsLastSample)
{
    StartedProcessor started;
    auto& engine = started.processor.neuralEngine;
    {
        // The take is filled under resultLock, and takeReady is raised only after its audio, rate
        // and position are in place.
        const juce::ScopedLock hold(engine.resultLock);
        engine.takeAudio.setSize(2, 1000);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(engine.takeAudio.getWritePointer(channel), 0.5f, 1000);
        engine.takeSampleRate = kRate;
        engine.playPosition = 0.0;
    }
    engine.takeReady = true;
    engine.neuralPlaying = false;
    EXPECT_EQ(peak(started.block()), 0.0f);

    engine.neuralPlaying = true;
    const auto first = started.block();
    // The take is heard at its own level times the gain parameter.
    EXPECT_NEAR(first.getSample(0, 10), 0.5f * started.processor.parameters.getRawParameterValue("gain")->load(), 1e-6f);
    EXPECT_TRUE(engine.neuralPlaying.load());
    // The take has 1000 samples. The first block uses 512, the second has 488 left, and from there
    // on it is silent.
    const auto second = started.block();
    EXPECT_FALSE(engine.neuralPlaying.load());
    EXPECT_EQ(second.getSample(0, kBlock - 1), 0.0f);
    // The reported time must stop at the take's length, 1000 / 44100 or about 0.0227 seconds,
    // though two blocks cover 1024 samples.
    EXPECT_LE(engine.playSeconds.load(), 1000.0 / kRate);
    engine.takeReady = false;
}

TEST(ProcessorAudio, aSteadySongAllocatesNothingPerBlock)
{
    // The processor is not built yet, but a running program has allocated long before this. A
    // count of zero therefore means the counting operators are not in use.
    if (allocation_counter::count() == 0)
        GTEST_SKIP() << "allocation hooks need the sanitizer runtime";
    StartedProcessor started;
    started.processor.playing = true;
    // The buffers are made once and reused; started.block() would allocate a new one per call and
    // spoil the count.
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    // The first blocks may still allocate while buffers grow to their working size, so they are
    // run before the counting starts.
    for (int block = 0; block < 8; ++block)
        started.processor.processBlock(buffer, midi);
    // Counting on this thread alone keeps background work out of the result.
    const auto before = allocation_counter::countOnThisThread();
    for (int block = 0; block < 64; ++block)
        started.processor.processBlock(buffer, midi);
    EXPECT_EQ(allocation_counter::countOnThisThread() - before, 0);
}

TEST(ProcessorAudio, aNeuralTakeWithAnActiveTrackEffectPlaysThroughItsStemsAndStopsAtItsEnd)
{
    StartedProcessor started;
    auto& engine = started.processor.neuralEngine;
    auto mixAudio = std::make_shared<juce::AudioBuffer<float>>(2, 1000);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(mixAudio->getWritePointer(channel), 0.5f, 1000);
    {
        const juce::ScopedLock hold(engine.resultLock);
        engine.takeAudio.makeCopyOf(*mixAudio);
        engine.takeSampleRate = kRate;
        engine.playPosition = 0.0;
        // The result is reached through lockedResult while resultLock is held. Its mix and its one
        // part share the same audio buffer.
        auto& take = engine.lockedResult();
        take.mix = mixAudio;
        take.sampleRate = kRate;
        InstrumentPart part;
        part.track = 0;
        part.audio = mixAudio;
        take.parts = { part };
    }
    engine.takeSeconds = 1000.0 / kRate;
    engine.takeReady = true;
    engine.neuralPlaying = true;
    started.processor.fxRack.setStockFx(0, -1, stockChainDefaults(), -6.0f);
    // The effect has to be active, or the take would play without its stems and the test would
    // miss the path it is meant for.
    ASSERT_TRUE(started.processor.fxRack.hasAnyActiveFx());

    float loudest = 0.0f;
    // Three blocks cover 1536 samples, more than the 1000 of the take, so it ends inside the loop.
    for (int block = 0; block < 3; ++block)
    {
        loudest = std::max(loudest, peak(started.block()));
        EXPECT_LE(engine.playSeconds.load(), engine.takeSeconds.load());
    }
    EXPECT_GT(loudest, 0.0f);
    EXPECT_FALSE(engine.neuralPlaying.load());
    engine.takeReady = false;
}

TEST(ProcessorAudio, vocalsOverANeuralTakeStartWithTheTakeBlockNotOneBlockLater)
{
    StartedProcessor started;
    auto& vocals = started.processor.vocals;
    const int slot = vocals.addSlot();
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(vocals.startCapture(slot, kRate, 0.0, 10.0));
    // The ramp rises by 1/2048 per sample, so a heard value tells which sample it came from.
    // Starting one block late would shift it by 512/2048 = 0.25, far beyond the tolerance of
    // 0.002, which is about four samples.
    constexpr int rampLength = 4 * kBlock;
    std::vector<float> ramp(static_cast<size_t>(rampLength));
    for (int index = 0; index < rampLength; ++index)
        ramp[static_cast<size_t>(index)] = static_cast<float>(index) / rampLength;
    const float* inputs[] = { ramp.data() };
    float* outputs[] = { nullptr };
    // The test calls the device callback itself and delivers the whole ramp at once, with no
    // output channels.
    vocals.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 0, rampLength, {});
    vocals.commitTake();
    ASSERT_TRUE(vocals.slotHasTake(slot));

    auto& engine = started.processor.neuralEngine;
    {
        const juce::ScopedLock hold(engine.resultLock);
        // The take is silent, so what is heard comes from the vocal alone.
        engine.takeAudio.setSize(2, 8 * kBlock);
        engine.takeAudio.clear();
        engine.takeSampleRate = kRate;
        engine.playPosition = 0.0;
    }
    engine.takeSeconds = 8.0 * kBlock / kRate;
    engine.playSeconds = 0.0;
    engine.takeReady = true;
    engine.neuralPlaying = true;

    for (int block = 0; block < 2; ++block)
    {
        const auto heard = started.block();
        // The samples at the block's edges are left out. In the second block offset 100 is ramp
        // sample 612, which should sound as 612/2048 = 0.2988.
        for (const int offset : { 1, 100, kBlock - 2 })
        {
            const int rampIndex = block * kBlock + offset;
            EXPECT_NEAR(heard.getSample(0, offset), ramp[static_cast<size_t>(rampIndex)], 2e-3f)
                << "block " << block << " sample " << offset;
        }
    }
    engine.takeReady = false;
}
