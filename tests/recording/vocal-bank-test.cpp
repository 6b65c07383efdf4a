/*
 * Exercises VocalBank along the route a recording takes: addSlot, startCapture, blocks through the
 * audio callback, commitTake, then mixInto or saveTakeWav. recordTake bundles the capture steps
 * and mixBlock renders one block, so a test can compare the output with steady levels or ramps
 * that it can compute itself. A slot must be added before it can be armed, and a capture ends at
 * commitTake, when its buffer is full, or when the slots are removed. Further tests cover failed
 * saves and loads, and malloc hooks count allocations on the audio paths where the sanitizer
 * runtime is present.
 */
#include "recording/vocal-bank-wav.h"
#include "recording/vocal-bank.h"
#include "support/audio-bytes.h"
#include "support/sandbox.h"
#include "support/small-disk.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

// The sanitizer runtime reports every malloc and free to hooks; the engine program already
// replaces operator new, and audio buffers allocate with malloc anyway, so the hooks are the
// one place that sees every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));

namespace
{
// Kept per thread, so allocations that other threads make during a measurement stay out of the
// count.
thread_local bool countingThisThread = false;
std::atomic<long> countedAllocations { 0 };

// Runs inside malloc, so it must not allocate itself: an allocation here would call the hook
// again. An atomic add on a static counter needs none.
void countAllocation(const volatile void*, size_t)
{
    if (countingThisThread)
        countedAllocations.fetch_add(1, std::memory_order_relaxed);
}

void ignoreFree(const volatile void*) {}

bool allocationHooksAvailable()
{
    // The symbol is weak and its address is null when the runtime is not linked, so the address is
    // tested before the call. The static keeps the answer and makes the installation happen once,
    // however often this is asked.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr
                                  && __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree) != 0;
    return installed;
}

// The counter is never reset, so the result is a difference. The std::function is built by the
// caller before the flag is set, which keeps its own storage out of the count.
long allocationsDuring(const std::function<void()>& work)
{
    const long before = countedAllocations.load();
    countingThisThread = true;
    work();
    countingThisThread = false;
    return countedAllocations.load() - before;
}

constexpr double hostRate = 44100.0;

// Cuts the samples into blocks, the last one as short as needed: 777 samples in blocks of 128 make
// six full blocks and one of 9. The output count passed is 0, so outputChannel may be shorter than
// a block.
void feedCapture(VocalBank& bank, const std::vector<float>& samples, int blockSize)
{
    float outputChannel[64] {};
    float* outputs[] = { outputChannel };
    const juce::AudioIODeviceCallbackContext context {};

    for (size_t start = 0; start < samples.size(); start += static_cast<size_t>(blockSize))
    {
        const int length = static_cast<int>(std::min(samples.size() - start, static_cast<size_t>(blockSize)));
        const float* inputs[] = { samples.data() + start };
        bank.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 0, length, context);
    }
}

// On a ramp each value gives away its own index, so a shifted, dropped or stretched sample shows
// up as a wrong value. Ramps that go through a WAV file need a step that keeps them below 1, as
// 48000 x 1e-5 = 0.48 does.
std::vector<float> rampSamples(int length, float step)
{
    std::vector<float> samples(static_cast<size_t>(length));
    for (int index = 0; index < length; ++index)
        samples[static_cast<size_t>(index)] = static_cast<float>(index) * step;
    return samples;
}

// The song length leaves one second beyond the samples, so the capture does not fill up and
// commitTake is what ends it. The slot must exist already. A failing ASSERT leaves this helper,
// not the test that called it.
void recordTake(VocalBank& bank, int slot, double rate, double startSeconds, const std::vector<float>& samples)
{
    const double songLength = startSeconds + static_cast<double>(samples.size()) / rate + 1.0;
    ASSERT_TRUE(bank.startCapture(slot, rate, startSeconds, songLength));
    feedCapture(bank, samples, 256);
    bank.commitTake();
    ASSERT_TRUE(bank.slotHasTake(slot));
}

// A new juce::AudioBuffer does not zero its samples, so the buffer is cleared before the bank
// mixes into it.
juce::AudioBuffer<float> mixBlock(VocalBank& bank, int length, double startBeat, const SoloState& solo = {},
                                  FxProcessor* rack = nullptr, double bpm = 120.0, double rate = hostRate)
{
    juce::AudioBuffer<float> out(2, length);
    out.clear();
    bank.mixInto(out, solo, rack, startBeat, Tempo(bpm), rate);
    return out;
}

struct ReadBack
{
    juce::AudioBuffer<float> take;
    double sampleRate = 0.0;
};

ReadBack readBack(const juce::File& file)
{
    ReadBack result;
    EXPECT_TRUE(readTakeWavFile(file, result.take, result.sampleRate));
    return result;
}

// Notes the track and part of each call in order and halves the signal, so a test can see both
// which channels ran and that their output was used.
class RecordingRack final : public FxProcessor
{
public:
    void process(int track, int part, juce::AudioBuffer<float>& buffer) override
    {
        channels.emplace_back(track, part);
        buffer.applyGain(0.5f);
    }

    std::vector<std::pair<int, int>> channels;
};

// File::replaceWithText itself writes beside the file first, which a name at the length limit
// does not allow.
bool writeInPlace(const juce::File& file, const char* text)
{
    // juce::FileOutputStream appends to a file that exists, so the old one is removed first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && stream.writeText(text, false, false, nullptr);
}

// 24-bit files hold a sample to within half a step of 2^-23.
constexpr float wavTolerance = 1.0f / 4194304.0f;
} // namespace

TEST(VocalBank, NineSlotsGiveEightNamedSlotsThenNone)
{
    struct Expected
    {
        int index;
        const char* name;
    };
    static constexpr Expected expected[] = { { 0, "VOCALS" },  { 1, "VOCAL 2" }, { 2, "VOCAL 3" },
                                             { 3, "VOCAL 4" }, { 4, "VOCAL 5" }, { 5, "VOCAL 6" },
                                             { 6, "VOCAL 7" }, { 7, "VOCAL 8" } };
    VocalBank bank;

    for (const auto& row : expected)
    {
        EXPECT_EQ(bank.addSlot(), row.index);
        EXPECT_EQ(bank.getSlotName(row.index), juce::String(row.name));
    }

    EXPECT_EQ(bank.addSlot(), -1);
    EXPECT_EQ(bank.getSlotCount(), 8);
}

TEST(VocalBank, TakeIsReadAtItsOwnRateAgainstTheSongTimeLine)
{
    // A 48 kHz take that starts at 2 s (beat 4 at 120 bpm), played in a 44.1 kHz song.
    constexpr double takeRate = 48000.0;
    constexpr double takeStart = 2.0;
    constexpr float step = 1.0e-5f;
    constexpr int takeLength = 48000;
    constexpr int blockLength = 512;

    struct Case
    {
        double startBeat;
        int preparedBlock;
    };
    static constexpr Case cases[] = {
        { 4.0, 512 },  // take sample 0 lands on output sample 0
        { 3.99, 512 }, // the take starts 220.5 samples into the block
        { 5.99, 512 }, // the take ends inside the block
        { 4.0, 100 },  // a block longer than the prepared scratch is mixed in pieces
        { 7.0, 512 },  // after the take: silence
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << "start beat " << row.startBeat << ", prepared " << row.preparedBlock);
        VocalBank bank;
        bank.prepare(hostRate, row.preparedBlock);
        bank.addSlot();
        recordTake(bank, 0, takeRate, takeStart, rampSamples(takeLength, step));

        const auto out = mixBlock(bank, blockLength, row.startBeat);

        for (int sample = 0; sample < blockLength; ++sample)
        {
            // At 120 bpm a beat lasts 0.5 s, so this takes the song time of the output sample,
            // subtracts the take's start and converts to take samples. For start beat 3.99 and
            // sample 221: 1.995 + 221 / 44100 - 2 = 0.0000113 s, or about 0.544 take samples, so
            // 0.544 x step is expected.
            const double source = (row.startBeat * 0.5 + sample / hostRate - takeStart) * takeRate;
            // Interpolation needs the next sample too, so positions from the last index, 47999,
            // onwards count as silence. Between two samples of a ramp, linear interpolation gives
            // exactly position x step.
            const bool audible = source >= 0.0 && source < takeLength - 1;
            const float expected = audible ? static_cast<float>(source) * step : 0.0f;

            for (int channel = 0; channel < 2; ++channel)
                ASSERT_NEAR(out.getSample(channel, sample), expected, 2.0e-6f) << "sample " << sample;
        }
    }
}

TEST(VocalBank, FirstOutputSampleAdvancesTakeByTheRateRatio)
{
    VocalBank bank;
    bank.prepare(hostRate, 512);
    bank.addSlot();
    // With a step of 1 the output value is the take position itself, so sample 100 has to read
    // about 108.84. Sample 0 reads 0, which means the position is used before it advances.
    recordTake(bank, 0, 48000.0, 2.0, rampSamples(48000, 1.0f));

    const auto out = mixBlock(bank, 512, 4.0);

    EXPECT_FLOAT_EQ(out.getSample(0, 0), 0.0f);
    for (int sample : { 1, 100, 511 })
        EXPECT_NEAR(out.getSample(0, sample), sample * 48000.0 / 44100.0, 1.0e-3) << "sample " << sample;
}

TEST(VocalBank, SoloAndMuteDecideWhichTakesAreHeard)
{
    // Three slots hold steady levels 0.1, 0.2 and 0.4, so the mixed level names the slots heard.
    static constexpr float levels[] = { 0.1f, 0.2f, 0.4f };

    struct Case
    {
        const char* name;
        std::function<void(SoloState&)> setSolo;
        std::vector<int> mutedSlots;
        float expectedLevel;
    };
    // Three rules meet here. A solo on a track or part silences vocals that are not soloed. A
    // soloed vocal is heard even beside a track solo, which gives 0.2 for slot 1. Mute wins over
    // solo, which leaves 0.1 when slots 0 and 1 are soloed and slot 1 is muted.
    const std::vector<Case> cases = {
        { "no solo", [](SoloState&) {}, {}, 0.7f },
        { "a track solo silences vocals", [](SoloState& s) { s.tracks[3] = true; }, {}, 0.0f },
        { "a part solo silences vocals", [](SoloState& s) { s.parts[2][5] = true; }, {}, 0.0f },
        { "vocal solo on slot 2", [](SoloState& s) { s.vocals[2] = true; }, {}, 0.4f },
        { "track and vocal solo", [](SoloState& s) { s.tracks[0] = s.vocals[1] = true; }, {}, 0.2f },
        { "muted even when soloed", [](SoloState& s) { s.vocals[2] = true; }, { 2 }, 0.0f },
        { "two solos, one muted", [](SoloState& s) { s.vocals[0] = s.vocals[1] = true; }, { 1 }, 0.1f },
        { "muted without solo", [](SoloState&) {}, { 0 }, 0.6f },
    };

    VocalBank bank;
    bank.prepare(hostRate, 256);
    for (int slot = 0; slot < 3; ++slot)
    {
        bank.addSlot();
        recordTake(bank, slot, hostRate, 0.0, std::vector<float>(2000, levels[slot]));
    }

    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The rows share one bank, so mutes from the row before have to be lifted.
        for (int slot = 0; slot < 3; ++slot)
            bank.setSlotMuted(slot, false);
        for (int slot : row.mutedSlots)
            bank.setSlotMuted(slot, true);

        SoloState solo;
        row.setSolo(solo);
        const auto out = mixBlock(bank, 256, 0.0, solo);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR(out.getSample(channel, 100), row.expectedLevel, 1.0e-6f);
    }
}

TEST(VocalBank, EachAudibleSlotRunsThroughItsOwnEffectChannel)
{
    VocalBank bank;
    bank.prepare(hostRate, 256);
    for (int slot = 0; slot < 3; ++slot)
    {
        bank.addSlot();
        recordTake(bank, slot, hostRate, 0.0, std::vector<float>(2000, 0.25f));
    }
    bank.setSlotMuted(1, true);

    RecordingRack rack;
    const auto out = mixBlock(bank, 256, 0.0, {}, &rack);

    // A slot is passed on as track 100 + slot with part -1, and the muted slot 1 makes no call.
    // Two slots at 0.25, halved by the rack, sum to 0.25; had one gone round the rack, the sum
    // would be 0.375.
    const std::vector<std::pair<int, int>> expectedChannels = { { 100, -1 }, { 102, -1 } };
    EXPECT_EQ(rack.channels, expectedChannels);
    EXPECT_NEAR(out.getSample(1, 10), 0.25f, 1.0e-6f);
}

TEST(VocalBank, NonPositiveTempoOrRateMixesNothing)
{
    struct Case
    {
        double bpm;
        double rate;
    };
    static constexpr Case cases[] = { { 0.0, hostRate }, { -120.0, hostRate }, { 120.0, 0.0 }, { 120.0, -1.0 } };

    VocalBank bank;
    bank.prepare(hostRate, 256);
    bank.addSlot();
    recordTake(bank, 0, hostRate, 0.0, std::vector<float>(2000, 0.5f));

    for (const auto& row : cases)
    {
        // A rack call would show in channels even if its result were silent, so the empty list
        // says more than the zero level does.
        RecordingRack rack;
        const auto out = mixBlock(bank, 256, 0.0, {}, &rack, row.bpm, row.rate);
        EXPECT_EQ(out.getMagnitude(0, 256), 0.0f) << row.bpm << " bpm at " << row.rate;
        EXPECT_TRUE(rack.channels.empty());
    }
}

TEST(VocalBank, ArmingASlotSilencesItsEarlierTake)
{
    VocalBank bank;
    bank.prepare(hostRate, 256);
    bank.addSlot();
    recordTake(bank, 0, hostRate, 0.0, std::vector<float>(2000, 0.5f));
    ASSERT_GT(mixBlock(bank, 256, 0.0).getMagnitude(0, 256), 0.4f);

    // Arming drops the earlier take at once, not at the commit. Stopping without samples does not
    // bring it back, and saving then returns an empty path.
    ASSERT_TRUE(bank.startCapture(0, hostRate, 0.0, 10.0));
    EXPECT_FALSE(bank.slotHasTake(0));
    EXPECT_EQ(mixBlock(bank, 256, 0.0).getMagnitude(0, 256), 0.0f);

    // Stopped before any sample arrived: the slot stays without a take.
    bank.commitTake();
    EXPECT_FALSE(bank.slotHasTake(0));
    EXPECT_EQ(mixBlock(bank, 256, 0.0).getMagnitude(0, 256), 0.0f);
    EXPECT_TRUE(bank.saveTakeWav(0, sandbox::freshFolder("armed").getChildFile("vocal_0.wav")).isEmpty());
}

TEST(VocalBank, CaptureEndsByItselfWhenItsBufferIsFull)
{
    // Capacity = ceil(rate x max(song length - start, 0.1 s)), at least one sample.
    struct Case
    {
        double rate;
        double startSeconds;
        double songLength;
        int blockSize;
        int expectedSamples;
    };
    // The first row accepts 3 x 300 = 900 samples and then 100 of the fourth block. In the last
    // row the NaN length falls back to the 0.1 s minimum, 1000 x 0.1 = 100 samples.
    static constexpr Case cases[] = {
        { 1000.0, 0.0, 1.0, 300, 1000 },   // fills in the middle of the fourth block
        { 1000.0, 5.0, 2.0, 64, 100 },     // started past the song's end: 0.1 s
        { 44100.0, 1.0, 1.05, 512, 4410 }, // less than 0.1 s left
        { 3.0, 0.0, 0.1, 1, 1 },           // rounds up
        { 1000.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 64, 100 },
    };
    const auto folder = sandbox::freshFolder("capture-full");

    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << row.expectedSamples << " samples");
        VocalBank bank;
        bank.addSlot();
        ASSERT_TRUE(bank.startCapture(0, row.rate, row.startSeconds, row.songLength));
        EXPECT_EQ(bank.getRecordingSlot(), 0);

        // Holds 500 samples more than fit, so the surplus has to be dropped without disturbing the
        // take.
        const auto input = rampSamples(row.expectedSamples + 500, 1.0e-4f);
        feedCapture(bank, input, row.blockSize);

        // The callback closes the capture by itself, so the take is there and can be saved before
        // commitTake. hasFilledCapture stays true as the sign that the microphone is still to be
        // closed, and commitTake clears it.
        EXPECT_EQ(bank.getRecordingSlot(), -1);
        EXPECT_TRUE(bank.hasFilledCapture()) << "until the microphone is closed";
        ASSERT_TRUE(bank.slotHasTake(0));

        const auto file = folder.getChildFile("take.wav");
        ASSERT_EQ(bank.saveTakeWav(0, file), file.getFullPathName());
        const auto saved = readBack(file);
        ASSERT_EQ(saved.take.getNumSamples(), row.expectedSamples);
        EXPECT_EQ(saved.sampleRate, row.rate);
        EXPECT_NEAR(saved.take.getSample(0, row.expectedSamples - 1), input[static_cast<size_t>(row.expectedSamples - 1)],
                    wavTolerance);

        bank.commitTake();
        EXPECT_FALSE(bank.hasFilledCapture());
        EXPECT_TRUE(bank.slotHasTake(0)) << "closing the microphone keeps the take";
    }
}

TEST(VocalBank, CommitKeepsWhatWasCapturedSoFar)
{
    VocalBank bank;
    bank.addSlot();
    bank.addSlot();
    // Slot 1 is armed while slot 0 stays empty, which shows that the samples go to the armed slot.
    ASSERT_TRUE(bank.startCapture(1, 48000.0, 3.0, 60.0));
    EXPECT_EQ(bank.getInputSampleRate(), 48000.0);

    const auto input = rampSamples(777, 1.0e-3f);
    feedCapture(bank, input, 128);
    EXPECT_EQ(bank.getRecordingSlot(), 1);
    bank.commitTake();

    EXPECT_EQ(bank.getRecordingSlot(), -1);
    EXPECT_FALSE(bank.slotHasTake(0));
    ASSERT_TRUE(bank.slotHasTake(1));

    const auto file = sandbox::freshFolder("commit").getChildFile("vocal_1.wav");
    ASSERT_FALSE(bank.saveTakeWav(1, file).isEmpty());
    const auto saved = readBack(file);
    ASSERT_EQ(saved.take.getNumSamples(), 777);
    for (int sample : { 0, 1, 400, 776 })
        EXPECT_NEAR(saved.take.getSample(0, sample), input[static_cast<size_t>(sample)], wavTolerance);
}

TEST(VocalBank, CaptureCallbackClearsOutputsAndIgnoresBlocksWithoutInput)
{
    VocalBank bank;
    bank.addSlot();
    ASSERT_TRUE(bank.startCapture(0, 1000.0, 0.0, 1.0));

    float left[32], right[32];
    std::fill(std::begin(left), std::end(left), 0.7f);
    std::fill(std::begin(right), std::end(right), -0.7f);
    float* outputs[] = { left, right };
    const juce::AudioIODeviceCallbackContext context {};

    // With no input channel there is nothing to store, and the block is not recorded as silence,
    // so the commit below gives no take. The outputs are zeroed all the same.
    bank.audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, 32, context);
    for (int sample = 0; sample < 32; ++sample)
        ASSERT_TRUE(left[sample] == 0.0f && right[sample] == 0.0f);

    bank.commitTake();
    EXPECT_FALSE(bank.slotHasTake(0));
}

TEST(VocalBank, CommitWithoutARecordingGivesNoTake)
{
    VocalBank bank;
    bank.addSlot();
    bank.commitTake();
    EXPECT_EQ(bank.getRecordingSlot(), -1);
    EXPECT_FALSE(bank.slotHasTake(0));
    EXPECT_FALSE(bank.startCapture(1, 48000.0, 0.0, 1.0)); // slot 1 was never added
    EXPECT_EQ(bank.getRecordingSlot(), -1);
}

TEST(VocalBank, SavedTakeIsMono24BitAtTheTakeRate)
{
    VocalBank bank;
    bank.addSlot();
    const auto input = rampSamples(4800, 2.0e-4f);
    recordTake(bank, 0, 48000.0, 0.0, input);

    const auto folder = sandbox::freshFolder("save");
    const auto file = folder.getChildFile("vocal_0.wav");
    file.replaceWithText("an older take");
    EXPECT_EQ(bank.saveTakeWav(0, file), file.getFullPathName());

    // The reader takes over the released stream, and the true makes createReaderFor delete it if
    // the file cannot be read.
    std::unique_ptr<juce::AudioFormatReader> reader(
        juce::WavAudioFormat().createReaderFor(file.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 1u);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_EQ(reader->lengthInSamples, 4800);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1); // no temporary file left
}

TEST(VocalBank, SaveThatCannotWriteKeepsTheOldFile)
{
    const auto folder = sandbox::freshFolder("save-fails");
    const auto existing = folder.getChildFile("vocal_0.wav");

    // The name leaves no room for the temporary file's longer name beside it.
    const auto longName = folder.getChildFile(juce::String::repeatedString("v", 250) + ".wav");

    struct Case
    {
        const char* name;
        bool slotHasTake;
        int slot;
        juce::File target;
    };
    // The long name has 254 characters: it fits the usual limit of 255 itself, but a longer
    // temporary name beside it does not. The first three rows fail because of the slot, so the old
    // file has to survive although its path could be written.
    const std::vector<Case> cases = {
        { "slot without a take", false, 0, existing },
        { "slot never added", true, 3, existing },
        { "negative slot", true, -1, existing },
        { "temporary file cannot be made", true, 0, longName },
        { "target is a folder", true, 0, folder },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        VocalBank bank;
        bank.addSlot();
        if (row.slotHasTake)
            recordTake(bank, 0, hostRate, 0.0, std::vector<float>(100, 0.5f));

        // A folder cannot hold the older text, so for that row the check is that it still exists.
        const bool targetIsFile = ! row.target.isDirectory();
        if (targetIsFile)
        {
            ASSERT_TRUE(writeInPlace(row.target, "the older take"));
        }

        EXPECT_TRUE(bank.saveTakeWav(row.slot, row.target).isEmpty());

        if (targetIsFile)
        {
            EXPECT_EQ(row.target.loadFileAsString(), "the older take");
        }
        EXPECT_TRUE(row.target.exists());
    }
}

TEST(VocalBank, SaveOnAFullDiskKeepsTheOldTakeAndReportsTheFailure)
{
    SmallDisk disk;
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNotMounted();

    const auto file = disk.folder().getChildFile("vocal_0.wav");
    VocalBank bank;
    bank.addSlot();
    recordTake(bank, 0, 48000.0, 0.0, rampSamples(4800, 2.0e-4f));
    ASSERT_EQ(bank.saveTakeWav(0, file), file.getFullPathName());
    juce::MemoryBlock oldTake;
    ASSERT_TRUE(file.loadFileAsData(oldTake));

    // The second take needs 48000 x 3 = 144000 bytes of samples with 8192 bytes free, while the
    // first needed 14400. The files are compared byte for byte, so a partly overwritten one would
    // show.
    recordTake(bank, 0, 48000.0, 0.0, rampSamples(48000, 2.0e-5f));
    ASSERT_TRUE(disk.leaveFree(8192));
    EXPECT_TRUE(bank.saveTakeWav(0, file).isEmpty());

    juce::MemoryBlock afterwards;
    ASSERT_TRUE(file.loadFileAsData(afterwards));
    EXPECT_EQ(afterwards, oldTake);
    EXPECT_EQ(disk.namesBesideFilling(), juce::StringArray("vocal_0.wav"));
}

TEST(VocalBank, LoadedTakePlaysLikeTheSavedOne)
{
    VocalBank bank;
    bank.prepare(hostRate, 512);
    bank.addSlot();
    bank.addSlot();
    recordTake(bank, 0, 48000.0, 2.0, rampSamples(48000, 1.0e-5f));

    const auto folder = sandbox::freshFolder("load");
    const auto file = folder.getChildFile("vocal_0.wav");
    ASSERT_FALSE(bank.saveTakeWav(0, file).isEmpty());

    // The caller passes the start time, and 2.0 s matches the recorded slot. Beat 4.5 is 2.25 s,
    // so both blocks start at take sample 0.25 x 48000 = 12000. Each slot is heard with the other
    // one muted.
    ASSERT_TRUE(bank.loadTakeWav(1, file, 2.0));
    bank.setSlotMuted(0, true);
    const auto loaded = mixBlock(bank, 512, 4.5);
    bank.setSlotMuted(0, false);
    bank.setSlotMuted(1, true);
    const auto original = mixBlock(bank, 512, 4.5);

    for (int sample = 0; sample < 512; sample += 37)
        EXPECT_NEAR(loaded.getSample(0, sample), original.getSample(0, sample), 2.0f * wavTolerance);

    const auto notAudio = folder.getChildFile("notes.wav");
    notAudio.replaceWithText("not a wave file");
    // The first two failing loads aim at slot 1, which has to keep the take it already holds; the
    // third names a slot that was never added.
    EXPECT_FALSE(bank.loadTakeWav(1, notAudio, 0.0));
    EXPECT_FALSE(bank.loadTakeWav(1, folder.getChildFile("missing.wav"), 0.0));
    EXPECT_FALSE(bank.loadTakeWav(5, file, 0.0));
    EXPECT_TRUE(bank.slotHasTake(1));
}

TEST(VocalBank, TakeFileWithLyingLengthsReadsOnlyWhatItHolds)
{
    using namespace audiobytes;
    const auto folder = sandbox::freshFolder("lying-take");
    const Chunk monoFormat { "fmt ", wavFormat(1, 1, 44100, 16), {} };
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // The file holds 800 samples of 2 bytes, 1600 bytes, whatever its header claims. The cue row
    // claims 4 + 262144 x 24 = 6291460 bytes after the samples, which must not disturb the samples
    // before it.
    const Case cases[] {
        { "data chunk claiming 16 MB", wav({ monoFormat, { "data", pcm16Ramp(800, 1), 1u << 24 } }) },
        { "data chunk claiming 4 GB", wav({ monoFormat, { "data", pcm16Ramp(800, 1), 0xFFFFFFFFu } }) },
        { "cue points claimed after the samples",
          monoWav(800, { { "cue ", cuePointsClaimed(262144), 4 + 262144 * 24 } }) },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile("vocal_0.wav");
        ASSERT_TRUE(writeTo(file, c.bytes));
        juce::AudioBuffer<float> take;
        double rate = 0.0;
        ASSERT_TRUE(readTakeWavFile(file, take, rate)) << c.name;
        EXPECT_EQ(take.getNumSamples(), 800) << c.name;
        EXPECT_FLOAT_EQ(take.getSample(0, 799), rampSample(799)) << c.name;
        EXPECT_EQ(rate, 44100.0) << c.name;
    }
}

TEST(VocalBank, RemovingAllSlotsStartsTheBankAfresh)
{
    VocalBank bank;
    bank.prepare(hostRate, 256);
    bank.addSlot();
    bank.addSlot();
    recordTake(bank, 1, hostRate, 0.0, std::vector<float>(1000, 0.5f));
    // Slot 0 is recording and slot 1 has a take, so removal has to end the capture as well as drop
    // the audio. Slots added afterwards count from 0 again and start empty.
    ASSERT_TRUE(bank.startCapture(0, hostRate, 0.0, 1.0));

    bank.removeAllSlots();

    EXPECT_EQ(bank.getSlotCount(), 0);
    EXPECT_EQ(bank.getRecordingSlot(), -1);
    EXPECT_EQ(bank.addSlot(), 0);
    EXPECT_EQ(bank.addSlot(), 1);
    EXPECT_FALSE(bank.slotHasTake(1));
    EXPECT_EQ(mixBlock(bank, 256, 0.0).getMagnitude(0, 256), 0.0f);
}

TEST(VocalBank, HostRateFallsBackWhenNotAboveOne)
{
    struct Case
    {
        double given;
        double kept;
    };
    static constexpr Case cases[] = { { 48000.0, 48000.0 }, { 1.0, 44100.0 }, { 0.0, 44100.0 }, { -5.0, 44100.0 } };

    for (const auto& row : cases)
    {
        VocalBank bank;
        bank.prepare(row.given, 512);
        EXPECT_EQ(bank.getHostSampleRate(), row.kept) << row.given;
    }
}

TEST(VocalBank, MixingAndCapturingAllocateNothing)
{
    if (! allocationHooksAvailable())
        GTEST_SKIP() << "allocation hooks need the sanitizer runtime";
    // Shows that the hooks see a buffer's allocation; otherwise a count of 0 at the end would mean
    // nothing.
    ASSERT_GT(allocationsDuring([] { juce::AudioBuffer<float> probe(1, 16); }), 0);

    VocalBank bank;
    bank.prepare(hostRate, 256);
    for (int slot = 0; slot < 3; ++slot)
        bank.addSlot();
    recordTake(bank, 0, 48000.0, 0.0, rampSamples(20000, 1.0e-5f));
    recordTake(bank, 1, hostRate, 0.0, std::vector<float>(20000, 0.25f));
    ASSERT_TRUE(bank.startCapture(2, 1000.0, 0.0, 1.0)); // fills after 1000 samples

    juce::AudioBuffer<float> shortBlock(2, 256);
    juce::AudioBuffer<float> longBlock(2, 1000); // longer than the prepared scratch
    RecordingRack rack;
    // The rack's own list must not grow during the measurement. Four short blocks with two audible
    // slots make 8 calls, well within 64.
    rack.channels.reserve(64);
    SoloState solo;
    solo.vocals[1] = true;
    const auto input = rampSamples(1200, 1.0e-4f);
    const float* inputs[] = { input.data() };
    const juce::AudioIODeviceCallbackContext context {};

    // Four blocks of 300 go into a capture with room for 1000, so filling up and closing the take
    // happen inside the measured part too. The buffers and the input are made beforehand to keep
    // them out of the count.
    const long allocations = allocationsDuring(
        [&]
        {
            for (int block = 0; block < 4; ++block)
            {
                shortBlock.clear();
                bank.mixInto(shortBlock, {}, &rack, block * 0.01, Tempo(120.0), hostRate);
                longBlock.clear();
                bank.mixInto(longBlock, solo, nullptr, block * 0.01, Tempo(120.0), hostRate);
            }
            for (int offset = 0; offset < 1200; offset += 300)
            {
                const float* block[] = { inputs[0] + offset };
                bank.audioDeviceIOCallbackWithContext(block, 1, nullptr, 0, 300, context);
            }
        });

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(bank.getRecordingSlot(), -1);
    EXPECT_TRUE(bank.slotHasTake(2));
    EXPECT_GT(shortBlock.getMagnitude(0, 256), 0.0f);
    // Sample 999 lies far beyond the prepared 256, and with slot 1 soloed and no rack it holds
    // that take's level of 0.25.
    EXPECT_NEAR(longBlock.getSample(0, 999), 0.25f, 1.0e-6f);
}

TEST(VocalBank, AStereoMicrophoneFillsAThousandSampleTakeInTwoBlocksFromItsFirstChannel)
{
    VocalBank bank;
    bank.addSlot();
    ASSERT_TRUE(bank.startCapture(0, 1000.0, 0.0, 1.0)); // room for 1,000 samples
    const auto left = rampSamples(1536, 1.0e-4f);
    // A level far from the ramp, which ends near 0.15, so samples taken from or mixed with the
    // second channel would miss the tolerance.
    const std::vector<float> right(1536, 0.9f);
    float outputChannel[512] {};
    float* outputs[] = { outputChannel };
    const juce::AudioIODeviceCallbackContext context {};

    for (int block = 0; block < 3; ++block)
    {
        const float* inputs[] = { left.data() + block * 512, right.data() + block * 512 };
        bank.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 1, 512, context);
        // Block 0 stores 512 samples, block 1 stores the remaining 488 and ends the capture, and
        // block 2 is ignored.
        EXPECT_EQ(bank.getRecordingSlot(), block == 0 ? 0 : -1) << block;
        EXPECT_EQ(bank.slotHasTake(0), block > 0) << block;
    }

    const auto file = sandbox::freshFolder("stereo-microphone").getChildFile("take.wav");
    ASSERT_EQ(bank.saveTakeWav(0, file), file.getFullPathName());
    const auto saved = readBack(file);
    ASSERT_EQ(saved.take.getNumChannels(), 1);
    ASSERT_EQ(saved.take.getNumSamples(), 1000);
    EXPECT_NEAR(saved.take.getSample(0, 999), left[999], wavTolerance);
    EXPECT_NEAR(saved.take.getSample(0, 511), left[511], wavTolerance);
}
