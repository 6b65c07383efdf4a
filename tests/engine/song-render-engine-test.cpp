/*
 * Renders small made-up songs block by block through a SongRenderEngine and compares voices, stems
 * and mixed output with values worked out by hand. A test builds a song, prepares an engine,
 * attaches the banks it needs through the engine's pointers, renders at a beat position and reads
 * the result back. Filters, gain glides and voices carry state from block to block, so a test that
 * plays on must move the beat by exactly one block per call. Expected mix levels replay a stem's
 * input since the engine was prepared through afterStemOffsetFilter, then through mixOf. Other
 * tests cover busy locks, allocations and effect tails.
 */
#include "engine/song-render-engine.h"
#include "lock-holder.h"
#include "render-test-songs.h"
#include "sounds/drum-kit-library.h"
#include "support/allocation-counter.h"
#include "support/sandbox.h"
#include "tests/instruments/test-fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace render_test;

namespace
{
// The beats one block spans at 120 BPM: samples over the rate give seconds, and 120 / 60 makes two
// beats of each. A block of 512 samples at 44.1 kHz would span about 0.0232 beats. It holds for
// songs at 120 BPM only, so a test at another tempo has to work out its own step.
constexpr double kBlockBeats = kBlock * 120.0 / 60.0 / kRate;

// The output level for a given sum of stem values: each stem enters the mix at 0.65, then the
// clipper applies 2 * tanh(x / 2). A stem at 0.2 comes out as 2 * tanh(0.065), about 0.1298. Since
// the curve is not linear, several stems must be added before the call, not after it.
float mixOf(float stemValue)
{
    return 2.0f * std::tanh(0.65f * stemValue * 0.5f);
}
} // namespace

TEST(SongRenderEngine, ALoneLoopStartNoteFirstSoundsAtItsSampleInTheBlockAcrossTheLoopEnd)
{
    Arrangement song = emptySong();
    addNote(song, TrackId::Snare, 0, 0, 240, 38, 120, -1.0f);
    auto engine = preparedEngine();
    juce::AudioBuffer<float> out(2, kBlock);
    // The loop is 32 beats long, so 0.02 beats remain at the block's start. At two beats a second
    // that is 0.01 s, or 441 samples at 44.1 kHz, where the note at tick 0 has to come in.
    render(*engine, out, song, 31.98);
    EXPECT_EQ(firstSound(out), 441);
}

TEST(SongRenderEngine, BpmZeroRendersSilenceAndMovesNoVoice)
{
    Arrangement song = emptySong();
    // The part has audio that would be heard if the song moved, so the silence below is not just
    // that of an empty song.
    song.parts(TrackId::Melody)[0].instrument = constantAudio(0.5f, 100000);
    auto engine = preparedEngine();
    // The voice is started by hand because a render at tempo zero reaches no note. Its age then
    // shows whether the render advanced it.
    engine->triggerEvent(6, 6, NoteEvent { 0, 960, 60, 100, 1, -1.0f, "pno-grand", 1.0f }, song, 100);
    ASSERT_TRUE(engine->voices[0].active);
    juce::AudioBuffer<float> out(2, kBlock);
    out.applyGain(0.0f);
    // A sample left over from earlier use: the silent render has to leave it at zero too, so
    // adding nothing to the buffer would not be enough.
    out.setSample(0, 3, 1.0f);
    render(*engine, out, song, 0.0, {}, 0.0);
    EXPECT_EQ(firstSound(out, 0.0f), -1);
    EXPECT_EQ(engine->voices[0].age, 0.0);
    // A song of no bars gives a loop of no length, the second case in which no position can be
    // worked out. The tempo is back at its usual value here, so this case is tested by itself.
    song.bars = 0;
    render(*engine, out, song, 0.0);
    EXPECT_EQ(firstSound(out, 0.0f), -1);
}

TEST(SongRenderEngine, The97thNoteOfABlockTakesOverTheFirstVoice)
{
    Arrangement song = emptySong();
    // All 97 notes start on tick 0, so they are triggered within one block. Each has its own
    // pitch, from 20 to 116, which tells afterwards which note holds which voice.
    for (int i = 0; i < 97; ++i)
        addNote(song, TrackId::Melody, 0, 0, 960, 20 + i, 100, -1.0f);
    auto engine = preparedEngine();
    juce::AudioBuffer<float> out(2, kBlock);
    render(*engine, out, song, 0.0);
    // With 96 voices the last note wraps round to voice 0 and the next one due is voice 1. Voice 1
    // still holds the second note, pitch 21, so just one voice was taken over.
    EXPECT_EQ(engine->nextVoice, 1);
    EXPECT_EQ(engine->voices[0].note, 20 + 96);
    EXPECT_EQ(engine->voices[1].note, 21);
}

TEST(SongRenderEngine, AKickDucksThe808AndBassStemsButNotTheOthers)
{
    Arrangement song = emptySong();
    for (auto track : { TrackId::Eight08s, TrackId::Bass, TrackId::Melody })
        song.parts(track)[0].instrument = constantAudio(0.5f, 200000);
    addNote(song, TrackId::Kick, 0, 0, 120, 36, 100, -1.0f);
    auto engine = preparedEngine();
    juce::AudioBuffer<float> out(2, kBlock);
    render(*engine, out, song, 0.0);
    // The part of the duck left after one sample, for a release of 35 ms. At 44.1 kHz it is about
    // 0.99935, so the gain goes from 0.35 on the kick to about 0.3504 one sample later.
    const double c = std::exp(-1.0 / (0.035 * kRate));
    for (int stem : { 4, 5 })
    {
        // The first sample passes the offset filter unchanged, as the filter has no history yet,
        // so the bare duck gain of 0.35 can be checked here.
        EXPECT_NEAR(engine->stems[(size_t) stem].getSample(0, 0), 0.5 * 0.35, 1e-6);
        // The offset filter comes after the duck.
        EXPECT_NEAR(engine->stems[(size_t) stem].getSample(1, 1),
                    afterStemOffsetFilter({ { 0.5f * 0.35f, 1 }, { (float) (0.5 * (1.0 - 0.65 * c)), 1 } }), 1e-6);
    }
    // The melody plays the same 0.5 as the ducked stems, so a duck applied to the wrong stem would
    // show as 0.175.
    EXPECT_NEAR(engine->stems[6].getSample(0, 0), 0.5, 1e-6);
}

TEST(SongRenderEngine, SoloRendersOnlyItsTrackAndMuteSilencesATrack)
{
    // The two tracks get different levels so that the mix tells which of them is heard.
    Arrangement song = emptySong();
    song.parts(TrackId::Eight08s)[0].instrument = constantAudio(0.1f, 200000);
    song.parts(TrackId::Melody)[0].instrument = constantAudio(0.2f, 200000);
    auto engine = preparedEngine();
    juce::AudioBuffer<float> out(2, kBlock);

    Flags solo;
    solo.solo[6] = true;
    solo.mute[6] = true; // a solo overrides mutes
    // The stems pass their offset filter, which bends a held value slowly towards zero; a
    // stem left out of the mix feeds its filter nothing.
    render(*engine, out, song, 0.0, solo);
    // Sample 100 is the 101st value the filter has seen, hence the count of 101.
    EXPECT_NEAR(out.getSample(0, 100), mixOf(afterStemOffsetFilter({ { 0.2f, 101 } })), 1e-6);

    render(*engine, out, song, kBlockBeats);
    // The melody's filter has run for a whole block already, while the 808 filter was fed nothing
    // during the solo and starts its 0.1 only now. The two histories are therefore replayed apart
    // and added before the clip.
    EXPECT_NEAR(out.getSample(1, 100),
                mixOf(afterStemOffsetFilter({ { 0.1f, 101 } }) + afterStemOffsetFilter({ { 0.2f, kBlock + 101 } })),
                1e-6);

    Flags mute;
    mute.mute[4] = true;
    render(*engine, out, song, 2 * kBlockBeats, mute);
    EXPECT_NEAR(out.getSample(1, 100), mixOf(afterStemOffsetFilter({ { 0.2f, 2 * kBlock + 101 } })), 1e-6);

    Flags partMute;
    partMute.partMute[6][0] = true;
    render(*engine, out, song, 3 * kBlockBeats, partMute);
    // The 808 stem saw a block of 0.1, a muted block and 0.1 again. The melody falls from 0.2 to
    // zero when its part is muted, and its filter answers with a small offset of the other sign
    // that fades slowly, so its share of the mix is not zero.
    EXPECT_NEAR(out.getSample(1, 100),
                mixOf(afterStemOffsetFilter({ { 0.1f, kBlock }, { 0.0f, kBlock }, { 0.1f, 101 } })
                      + afterStemOffsetFilter({ { 0.2f, 3 * kBlock }, { 0.0f, 101 } })),
                1e-6);
}

namespace
{
/** The level of a track's stem, through the stem chains every song starts with, over eight
    notes of one velocity at a track volume. */
double stemLevel(TrackId track, int velocity, float volumeDb)
{
    Arrangement song = emptySong();
    const int pitch = track == TrackId::Melody ? 60 : track == TrackId::Bass ? 40 : 36;
    for (int beat = 0; beat < 8; ++beat)
        addNote(song, track, 0, beat * 960, 480, pitch, velocity, -1.0f);
    // Stem chains and engine are new on each call, so no envelope or filter state from one
    // measurement reaches the next.
    StemFxBank stems;
    stems.prepare(kBlock, kRate);
    auto engine = preparedEngine();
    engine->stemFx = &stems;
    const auto t = static_cast<size_t>(track);
    // Decibels become a linear factor: -6 dB is about 0.501 and 12 dB about 3.98. It is set before
    // the first render, so the whole measurement runs at one volume.
    engine->trackGain[t] = std::pow(10.0f, volumeDb / 20.0f);
    juce::AudioBuffer<float> out(2, kBlock);
    double squares = 0.0;
    for (int block = 0; block < 160; ++block)
    {
        render(*engine, out, song, block * kBlockBeats);
        for (int i = 0; i < kBlock; ++i)
            squares += engine->stems[t].getSample(0, i) * engine->stems[t].getSample(0, i);
    }
    // The sum is not divided by the number of samples. That is enough for comparing two calls,
    // which cover the same number of blocks, but the result is no RMS level.
    return std::sqrt(squares);
}
} // namespace

// Measures each track at unity and at four other volumes, and expects the ratio in decibels to
// match the volume within 0.1 dB. A volume applied ahead of a stage that reacts to level, such as
// a limiter, would miss this for loud notes at 12 dB.
TEST(SongRenderEngine, ATrackVolumeChangesItsStemByItsDecibelsAtEveryVelocity)
{
    for (const auto track : { TrackId::Kick, TrackId::Snare, TrackId::Hats, TrackId::Eight08s, TrackId::Bass, TrackId::Melody })
        for (const int velocity : { 70, 110, 127 })
        {
            const double unity = stemLevel(track, velocity, 0.0f);
            // A silent stem would make the division and the logarithm below meaningless, so the
            // test stops here in that case.
            ASSERT_GT(unity, 0.0);
            for (const float volumeDb : { 12.0f, 6.0f, -6.0f, -24.0f })
                EXPECT_NEAR(20.0 * std::log10(stemLevel(track, velocity, volumeDb) / unity), volumeDb, 0.1)
                    << "track " << static_cast<int>(track) << ", velocity " << velocity;
        }
}

TEST(SongRenderEngine, AVolumeMovedWhileANoteHoldsGlidesTheStemToItOverOneBlock)
{
    Arrangement song = emptySong();
    auto tone = constantAudio(0.0f, 200000);
    // A 1 kHz sine has a period of about 44 samples, so each window of 64 samples holds a full
    // cycle and its peak follows the gain at that point.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 200000; ++i)
            tone->audio.setSample(c, i, 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * i / 44100.0f));
    song.parts(TrackId::Melody)[0].instrument = tone;
    // Both engines play the same audio, and only one has its volume moved. Taking the ratio of
    // their peaks cancels whatever else shapes the stem, such as the offset filter.
    auto moved = preparedEngine();
    auto steady = preparedEngine();
    juce::AudioBuffer<float> out(2, kBlock);
    const auto peak = [](const SongRenderEngine& engine, int from, int count) {
        return engine.stems[6].getMagnitude(0, from, count);
    };
    for (int block = 0; block < 3; ++block)
    {
        // The volume changes from 1 to 0.5 before the second block. That block holds the glide,
        // and the third has to sit at 0.5 throughout.
        moved->trackGain[6] = block == 0 ? 1.0f : 0.5f;
        render(*moved, out, song, block * kBlockBeats);
        render(*steady, out, song, block * kBlockBeats);
        if (block == 1)
        {
            // The first and last 64 samples of the glide lie between 1 and 0.94, and 0.56 and 0.5.
            EXPECT_NEAR(peak(*moved, 0, 64) / peak(*steady, 0, 64), 0.97f, 0.035f);
            EXPECT_NEAR(peak(*moved, kBlock - 64, 64) / peak(*steady, kBlock - 64, 64), 0.53f, 0.035f);
        }
    }
    EXPECT_NEAR(peak(*moved, 0, kBlock) / peak(*steady, 0, kBlock), 0.5f, 2e-3f);
}

TEST(SongRenderEngine, RenderedPartAudioFollowsTheSongPositionAcrossTheLoop)
{
    Arrangement song = emptySong();
    auto ramp = constantAudio(0.0f, 44100);
    // Each sample holds its own time in seconds, so the stem's value tells directly which position
    // in the audio was read.
    for (int i = 0; i < 44100; ++i)
        for (int c = 0; c < 2; ++c)
            ramp->audio.setSample(c, i, (float) i / 44100.0f);
    song.parts(TrackId::Melody)[0].instrument = ramp;
    auto engine = preparedEngine();
    engine->trackGain[6] = 0.5f;
    juce::AudioBuffer<float> out(2, kBlock);
    // Beat 32.5 of a 32-beat loop is beat 0.5: 0.25 s into the audio at 120 BPM.
    render(*engine, out, song, 32.5);
    const float stem = engine->stems[6].getSample(0, 0);
    EXPECT_NEAR(stem, 0.5f * 0.25f, 1e-5);
    EXPECT_NEAR(out.getSample(0, 0), mixOf(stem), 1e-6);
    // Past the end of the audio (beat 2 = 1 s): silent, once the jump has reset the engine.
    engine->reset();
    render(*engine, out, song, 4.0);
    EXPECT_EQ(engine->stems[6].getMagnitude(0, kBlock), 0.0f);
}

TEST(SongRenderEngine, PartGainOfMinus100SilencesTheBusInItsStem)
{
    Arrangement song = emptySong();
    song.parts(TrackId::Melody)[0].instrument = constantAudio(0.3f, 200000);
    LayerFxBank layers;
    for (auto& bank : layers.banks)
        bank.prepare(kBlock, kRate);
    // The gain is indexed by part first and track second. Plain conversion of -100 dB would leave
    // 0.3 * 0.00001, about 0.000003, but the check below asks for exactly zero, so this value has
    // to mean silence.
    layers.partGainDb[0][6] = -100.0f;
    auto engine = preparedEngine();
    engine->layerFx = &layers;
    juce::AudioBuffer<float> out(2, kBlock);
    render(*engine, out, song, 0.0);
    EXPECT_EQ(out.getMagnitude(0, kBlock), 0.0f);
    layers.partGainDb[0][6] = -6.0f;
    render(*engine, out, song, kBlockBeats);
    // The silent first block left the filter at rest, so sample 10 is the 11th value of a part
    // playing at about 0.3 * 0.501. The new gain applies in full from the block's first sample,
    // with no glide.
    EXPECT_NEAR(engine->stems[6].getSample(0, 10), afterStemOffsetFilter({ { 0.3f * std::pow(10.0f, -6.0f / 20.0f), 11 } }),
                1e-5);
}

TEST(SongRenderEngine, APartChainTailKeepsSoundingAfterItsInputStops)
{
    Arrangement song = emptySong();
    // Audio for the first block only; after it the bus gets nothing.
    song.parts(TrackId::Melody)[0].instrument = constantAudio(0.4f, kBlock);
    LayerFxBank layers;
    auto& params = layers.banks[0].params[6];
    params.enabled = true;
    params.reverbBypass = false;
    params.reverbWet = 1.0f;
    params.reverbDecaySec = 3.0f;
    layers.banks[0].publishParams();
    for (auto& bank : layers.banks)
        bank.prepare(kBlock, kRate);
    auto engine = preparedEngine();
    engine->layerFx = &layers;
    juce::AudioBuffer<float> out(2, kBlock);
    float laterPeak = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        render(*engine, out, song, block * kBlockBeats);
        if (block >= 20)
            laterPeak = std::max(laterPeak, out.getMagnitude(0, kBlock));
    }
    EXPECT_GT(laterPeak, 1.0e-4f);
}

TEST(SongRenderEngine, BusyBanksNeverHoldUpTheRenderCall)
{
    Arrangement song = emptySong();
    song.parts(TrackId::Melody)[0].instrument = constantAudio(0.3f, 200000);
    // The kick and the bass note start on beat 0, which the first render at beat 2 does not reach.
    // They are triggered in the second render, while the banks are held.
    addNote(song, TrackId::Kick, 0, 0, 120, 36, 100, -1.0f);
    addNote(song, TrackId::Bass, 0, 0, 120, 36, 100, -1.0f);
    LayerFxBank layers;
    for (auto& bank : layers.banks)
        bank.prepare(kBlock, kRate);
    layers.partGainDb[0][6] = -6.0f;
    SampleBank samples;
    Eight08CalibrationStore calibration;
    DrumKitLibrary kits { calibration };
    auto engine = preparedEngine();
    engine->layerFx = &layers;
    engine->sampleBank = &samples;
    engine->drumKits = &kits;
    juce::AudioBuffer<float> out(2, kBlock);
    // Reads the part gain of -6 dB once while the lock is free, so that there is a last value to
    // fall back on.
    render(*engine, out, song, 2.0);
    {
        // The locks are freed at the end of this scope, after the render returns. A render that
        // waited for one of them would hang the test instead of failing it.
        LockHolder layerHeld(layers.lock);
        LockHolder samplesHeld(samples.lock);
        LockHolder kitsHeld(kits.lock);
        render(*engine, out, song, 0.0);
    }
    // The part gain last read still applies while the part bank is busy.
    EXPECT_NEAR(engine->stems[6].getSample(0, 10),
                afterStemOffsetFilter({ { 0.3f * std::pow(10.0f, -6.0f / 20.0f), kBlock + 11 } }), 1e-5);
}

TEST(SongRenderEngine, SteadyStateRenderingAllocatesNothing)
{
    Arrangement song = emptySong();
    // Spreads notes over every track and beat, each track 7 ticks later than the one before. Track
    // 4 at beat 7, for example, starts at tick 6748 with pitch 36 + 12 + 2 = 50.
    for (int t = 0; t < kTrackCount; ++t)
        for (int beat = 0; beat < 32; ++beat)
            addNote(song, static_cast<TrackId>(t), 0, beat * 960 + t * 7, 300, 36 + 3 * t + beat % 5, 100,
                    t == 4 && beat % 4 == 0 ? 40.0f : -1.0f);
    song.parts(TrackId::FxSamples)[0].instrument = constantAudio(0.1f, 44100);
    LayerFxBank layers;
    for (auto& bank : layers.banks)
    {
        bank.params[6].enabled = true;
        bank.publishParams();
        bank.prepare(kBlock, kRate);
    }
    StemFxBank stemBank;
    stemBank.prepare(kBlock, kRate);
    SampleBank samples;
    // Every SoundFont slot holds a small font, so note-ons and note-offs are part of the run.
    const auto fonts = sandbox::freshFolder("steady-fonts");
    test_fonts::Options options;
    options.presetCount = 16;
    options.lengthFrames = 4410;
    for (const auto& slot : instrument_slots::kSlots)
        ASSERT_TRUE(test_fonts::writeSineFont(fonts.getChildFile(slot.fileName), options));
    auto engine = preparedEngine({ fonts });
    engine->layerFx = &layers;
    engine->stemFx = &stemBank;
    engine->sampleBank = &samples;
    juce::AudioBuffer<float> out(2, kBlock);
    double beat = 0.0;
    // A warm-up of 200 blocks keeps allocations made on first use out of the count. The beat runs
    // on into the counted loop, so there is no jump between the two.
    for (int block = 0; block < 200; ++block, beat += kBlockBeats)
        render(*engine, out, song, beat);
    const long before = allocation_counter::count();
    for (int block = 0; block < 400; ++block, beat += kBlockBeats)
        render(*engine, out, song, beat);
    EXPECT_EQ(allocation_counter::count() - before, 0);
    // Without a SoundFont voice at the end, a count of zero would say nothing about that way of
    // playing notes.
    EXPECT_TRUE(std::any_of(engine->voices.begin(), engine->voices.end(),
                            [](const EngineVoice& voice) { return voice.soundFont; }));
}

namespace
{
// A rack that counts its calls and gives the MELODY track a sound of its own.
class CountingRack : public FxProcessor
{
public:
    // A negative part marks a call for a whole stem, and other values a call for one part's bus.
    // Sound is added on the stem call alone, so it enters the melody once per block.
    void process(int track, int part, juce::AudioBuffer<float>& buffer) override
    {
        ++(part < 0 ? stemCalls : busCalls);
        if (track == 6 && part < 0)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::add(buffer.getWritePointer(c), 0.25f, buffer.getNumSamples());
    }
    int busCalls = 0;
    int stemCalls = 0;
};
} // namespace

TEST(SongRenderEngine, PlugInEffectsRunOnEveryBusAndStemAndWhatTheyMakeIsHeard)
{
    Arrangement song = emptySong();
    CountingRack rack;
    auto engine = preparedEngine();
    engine->pluginFx = &rack;
    juce::AudioBuffer<float> out(2, kBlock);
    render(*engine, out, song, 0.0);
    // Eight tracks of eight parts make 64 buses. The song is empty, so the rack has to be called
    // for silent buses as well, or an effect that makes its own sound would not be heard.
    EXPECT_EQ(rack.busCalls, 64);
    EXPECT_EQ(rack.stemCalls, 8);
    // The expected value sends 0.25 through the offset filter, so the rack must run ahead of that
    // filter.
    EXPECT_NEAR(out.getSample(1, 300), mixOf(afterStemOffsetFilter({ { 0.25f, 301 } })), 1e-6);
}

TEST(SongRenderEngine, SoundFontReleaseTailsOutliveTheLastEngineVoiceOnTheirBus)
{
    const auto fonts = sandbox::freshFolder("fonts");
    test_fonts::Options options;
    options.presetCount = 8;
    options.releaseTimecents = 2400; // four seconds of release
    ASSERT_TRUE(test_fonts::writeSineFont(fonts.getChildFile(instrument_slots::kSlots[instrument_slots::kPiano].fileName),
                                          options));
    Arrangement song = emptySong();
    song.parts(TrackId::Melody)[0].instId = "pno-muted"; // a short piano voice
    // The note lasts 120 ticks, an eighth of a beat or 62.5 ms at 120 BPM, far shorter than the
    // font's release.
    addNote(song, TrackId::Melody, 0, 0, 120, 69, 110, -1.0f);
    auto engine = preparedEngine({ fonts });
    ASSERT_TRUE(engine->instruments.hasFont(instrument_slots::kPiano));
    juce::AudioBuffer<float> out(2, kBlock);
    int tailBlocks = 0;
    for (int block = 0; block < 200; ++block)
    {
        render(*engine, out, song, block * kBlockBeats);
        const bool anyVoice = std::any_of(engine->voices.begin(), engine->voices.end(),
                                          [](const EngineVoice& voice) { return voice.active; });
        // Counts the blocks that still sound although no engine voice is active, which leaves the
        // font's own release as the source.
        if (block > 0 && !anyVoice && out.getMagnitude(0, kBlock) > 1.0e-3f)
            ++tailBlocks;
    }
    EXPECT_GT(tailBlocks, 5);
}

// Loading and preparing are separate steps: loadInstruments sets the sample rate and opens the
// fonts, while string lines and bus buffers stay empty until prepare gives them their size.
TEST(SongRenderEngine, LoadingInstrumentsReadsTheFontsAndLeavesTheBuffersToPrepare)
{
    const auto fonts = sandbox::freshFolder("fonts");
    ASSERT_TRUE(test_fonts::writeSineFont(fonts.getChildFile(instrument_slots::kSlots[instrument_slots::kPiano].fileName)));
    SongRenderEngine engine(juce::Array<juce::File> { fonts });
    engine.loadInstruments(kRate);
    EXPECT_TRUE(engine.instruments.hasFont(instrument_slots::kPiano));
    EXPECT_NE(engine.instruments.busFont(0, instrument_slots::kPiano), nullptr);
    EXPECT_EQ(engine.sampleRate, kRate);
    EXPECT_TRUE(engine.voices[0].string.line.empty());
    EXPECT_EQ(engine.buses[0].getNumSamples(), 0);

    engine.prepare(kBlock, kRate);
    EXPECT_EQ(engine.voices[0].string.line.size(), (size_t) PluckString::kLineLength);
    EXPECT_EQ(engine.buses[0].getNumSamples(), kBlock);
}

TEST(SongRenderEngine, ATempoSyncedStemDelayEchoesAtTheSongsTempo)
{
    // A quarter-note echo of a click on the MELODY stem: 600 ms at 100 BPM, where the chain's
    // own default tempo (140 BPM) would put it at about 429 ms.
    constexpr int kSongBpm = 100;
    constexpr int kClickFrames = 32;
    constexpr int kQuarterNoteDelayDivision = 2;
    constexpr int kEchoSample = 26460;      // 0.6 s at 44.1 kHz
    constexpr int kDefaultTempoEcho = 18900; // 60 / 140 s at 44.1 kHz
    Arrangement song = emptySong(kSongBpm);
    song.parts(TrackId::Melody)[0].instrument = constantAudio(0.5f, kClickFrames, kSongBpm);
    StemFxBank stems;
    auto& params = stems.params[6];
    params.delaySync = true;
    params.delayDivision = kQuarterNoteDelayDivision;
    params.delayMix = 1.0f;
    // With no feedback there is one echo, so anything loud elsewhere would be a delay set to the
    // wrong time.
    params.delayFeedback = 0.0f;
    params.limitBypass = true;
    stems.prepare(kBlock, kRate);
    auto engine = preparedEngine();
    engine->stemFx = &stems;

    // The division rounds down and loses less than one block, so more than three blocks are still
    // rendered past the echo.
    constexpr int kBlocks = (kEchoSample + 4 * kBlock) / kBlock;
    juce::AudioBuffer<float> stem(1, kBlocks * kBlock);
    juce::AudioBuffer<float> out(2, kBlock);
    // The step comes from the song's own tempo, because kBlockBeats would move too far per block
    // at 100 BPM.
    const double blockBeats = song.tempo().beatsPerSample(kRate) * kBlock;
    for (int block = 0; block < kBlocks; ++block)
    {
        render(*engine, out, song, block * blockBeats);
        stem.copyFrom(0, block * kBlock, engine->stems[6], 0, 0, kBlock);
    }
    const float* samples = stem.getReadPointer(0);
    auto loudestIn = [&](int from, int to)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax(samples + from, to - from);
        return std::max(-range.getStart(), range.getEnd());
    };
    // The chain's stages delay the click by a lookahead's worth at most, the echo alike.
    constexpr int kChainLatency = 128;
    EXPECT_LT(loudestIn(kDefaultTempoEcho - kChainLatency, kDefaultTempoEcho + kChainLatency), 0.01f);
    // Starts after the click and the chain's latency, at sample 160, and runs up to the echo, so
    // no early repeat can hide between the two.
    EXPECT_LT(loudestIn(kChainLatency + kClickFrames, kEchoSample), 0.01f);
    EXPECT_GT(loudestIn(kEchoSample, kEchoSample + kChainLatency), 0.1f);
}
