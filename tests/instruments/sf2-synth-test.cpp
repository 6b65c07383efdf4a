/*
 * Measures what the SoundFont synthesiser plays: pitch, level, envelopes, filters, voice handling
 * and the point where a voice may be dropped. Most tests get a synthesiser from sineSynth, start
 * notes, pull interleaved stereo through renderFrames and compare the left channel with a computed
 * value or with a second synthesiser. Rendering advances the voices, so any comparison needs two
 * instances or a reset between notes. The later tests drive the filter, envelope and LFO types
 * directly, setting their block-by-block shortcuts against the exact formula.
 */
#include "instruments/sf2-synth.h"
#include "test-fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
// Goes through the file image and the loader, not straight to FontData, so the generators act as
// they would from a file. The global gain is 0 dB, which lets tests add their own.
std::unique_ptr<sf2::Synthesiser> sineSynth(const test_fonts::Options& options = {})
{
    const auto image = sf2::writeFont(test_fonts::sineFont(options));
    juce::String error;
    auto font = sf2::loadFontData(image.getData(), image.getSize(), sf2::AttenuationRule::standard, error);
    EXPECT_NE(font, nullptr) << error;
    auto synth = std::make_unique<sf2::Synthesiser>(font);
    synth->setOutput(sf2::OutputMode::stereoInterleaved, 44100.0, 0.0f);
    return synth;
}

// Renders in pieces of up to 256 frames; 22,050 frames are 86 full pieces and one of 34. The
// result holds two floats per frame, left first.
std::vector<float> renderFrames(sf2::Synthesiser& synth, int frames)
{
    std::vector<float> out(2 * (size_t) frames);
    for (int done = 0; done < frames; done += 256)
        synth.render(out.data() + 2 * done, std::min(256, frames - done));
    return out;
}

// Takes start and count in frames and reads every second float, the left channel.
double leftRms(const std::vector<float>& out, int start, int count)
{
    double sum = 0;
    for (int i = start; i < start + count; ++i)
        sum += (double) out[2 * (size_t) i] * out[2 * (size_t) i];
    return std::sqrt(sum / count);
}

// Frequency from the mean distance of rising zero crossings.
double zeroCrossingFrequency(const std::vector<float>& out, int start, int count, double rate)
{
    // A negative first means that no crossing has been seen yet.
    double first = -1, last = -1;
    int crossings = 0;
    for (int i = start + 1; i < start + count; ++i)
    {
        const auto a = out[2 * (size_t) (i - 1)], b = out[2 * (size_t) i];
        if (a < 0 && b >= 0)
        {
            // Places the crossing between the two frames on a straight line: a = -1 and b = 3 give
            // 0.25 of a frame after i - 1.
            const auto at = i - 1 + a / (a - b);
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    // The first crossing is not counted, so crossings is the number of whole periods between first
    // and last. With fewer than two crossings this is 0 / 0, and the NaN makes the caller's
    // EXPECT_NEAR fail.
    return crossings * rate / (last - first);
}
} // namespace

TEST(Sf2Synthesiser, keyAndRootSetThePitch)
{
    auto synth = sineSynth();
    for (int key : { 57, 69, 76 })
    {
        // Clears the previous key, whose tone would add crossings of its own.
        synth->reset();
        synth->noteOn(0, key, 1.0f);
        const auto out = renderFrames(*synth, 22050);
        // The stored sine sounds at 441 Hz on its root key, and each octave of twelve keys doubles
        // that.
        const auto expected = 441.0 * std::exp2((key - test_fonts::kRootKey) / 12.0);
        const auto measured = zeroCrossingFrequency(out, 2000, 20000, 44100.0);
        // The error is in cents, hundredths of a semitone, so the tolerance is the same at each
        // pitch.
        EXPECT_NEAR(1200.0 * std::log2(measured / expected), 0.0, 1.0) << key;
    }
}

TEST(Sf2Synthesiser, noteOnStampsItsSerialOnEveryVoiceItStarts)
{
    auto synth = sineSynth();
    const auto first = synth->nextNoteOnSerial();
    EXPECT_TRUE(synth->noteOn(0, 60, 1.0f));
    EXPECT_EQ(synth->nextNoteOnSerial(), first + 1);
    EXPECT_TRUE(synth->noteOn(0, 64, 1.0f));
    // Voices are listed in the order they started, each with the serial that nextNoteOnSerial
    // announced before its note.
    EXPECT_EQ(synth->voiceNoteOnSerial(0), first);
    EXPECT_EQ(synth->voiceNoteOnSerial(1), first + 1);
    // A preset the font lacks and a velocity of zero are both refused, and neither adds a voice.
    EXPECT_FALSE(synth->noteOn(5, 64, 1.0f));
    EXPECT_FALSE(synth->noteOn(0, 64, 0.0f));
    EXPECT_EQ(synth->activeVoiceCount(), 2);
}

TEST(Sf2Synthesiser, voiceLimitStealsTheOldestVoice)
{
    auto synth = sineSynth();
    synth->setVoiceLimit(4);
    // Ten keys against a limit of four: four voices sound at the end, and the pool has not grown.
    for (int key = 40; key < 50; ++key)
        synth->noteOn(0, key, 1.0f);
    EXPECT_EQ(synth->activeVoiceCount(), 4);
    EXPECT_EQ(synth->voiceCapacity(), 4);
}

TEST(Sf2Synthesiser, attenuationRuleScalesGenerator48)
{
    struct Case
    {
        sf2::AttenuationRule rule;
        int centibels;
        double expectedDb;
    };
    // The standard rule reads centibels, so 60 is 6 dB. The tenth scale divides by ten once more,
    // so 600 is 6 dB. It also stops at 1440, which is why 5000 gives the same 14.4 dB.
    const Case cases[] = { { sf2::AttenuationRule::standard, 60, -6.0 },
                           { sf2::AttenuationRule::tenthScale, 600, -6.0 },
                           { sf2::AttenuationRule::tenthScale, 1440, -14.4 },
                           { sf2::AttenuationRule::tenthScale, 5000, -14.4 } };
    for (const auto& c : cases)
    {
        test_fonts::Options options;
        options.attenuationCentibels = c.centibels;
        juce::String error;
        const auto image = sf2::writeFont(test_fonts::sineFont(options));
        auto font = sf2::loadFontData(image.getData(), image.getSize(), c.rule, error);
        ASSERT_NE(font, nullptr);
        // The region stores attenuation as a positive number, hence the changed sign.
        EXPECT_NEAR(font->regions[0].attenuationDb, -c.expectedDb, 1e-4);
    }
}

TEST(Sf2Synthesiser, globalAndVoiceGainsAreDecibels)
{
    auto reference = sineSynth();
    reference->noteOn(0, 69, 1.0f);
    const auto base = leftRms(renderFrames(*reference, 8192), 4096, 4096);

    auto quieter = sineSynth();
    quieter->setOutput(sf2::OutputMode::stereoInterleaved, 44100.0, -6.0f);
    quieter->noteOn(0, 69, 1.0f);
    // Voice gain belongs to a voice that already plays, so it follows the note-on. The -3 dB adds
    // to the -6 dB of the output for -9 dB in all.
    quieter->addVoiceGainDb(0, -3.0f);
    const auto level = leftRms(renderFrames(*quieter, 8192), 4096, 4096);
    EXPECT_NEAR(20.0 * std::log10(level / base), -9.0, 0.05);
}

TEST(Sf2Synthesiser, noteOffReleasesAndResetCutsAtOnce)
{
    auto synth = sineSynth();
    synth->noteOn(0, 69, 1.0f);
    renderFrames(*synth, 4096);
    // Key 68 is not sounding, and its note-off must not release key 69.
    synth->noteOff(0, 68);
    EXPECT_GT(leftRms(renderFrames(*synth, 1024), 0, 1024), 0.01);
    synth->noteOff(0, 69);
    // One second covers the whole release: the start is still audible, the end is silent and the
    // voice has gone.
    const auto tail = renderFrames(*synth, 44100);
    EXPECT_GT(leftRms(tail, 0, 1024), 0.01);
    EXPECT_LT(leftRms(tail, 40000, 4000), 1e-5);
    EXPECT_EQ(synth->activeVoiceCount(), 0);

    synth->noteOn(0, 69, 1.0f);
    renderFrames(*synth, 1024);
    synth->reset();
    EXPECT_EQ(synth->activeVoiceCount(), 0);
    // Exactly zero, because reset leaves no fade behind.
    EXPECT_EQ(leftRms(renderFrames(*synth, 256), 0, 256), 0.0);
}

TEST(Sf2Synthesiser, copiesShareTheFontAndOwnTheirVoices)
{
    auto master = sineSynth();
    master->setVoiceLimit(8);
    auto copy = master->copy();
    // The addresses are compared: the sample data exists once however many copies play it.
    EXPECT_EQ(&copy->font(), &master->font());
    EXPECT_EQ(copy->voiceCapacity(), 8);
    copy->noteOn(0, 60, 1.0f);
    EXPECT_EQ(copy->activeVoiceCount(), 1);
    EXPECT_EQ(master->activeVoiceCount(), 0);
}

TEST(Sf2Synthesiser, copiesFromOneVoiceStoreKeepTheirVoicesApartAndStopWhenItIsFull)
{
    auto master = sineSynth();
    // Set before the copies are made, since they take their output settings from the master; the
    // 48,000 Hz is checked below.
    master->setOutput(sf2::OutputMode::stereoInterleaved, 48000.0, -6.0f);
    const auto store = sf2::Synthesiser::makeVoiceStore(6);
    auto first = master->copy(store, 4);
    auto second = master->copy(store, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Four and two voices have used up the store of six, so even one more is refused. A copy
    // without voices is refused too, though its store is empty.
    EXPECT_EQ(master->copy(store, 1), nullptr);
    EXPECT_EQ(master->copy(sf2::Synthesiser::makeVoiceStore(4), 0), nullptr);
    EXPECT_EQ(&second->font(), &master->font());
    EXPECT_EQ(second->sampleRate(), 48000.0);
    EXPECT_EQ(first->voiceCapacity(), 4);
    EXPECT_EQ(second->voiceCapacity(), 2);

    // Every voice of each copy sounding, and stealing, touches nothing of the other.
    for (int key = 40; key < 46; ++key)
        first->noteOn(0, key, 1.0f);
    EXPECT_EQ(first->activeVoiceCount(), 4);
    EXPECT_EQ(second->activeVoiceCount(), 0);
    second->noteOn(0, 70, 1.0f);
    EXPECT_EQ(renderFrames(*first, 256).size(), 512u);
    EXPECT_EQ(first->activeVoiceCount(), 4);
    EXPECT_EQ(second->activeVoiceCount(), 1);
    second->reset();
    EXPECT_EQ(first->activeVoiceCount(), 4);

    // A new limit gives the copy voices of its own; the store's copies live on without the store.
    first->setVoiceLimit(3);
    EXPECT_EQ(first->voiceCapacity(), 3);
    // The sounding voices do not move to the new set; they are dropped.
    EXPECT_EQ(first->activeVoiceCount(), 0);
    // The second copy must play on after the synthesiser it came from is destroyed.
    master.reset();
    second->noteOn(0, 72, 1.0f);
    EXPECT_GT(leftRms(renderFrames(*second, 1024), 512, 512), 0.01);
}

TEST(Sf2Synthesiser, lowPassDampsHighNotes)
{
    auto open = sineSynth();
    test_fonts::Options closed;
    closed.filterCutoffCents = 6000; // about 260 Hz
    auto filtered = sineSynth(closed);
    open->noteOn(0, 93, 1.0f);
    filtered->noteOn(0, 93, 1.0f);
    const auto openLevel = leftRms(renderFrames(*open, 8192), 4096, 4096);
    const auto filteredLevel = leftRms(renderFrames(*filtered, 8192), 4096, 4096);
    // Key 93 is nominally 1,760 Hz, about 2.7 octaves above the cutoff. Two poles take some 12 dB
    // per octave, so about 33 dB is expected.
    EXPECT_LT(20.0 * std::log10(filteredLevel / openLevel), -30.0);
}

TEST(Sf2Synthesiser, playbackInterpolatesBetweenFramesAndWrapsAtTheLoop)
{
    test_fonts::Options options;
    options.lengthFrames = 4400; // loops every 4,300 frames of the sample
    const auto font = test_fonts::sineFont(options);
    const auto& sample = font.samples.front();
    // The reference player, in double precision: it folds the position into the loop and
    // interpolates linearly between two stored frames.
    const auto sampleAt = [&](double position) {
        const auto loopLength = (double) (sample.loopEnd - sample.loopStart);
        // A position exactly at loopEnd folds to loopStart, so loopEnd itself is never played.
        if (position >= sample.loopEnd)
            position = sample.loopStart + std::fmod(position - sample.loopStart, loopLength);
        const auto index = (size_t) position;
        // The neighbour of the loop's last frame is the loop's first, not the frame stored after
        // it; otherwise each pass would click.
        const auto next = index + 1 < sample.loopEnd ? index + 1 : (size_t) sample.loopStart;
        const double first = font.sampleData[index];
        return first + (font.sampleData[next] - first) * (position - (double) index);
    };

    // At the root key the sample plays at its own rate: every output frame is a stored frame
    // times the gain, with nothing but the product's rounding between them.
    for (int key : { test_fonts::kRootKey, 62, 70, 81, 90 })
    {
        auto synth = sineSynth(options);
        synth->noteOn(0, key, 1.0f);
        constexpr int kFrames = 12000, kSettled = 128; // after the attack and the first gain ramp
        const auto out = renderFrames(*synth, kFrames);
        // Sample frames per output frame: 1 at the root key, 2 an octave above.
        const auto step = std::exp2((key - test_fonts::kRootKey) / 12.0);
        double product = 0, power = 0, peak = 0;
        for (int n = kSettled; n < kFrames; ++n)
        {
            const auto expected = sampleAt(n * step);
            product += out[2 * (size_t) n] * expected;
            power += expected * expected;
            peak = std::max(peak, std::abs((double) out[2 * (size_t) n]));
        }
        // The least-squares gain between output and reference, so the test needs to know nothing
        // of the level or pan in use.
        const auto gain = product / power;
        double worst = 0;
        for (int n = kSettled; n < kFrames; ++n)
            worst = std::max(worst, std::abs(out[2 * (size_t) n] - gain * sampleAt(n * step)));
        // The limit is relative to the peak. Other keys get a wider one because rounding of the
        // position and the interpolation come in.
        EXPECT_LT(worst, (key == test_fonts::kRootKey ? 1e-6 : 1e-4) * peak) << key;
    }
}

TEST(Sf2Synthesiser, lowPassRunsMatchTheFrameByFrameFilter)
{
    // The run lengths below add up to this size (64 + 3 + 17 + 8 + 111 = 203) and have to be
    // changed with it.
    std::vector<float> input(203);
    uint32_t state = 1;
    for (auto& value : input)
        value = (float) ((state = state * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1.0f;

    for (double cutoff : { 0.01, 0.1, 0.4 })
    {
        sf2::LowPass byFrame, byRun;
        byFrame.inverseQ = byRun.inverseQ = sf2::inverseQForCentibels(60);
        byFrame.setup(0.2);
        byRun.setup(0.2);
        byFrame.setup(cutoff); // a second design must replace the first
        byRun.setup(cutoff);
        std::vector<float> output(input.size());
        size_t done = 0;
        // Uneven lengths test the joins: the filter's memory has to carry from one run to the
        // next.
        for (size_t length : { 64, 3, 17, 8, 111 })
        {
            byRun.processBlock(input.data() + done, output.data() + done, (int) length);
            done += length;
        }
        for (size_t i = 0; i < input.size(); ++i)
            EXPECT_NEAR(output[i], byFrame.process(input[i]), 1e-4f) << cutoff << " frame " << i;
    }
}

namespace
{
constexpr float kNoiseFloor = 0.00003f; // -90 dB of full scale
constexpr int kChunk = 256;

struct Played
{
    std::vector<float> out;
    int silentFrom = -1; // the end of the first render after which no voice plays
};

// Both frame counts must be multiples of kChunk. Each render writes a full chunk, and the note-off
// is sent only when done equals holdFrames. A hold as long as the total means the key is never
// released.
Played playNote(sf2::Synthesiser& synth, float gainDb, int holdFrames, int totalFrames)
{
    synth.noteOn(0, 69, 1.0f);
    synth.addVoiceGainDb(0, gainDb);
    Played played { std::vector<float>(2 * (size_t) totalFrames) };
    for (int done = 0; done < totalFrames; done += kChunk)
    {
        if (done == holdFrames)
            synth.noteOff(0, 69);
        synth.render(played.out.data() + 2 * done, kChunk);
        // Tested after the render, so the result is the end of the chunk in which the last voice
        // stopped.
        if (played.silentFrom < 0 && synth.activeVoiceCount() == 0)
            played.silentFrom = done + kChunk;
    }
    return played;
}
} // namespace

TEST(Sf2Synthesiser, voicesEndWhenTheyCanNoLongerBeHeard)
{
    struct Case
    {
        const char* name;
        float gainDb;
        int sustainCentibels;
        int holdFrames;
        bool endsWellBeforeTheEnvelope;
    };
    constexpr int kTotal = 80 * kChunk; // the 0.3 s release ends by frame 4,096 + 13,230
    // The last case ends with the key still down: -60 dB of gain and a sustain 30 dB lower make
    // -90 dB, and the sine peaks at about half of full scale, another 6 dB down.
    const Case cases[] = { { "quiet release", -40.0f, 0, 4096, true },
                           { "loud release", 0.0f, 0, 4096, false },
                           { "quiet sustain", -60.0f, 300, kTotal, true } };
    for (const auto& c : cases)
    {
        test_fonts::Options options;
        options.sustainCentibels = c.sustainCentibels;
        auto synth = sineSynth(options);
        // The same font with a sample that seems far too loud to ever fall below the floor:
        // the voice then plays on until its envelope ends, as without the floor.
        auto unbounded = std::make_shared<sf2::FontData>(synth->font());
        unbounded->regions[0].peakLevel = unbounded->regions[0].tailPeakLevel = 1e9f;
        sf2::Synthesiser reference(unbounded);
        reference.setOutput(sf2::OutputMode::stereoInterleaved, 44100.0, 0.0f);

        const auto floored = playNote(*synth, c.gainDb, c.holdFrames, kTotal);
        const auto full = playNote(reference, c.gainDb, c.holdFrames, kTotal);
        ASSERT_GT(floored.silentFrom, 0) << c.name;
        size_t firstDifference = 0;
        // Up to the cut the two outputs must be identical bit for bit, so the first unequal float
        // marks the cut. The index counts floats, not frames.
        while (firstDifference < full.out.size() && floored.out[firstDifference] == full.out[firstDifference])
            ++firstDifference;
        ASSERT_LT(firstDifference, full.out.size()) << c.name;
        float cutPeak = 0, referencePeak = 0;
        for (auto i = firstDifference; i < full.out.size(); ++i)
        {
            cutPeak = std::max(cutPeak, std::abs(floored.out[i]));
            referencePeak = std::max(referencePeak, std::abs(full.out[i]));
        }
        // From the cut on, one output is all zeros while the other is still above zero but under
        // the floor: something was cut, and nothing that counts as audible.
        EXPECT_EQ(cutPeak, 0.0f) << c.name;
        EXPECT_LT(referencePeak, kNoiseFloor) << c.name;
        EXPECT_GT(referencePeak, 0.0f) << c.name;
        // The held reference never falls silent, so its end is put one chunk after the total.
        const auto referenceEnd = full.silentFrom < 0 ? kTotal + kChunk : full.silentFrom;
        EXPECT_LE(floored.silentFrom, referenceEnd) << c.name;
        // Ten chunks are 2,560 frames, about 58 ms, which separates a voice ended early from one
        // that ran to about the end of its envelope.
        if (c.endsWellBeforeTheEnvelope)
            EXPECT_LT(floored.silentFrom, referenceEnd - 10 * kChunk) << c.name;
        else
            EXPECT_GT(floored.silentFrom, referenceEnd - 10 * kChunk) << c.name;
    }
}

TEST(Sf2Synthesiser, aResonantFilterRingsOutOverASilentLoop)
{
    // A click, then a silent loop: everything heard after the loop start is the filter
    // ringing with the click, which the floor must not cut while it is still audible.
    test_fonts::Options options;
    options.filterCutoffCents = 7940; // about 800 Hz
    auto file = test_fonts::sineFont(options);
    file.sampleData.assign(4100 + 46, 0);
    // Eight frames of alternating sign form the click, well before the loop start at 200.
    for (int i = 0; i < 8; ++i)
        file.sampleData[(size_t) i] = (int16_t) (i % 2 == 0 ? 30000 : -30000);
    auto& sample = file.samples.front();
    sample.end = 4000;
    sample.loopStart = 200;
    sample.loopEnd = 4000;
    // Inserted before the last generator, because the sample link has to close an instrument zone.
    // A Q of 200 centibels is a 20 dB resonance, enough for a long ring.
    file.instrumentGenerators.insert(file.instrumentGenerators.end() - 1, test_fonts::generator(sf2::initialFilterQ, 200));
    const auto image = sf2::writeFont(file);
    juce::String error;
    auto font = sf2::loadFontData(image.getData(), image.getSize(), sf2::AttenuationRule::standard, error);
    ASSERT_NE(font, nullptr) << error;
    auto unbounded = std::make_shared<sf2::FontData>(*font);
    unbounded->regions[0].peakLevel = unbounded->regions[0].tailPeakLevel = 1e9f;

    std::vector<float> outputs[2];
    int index = 0;
    // Output 0 is from the font as loaded, output 1 from the one whose voices play on regardless
    // of the floor.
    for (const std::shared_ptr<const sf2::FontData>& data : { font, std::shared_ptr<const sf2::FontData>(unbounded) })
    {
        sf2::Synthesiser synth(data);
        synth.setOutput(sf2::OutputMode::stereoInterleaved, 44100.0, 0.0f);
        synth.noteOn(0, test_fonts::kRootKey, 1.0f);
        outputs[index++] = renderFrames(synth, 16 * 64);
    }
    int audibleFrames = 0;
    for (size_t i = 0; i < outputs[1].size(); ++i)
        if (std::abs(outputs[1][i]) >= kNoiseFloor)
        {
            ++audibleFrames;
            // Wherever the unbounded voice is audible, the other must match it exactly, so a voice
            // cut too soon fails here.
            ASSERT_EQ(outputs[0][i], outputs[1][i]) << "frame " << i / 2;
        }
    // The count runs over both channels, so 512 floats stand for 256 frames.
    EXPECT_GT(audibleFrames, 2 * 256); // the ring lasts well past the loop start
}

TEST(Sf2Synthesiser, twoChannelRenderMatchesTheInterleavedOne)
{
    test_fonts::Options options;
    // Off centre, so that swapped channels or one channel copied to both would show.
    options.pan = -300;
    auto interleaved = sineSynth(options);
    auto planar = sineSynth(options);
    for (auto* synth : { interleaved.get(), planar.get() })
    {
        synth->noteOn(0, 64, 0.8f);
        synth->noteOn(0, 71, 0.5f);
    }
    // 1,000 frames are 15 blocks of 64 and 40 over. Three passes also check how each render
    // resumes after that remainder.
    constexpr int kFrames = 1000; // not whole blocks, nor whole chunks of them
    std::vector<float> out(2 * kFrames), left(kFrames), right(kFrames);
    for (int pass = 0; pass < 3; ++pass)
    {
        interleaved->render(out.data(), kFrames);
        planar->render(left.data(), right.data(), kFrames);
        for (int i = 0; i < kFrames; ++i)
        {
            ASSERT_EQ(out[2 * (size_t) i], left[(size_t) i]) << pass << " frame " << i;
            ASSERT_EQ(out[2 * (size_t) i + 1], right[(size_t) i]) << pass << " frame " << i;
        }
    }
    double leftPower = 0, rightPower = 0;
    for (int i = 0; i < kFrames; ++i)
    {
        leftPower += (double) left[(size_t) i] * left[(size_t) i];
        rightPower += (double) right[(size_t) i] * right[(size_t) i];
    }
    // Four times the power is 6 dB.
    EXPECT_GT(leftPower, 4.0 * rightPower); // panned left
}

TEST(Sf2Synthesiser, fontsKnowTheLoudestSampleOfTheWholeSampleAndOfItsTail)
{
    auto font = test_fonts::sineFont({});
    // Doubles the first period from a peak of 16000 to 32000, which still fits 16 bits. The tail
    // level covers the sound from the loop start on, so it must stay at 16000.
    for (int i = 0; i < test_fonts::kPeriodFrames; ++i) // before the loop start
        font.sampleData[(size_t) i] = (int16_t) (2 * font.sampleData[(size_t) i]);
    const auto image = sf2::writeFont(font);
    juce::String error;
    const auto data = sf2::loadFontData(image.getData(), image.getSize(), sf2::AttenuationRule::standard, error);
    ASSERT_NE(data, nullptr) << error;
    EXPECT_EQ(data->regions[0].peakLevel, 32000.0f / 32768.0f);
    EXPECT_EQ(data->regions[0].tailPeakLevel, 16000.0f / 32768.0f);
}

TEST(Sf2Synthesiser, theLoudestSampleMayBeNegativeDownToFullScale)
{
    // -32768 has no positive counterpart in 16 bits, so its magnitude has to be taken in a wider
    // type to reach 1.0.
    for (const auto& [lowest, peak] : { std::pair { -20000, 20000.0f / 32768.0f }, { -32768, 1.0f } })
    {
        auto font = test_fonts::sineFont({});
        font.sampleData[(size_t) test_fonts::kPeriodFrames / 2 + 3] = (int16_t) lowest; // before the loop start
        const auto image = sf2::writeFont(font);
        juce::String error;
        const auto data = sf2::loadFontData(image.getData(), image.getSize(), sf2::AttenuationRule::standard, error);
        ASSERT_NE(data, nullptr) << error;
        EXPECT_EQ(data->regions[0].peakLevel, peak) << lowest;
        EXPECT_EQ(data->regions[0].tailPeakLevel, 16000.0f / 32768.0f) << lowest;
    }
}

TEST(Sf2Synthesiser, resonancePeakBoundsTheLowPassAtEveryCutoff)
{
    for (int centibels : { 0, 60, 200, 480 })
        for (double cutoff : { 0.01, 0.05, 0.3, 0.49 })
        {
            sf2::LowPass filter;
            filter.inverseQ = sf2::inverseQForCentibels(centibels);
            filter.setup(cutoff);
            // The filter's gain at one angular frequency, from its transfer function at z^-1 =
            // e^(-j * omega).
            const auto gainDb = [&](double omega) {
                const std::complex<double> z1 = std::polar(1.0, -omega), z2 = z1 * z1;
                const auto response = ((double) filter.b0 + (double) filter.b1 * z1 + (double) filter.b2 * z2)
                                      / (1.0 + (double) filter.a1 * z1 + (double) filter.a2 * z2);
                return 20.0 * std::log10(std::abs(response));
            };
            // A coarse sweep, then a fine one around its loudest point.
            constexpr double kPi = 3.14159265358979;
            constexpr int kPoints = 20000;
            int best = 1;
            for (int i = 1; i < kPoints; ++i)
                if (gainDb(kPi * i / kPoints) > gainDb(kPi * best / kPoints))
                    best = i;
            double loudest = -1000;
            // Searches one coarse step to either side in thousandths of a step. With best at 1
            // this reaches down to frequency 0, where a filter without resonance is loudest.
            for (int i = -1000; i <= 1000; ++i)
                loudest = std::max(loudest, gainDb(kPi * (best + i / 1000.0) / kPoints));
            const auto bound = sf2::resonancePeakDb(filter.inverseQ);
            EXPECT_LE(loudest, bound + 0.01) << centibels << " cB at " << cutoff;
            // The bound has to be close as well as safe to use: a loose one would keep voices
            // going long after they fade.
            EXPECT_GT(loudest, bound - 0.1) << centibels << " cB at " << cutoff;
        }
}

// The block-to-block gain factor against the envelope's own exponential, through attack,
// decay, sustain and release, with whole and partial blocks and a release cut short.
TEST(Sf2Synthesiser, volumeGainFollowsTheEnvelopeWithinFloatRounding)
{
    constexpr double kBlock = 64.0 / 44100.0;
    sf2::EnvelopeSettings settings;
    settings.attack = 0.01;
    settings.hold = 0.02;
    settings.decay = 1.3;
    settings.sustain = -37.5;
    settings.release = 2.7;
    sf2::Envelope envelope;
    envelope.start(settings, true);
    sf2::EnvelopeGain follower;
    int followed = 0;
    // The block limit only stops an envelope that would never finish.
    for (int block = 0; block < 20000 && ! envelope.isFinished(); ++block)
    {
        // About 2.9 s in, long after attack, hold and decay end at 1.33 s, so the release starts
        // from sustain. The shorter release then cuts in some 0.9 s into the 2.7 s one.
        if (block == 2000)
            envelope.release();
        if (block == 2600)
            envelope.releaseWithin(0.05);
        // One block in 97 is just 17 frames long, for which the factor of a whole block would be
        // wrong.
        const bool whole = block % 97 != 50;
        const auto seconds = whole ? kBlock : 17.0 / 44100.0;
        envelope.advance(seconds);
        // Taken before next, which updates both fields; the checks below need the state the
        // follower had when it was called.
        const auto stageBefore = follower.stage;
        const auto blocksBefore = follower.blocksLeft;
        const auto gain = follower.next(envelope, whole, kBlock);
        const auto exact = (float) envelope.output();
        if (envelope.stage == sf2::Envelope::Stage::sustain)
        {
            ASSERT_EQ(gain, exact) << block;
        }
        else
        {
            // The error allowed is relative to the gain, so it is as strict deep in the release as
            // at full level.
            ASSERT_NEAR(gain, exact, 2e-6 * exact) << block;
        }
        if (! whole || envelope.stage != stageBefore)
        {
            EXPECT_EQ(gain, exact) << block;
        } // every change of stage or block length starts from the exact gain
        // Counts the whole blocks the follower entered with steps still left and no change of
        // stage.
        followed += blocksBefore > 0 && whole && envelope.stage == stageBefore ? 1 : 0;
    }
    EXPECT_TRUE(envelope.isFinished());
    EXPECT_GT(followed, 2000); // the factor, not the exponential, carried most blocks
}

// The tremolo's block-to-block factor against the exact gain, through the LFO's delay and
// several cycles, with short blocks among the whole ones.
TEST(Sf2Synthesiser, tremoloGainFollowsTheLfoWithinFloatRounding)
{
    constexpr double kBlock = 64.0 / 44100.0;
    // Both signs, since depth is subtracted: with the LFO at 1, a depth of 9.6 turns -6 dB into
    // -15.6 dB and a depth of -4 into -2 dB.
    for (const double depthDb : { 9.6, -4.0 })
    {
        sf2::Lfo lfo;
        lfo.start(-5000, -851); // about 56 ms of delay, then about 5 Hz
        sf2::TremoloGain follower;
        const double noteDb = -6.0;
        int followed = 0;
        for (int block = 0; block < 3000; ++block)
        {
            const bool whole = block % 89 != 40;
            lfo.advance(whole ? kBlock : 23.0 / 44100.0);
            const auto blocksBefore = follower.blocksLeft;
            const auto gain = follower.next(lfo, noteDb, depthDb, whole, kBlock);
            const auto exact = sf2::decibelsToGain(noteDb - lfo.value() * depthDb);
            // During the delay the LFO adds no movement, so the gain must be exact there;
            // afterwards float rounding is allowed.
            if (lfo.elapsed < lfo.delay)
            {
                ASSERT_EQ(gain, exact) << block;
            }
            else
            {
                ASSERT_NEAR(gain, exact, 2e-6 * exact) << block;
            }
            followed += blocksBefore > 0 && whole && lfo.elapsed >= lfo.delay ? 1 : 0;
        }
        // Guards against a follower that works out the exact gain each time, which would pass all
        // the checks above.
        EXPECT_GT(followed, 2000) << depthDb;
    }
}
