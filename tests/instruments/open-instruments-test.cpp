/*
 * Checks a bank that looks for one SoundFont per slot in a list of folders, plays notes on
 * numbered buses and mixes the sound into buffers the caller owns. Most tests have bankWithSlots
 * write sine fonts into a fresh folder and build a prepared bank over it. Notes then go in through
 * noteOn as a font and preset pair, and the local renderBus pulls the audio out block by block so
 * that levels and voice counts can be compared. prepare must come before the notes, because it
 * sets the sample rate and gives each bus its own copy of the fonts.
 */
#include "common/paths.h"
#include "instruments/open-instruments.h"
#include "support/hostile-files.h"
#include "support/sandbox.h"
#include "test-fonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int kBlock = 512;

// The three fields from which the rule table test gets a voice. Both strings may be null, as in
// the last case of that test.
struct Row
{
    const char* id;
    const char* category;
    int voiceKind;
};

// The new folder is the bank's one search path, so no font from elsewhere can fill a slot that a
// test left empty. The same options go into each slot's font. A failed write is recorded by
// EXPECT_TRUE, because ASSERT_TRUE cannot be used in a function that returns a value.
std::unique_ptr<OpenInstruments> bankWithSlots(const juce::String& name, std::initializer_list<int> slots,
                                               double sampleRate = 44100.0, test_fonts::Options options = {})
{
    const auto folder = sandbox::freshFolder(name);
    for (auto slot : slots)
        EXPECT_TRUE(test_fonts::writeSineFont(folder.getChildFile(instrument_slots::kSlots[(size_t) slot].fileName), options));
    auto bank = std::make_unique<OpenInstruments>(juce::Array<juce::File> { folder });
    bank->prepare(sampleRate);
    return bank;
}

// Sums in double so that thousands of small float squares keep their precision. The count must be
// above zero.
double rms(const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    double sum = 0;
    for (int i = start; i < start + count; ++i)
        sum += (double) buffer.getSample(channel, i) * buffer.getSample(channel, i);
    return std::sqrt(sum / count);
}

// Clears first because the bank adds to what the buffer holds. The last call is cut to fit: 44,100
// frames take 86 blocks of 512 and one of 68.
juce::AudioBuffer<float> renderBus(OpenInstruments& bank, int bus, int frames)
{
    juce::AudioBuffer<float> buffer(2, frames);
    buffer.clear();
    for (int start = 0; start < frames; start += kBlock)
        bank.renderBus(bus, buffer, start, std::min(kBlock, frames - start));
    return buffer;
}
} // namespace

TEST(OpenInstruments, withNoFontAnywhereEverythingIsSilent)
{
    auto bank = bankWithSlots("no-fonts", {});
    EXPECT_FALSE(bank->isReady());
    EXPECT_FALSE(bank->hasNaturalLeads());
    EXPECT_EQ(bank->statusLine(), "SF2 off");
    // A note for an empty slot must be ignored, so neither render path below may touch the cleared
    // buffer.
    bank->noteOn({ 0, 0 }, 60, 1.0f, 0, 1.0f);
    EXPECT_FALSE(bank->isBusActive(0, 0));
    juce::AudioBuffer<float> buffer(2, kBlock);
    buffer.clear();
    bank->render(buffer, 0, kBlock);
    bank->renderBus(0, buffer, 0, kBlock);
    EXPECT_EQ(buffer.getMagnitude(0, kBlock), 0.0f);
}

TEST(OpenInstruments, statusLineNamesTheLoadedLeadSlots)
{
    struct Case
    {
        std::initializer_list<int> slots;
        const char* expected;
    };
    // Slots 0, 1 and 2 each add a name, in slot order. Slots 3 to 5 add none, so { 1, 3 } shows
    // the guitar alone and { 4, 5 } reads as off although two fonts are there.
    const Case cases[] = { { { 0, 2 }, "SF2 Piano+GM" }, { { 2 }, "SF2 GM" }, { { 1, 3 }, "SF2 Guitar" },
                           { { 0, 1, 2 }, "SF2 Piano+Guitar+GM" }, { { 4, 5 }, "SF2 off" } };
    for (const auto& c : cases)
    {
        // All cases share one folder name, so freshFolder must empty it: slot 0 left over from the
        // first case would add Piano to the second.
        auto bank = bankWithSlots("status", c.slots);
        EXPECT_EQ(bank->statusLine(), c.expected);
    }
}

TEST(OpenInstruments, voiceForFollowsTheRuleTableRowByRow)
{
    struct Case
    {
        Row row;
        OpenInstruments::VoiceRef expected;
    };
    // Rules overlap, so their order matters. "studio-organ" with keys and kind 9 gets font 16,
    // while an unknown id with the same category and kind falls through to { 2, 14 }. An empty
    // expectation means that no voice is chosen. Matching is case-sensitive: "piano" with kind 1
    // gives { 0, 0 }, "Piano" gives nothing. Kind 12 is enough by itself, even with null strings.
    const Case cases[] = {
        { { "studio-grand", "piano", 12 }, { 4, 0 } },
        { { "studio-steel", "guitar", 10 }, { 5, 0 } },
        { { "studio-clean", "guitar", 10 }, { 6, 0 } },
        { { "studio-distorted", "guitar", 10 }, { 15, 0 } },
        { { "studio-organ", "keys", 9 }, { 16, 0 } },
        { { "studio-tenor-sax", "winds", 0 }, { 17, 0 } },
        { { "studio-surge", "lead", 2 }, { 7, 0 } },
        { { "studio-fifths", "lead", 8 }, { 8, 0 } },
        { { "studio-choir", "pad", 9 }, { 9, 0 } },
        { { "studio-sweep", "pad", 9 }, { 10, 0 } },
        { { "studio-fm-electric", "piano", 5 }, { 11, 0 } },
        { { "studio-kalimba", "bells", 7 }, { 12, 0 } },
        { { "studio-finger-bass", "bass", 3 }, { 13, 0 } },
        { { "studio-synth-strings", "strings", 11 }, { 14, 0 } },
        { { "bass-log", "bass", 3 }, {} },
        { { "trap-air-reed", "lead", 0 }, { 3, 0 } },
        { { "trap-shadow-ensemble", "pad", 9 }, { 3, 1 } },
        { { "trap-muted-mallet", "lead", 5 }, { 3, 2 } },
        { { "ref-trap-strings", "strings", 11 }, {} },
        { { "str-pizz", "strings", 5 }, { 2, 8 } },
        { { "pno-rhodes", "piano", 5 }, {} },
        { { "pno-grand", "keys", 1 }, { 0, 0 } },
        { { "lead-x", "lead", 12 }, { 0, 0 } },
        { { "x", "piano", 1 }, { 0, 0 } },
        { { "mel-guitar", "lead", 10 }, { 1, 0 } },
        { { "gtr-nylon", "winds", 1 }, { 1, 0 } },
        { { "x", "guitar", 1 }, { 1, 0 } },
        { { "mel-flute", "winds", 0 }, { 2, 11 } },
        { { "ctr-pluck", "counter", 11 }, {} },
        { { "arp-saw", "arp", 8 }, {} },
        { { "808-long", "808", 1 }, { 2, 6 } },
        { { "bass-sub", "bass", 1 }, { 2, 6 } },
        { { "x", "strings", 1 }, { 2, 7 } },
        { { "x", "winds", 11 }, { 2, 7 } },
        { { "x", "bells", 1 }, { 2, 2 } },
        { { "x", "winds", 7 }, { 2, 2 } },
        { { "keys-atm", "pad", 1 }, { 2, 14 } },
        { { "x", "keys", 9 }, { 2, 14 } },
        { { "x", "keys", 8 }, { 2, 12 } },
        { { "x", "keys", 1 }, {} },
        { { "Studio-Grand", "Piano", 1 }, {} },
        { { nullptr, nullptr, 12 }, { 0, 0 } },
    };
    // The mapping is asked of a bank that was never prepared, so it has to work without that call.
    const OpenInstruments bank;
    for (const auto& c : cases)
    {
        const auto ref = bank.voiceFor(c.row);
        EXPECT_EQ(ref, c.expected) << (c.row.id == nullptr ? "(null)" : c.row.id) << " -> " << ref.font << ", " << ref.preset;
    }
}

// Twelve decibels is a factor of four (20 * log10(4) = 12.04), where an unlimited gain of ten
// would give 20 dB. The bank therefore has to cap the gain at four.
TEST(OpenInstruments, gainTenPlaysTwelveDecibelsAboveGainOne)
{
    auto bank = bankWithSlots("gain", { 0 });
    bank->noteOn({ 0, 0 }, 69, 0.8f, 5, 1.0f);
    const auto unity = renderBus(*bank, 5, 8192);
    // Without the reset the first note would still sound under the second and raise its level.
    bank->reset();
    bank->noteOn({ 0, 0 }, 69, 0.8f, 5, 10.0f);
    const auto loud = renderBus(*bank, 5, 8192);
    // Only the second half is measured, which keeps the attack out of both levels.
    const auto difference = 20.0 * std::log10(rms(loud, 0, 4096, 4096) / rms(unity, 0, 4096, 4096));
    EXPECT_NEAR(difference, 12.04, 0.05);
}

TEST(OpenInstruments, zeroGainOrVelocityStartsNothing)
{
    auto bank = bankWithSlots("zero", { 0 });
    bank->noteOn({ 0, 0 }, 60, 1.0f, 2, 0.0f);
    bank->noteOn({ 0, 0 }, 60, 0.0f, 2, 1.0f);
    // Bus 64 lies just above the highest bus the other tests play on, and the next call asks for
    // preset -1. Neither may start a voice on bus 2.
    bank->noteOn({ 0, 0 }, 60, 1.0f, 64, 1.0f);
    bank->noteOn({ 0, -1 }, 60, 1.0f, 2, 1.0f);
    EXPECT_FALSE(bank->isBusActive(2, 0));
    EXPECT_EQ(bank->busFont(2, 0)->activeVoiceCount(), 0);
    EXPECT_EQ(renderBus(*bank, 2, kBlock).getMagnitude(0, kBlock), 0.0f);
}

// Velocity is limited to 1, so 2.0 must give the same level and not one twice as high.
TEST(OpenInstruments, velocityAboveOnePlaysAsOne)
{
    auto bank = bankWithSlots("velocity", { 0 });
    bank->noteOn({ 0, 0 }, 69, 1.0f, 1, 1.0f);
    const auto full = renderBus(*bank, 1, 4096);
    bank->reset();
    bank->noteOn({ 0, 0 }, 69, 2.0f, 1, 1.0f);
    const auto over = renderBus(*bank, 1, 4096);
    EXPECT_NEAR(rms(over, 0, 2048, 2048), rms(full, 0, 2048, 2048), 1e-6);
}

// A rate of 4,000 Hz is raised to 8,000 Hz, and the bank, the bus copies and the slot's own font
// must all agree on the raised value.
TEST(OpenInstruments, prepareRunsAtLeastAtEightKilohertz)
{
    auto bank = bankWithSlots("rate", { 0 }, 4000.0);
    EXPECT_EQ(bank->currentSampleRate(), 8000.0);
    EXPECT_EQ(bank->busFont(63, 0)->sampleRate(), 8000.0);
    EXPECT_EQ(bank->fontFor(0)->sampleRate(), 8000.0);
}

TEST(OpenInstruments, resetSilencesAtOnceWhileAllNotesOffLeavesTails)
{
    auto bank = bankWithSlots("reset", { 0, 2 });
    bank->noteOn({ 0, 0 }, 60, 1.0f, 7, 1.0f);
    bank->noteOn({ 2, 0 }, 64, 1.0f, 9, 1.0f);
    // Only bus 7 is rendered here. The note on bus 9 has not sounded yet when reset comes, and
    // must be dropped as well.
    renderBus(*bank, 7, 2048);
    bank->reset();
    EXPECT_FALSE(bank->isBusActive(7, 0));
    EXPECT_FALSE(bank->isBusActive(9, 2));
    EXPECT_EQ(renderBus(*bank, 7, kBlock).getMagnitude(0, kBlock), 0.0f);
    EXPECT_EQ(renderBus(*bank, 9, kBlock).getMagnitude(0, kBlock), 0.0f);

    bank->noteOn({ 0, 0 }, 60, 1.0f, 7, 1.0f);
    renderBus(*bank, 7, 2048);
    bank->allNotesOff();
    const auto tail = renderBus(*bank, 7, 2048);
    EXPECT_GT(tail.getMagnitude(0, 0, 2048), 0.01f);
    EXPECT_TRUE(bank->isBusActive(7, 0));
    // One second is longer than the font's release, so by its end the voice must have freed
    // itself.
    renderBus(*bank, 7, 44100);
    EXPECT_FALSE(bank->isBusActive(7, 0));
}

TEST(OpenInstruments, guitarSlotsGetACappedLowPass)
{
    struct Case
    {
        int slot;
        int note;
        float velocity;
        double sampleRate;
        // The cutoff stored in the font. At 13500 the font asks for no filtering, as the check on
        // slot 4 below shows.
        int cutoffCents;
        double expectedHz;
    };
    // SoundFont cutoffs are cents above 8.176 Hz, so 9000 cents is 8.176 * 2^7.5, about 1,480 Hz.
    const double fromCents = 8.176 * std::exp2(9000 / 1200.0);
    // At full velocity the cutoff is 12,300 Hz. At 16 kHz it is held to 0.45 of the rate, 7,200
    // Hz. A soft key 96 still gets six times its pitch, 6 * 2,093 = 12,558 Hz, so that its
    // overtones pass. In the last case the font's own cutoff is lower and wins.
    const Case cases[] = {
        { 5, 60, 1.0f, 44100.0, 13500, 12300.0 },
        { 6, 60, 1.0f, 16000.0, 13500, 7200.0 },
        { 5, 96, 0.1f, 44100.0, 13500, 6.0 * 440.0 * std::exp2(27 / 12.0) },
        { 6, 40, 0.5f, 44100.0, 9000, fromCents },
    };
    for (const auto& c : cases)
    {
        test_fonts::Options options;
        options.filterCutoffCents = c.cutoffCents;
        auto bank = bankWithSlots("guitar", { c.slot, 4 }, c.sampleRate, options);
        bank->noteOn({ c.slot, 0 }, c.note, c.velocity, 3, 1.0f);
        const auto* copy = bank->busFont(3, c.slot);
        ASSERT_EQ(copy->activeVoiceCount(), 1);
        const auto& filter = copy->voiceLowPass(0);
        EXPECT_TRUE(filter.active);
        // The filter keeps its cutoff as a fraction of the sample rate, hence the product: 0.45 *
        // 16,000 = 7,200.
        EXPECT_NEAR(filter.cutoff * c.sampleRate, c.expectedHz, 0.01);
        // An inverse Q of the square root of two is a response without a resonant peak.
        EXPECT_NEAR(filter.inverseQ, 1.41421356237, 1e-9);

        bank->noteOn({ 4, 0 }, c.note, c.velocity, 3, 1.0f);
        // Slot 4 holds the same font but is no guitar slot, so its filter runs only if the font
        // itself asks for one.
        EXPECT_EQ(bank->busFont(3, 4)->voiceLowPass(0).active, c.cutoffCents < 13500);
    }
}

TEST(OpenInstruments, renderFontIntoOneChannelAddsBothHalves)
{
    auto bank = bankWithSlots("mono", { 0 });
    bank->noteOn({ 0, 0 }, 69, 1.0f, 0, 1.0f);
    juce::AudioBuffer<float> stereo(2, 2048), mono(1, 2048);
    stereo.clear();
    mono.clear();
    // Rendering moves a voice on, so the mono result needs a second bank in the same starting
    // state.
    auto twin = bankWithSlots("mono-twin", { 0 });
    twin->noteOn({ 0, 0 }, 69, 1.0f, 0, 1.0f);
    EXPECT_TRUE(bank->renderFont(0, stereo, 0, 2048));
    EXPECT_TRUE(twin->renderFont(0, mono, 0, 2048));
    // The two halves are summed, not averaged, when there is a single channel to write to.
    for (int i = 0; i < 2048; i += 97)
        EXPECT_NEAR(mono.getSample(0, i), stereo.getSample(0, i) + stereo.getSample(1, i), 1e-6);
    // An empty slot, a negative slot and a render of no frames each report that nothing was
    // rendered.
    EXPECT_FALSE(bank->renderFont(1, stereo, 0, 2048));
    EXPECT_FALSE(bank->renderFont(-1, stereo, 0, 2048));
    EXPECT_FALSE(bank->renderFont(0, stereo, 0, 0));
}

TEST(OpenInstruments, busesHaveTheirOwnVoices)
{
    auto bank = bankWithSlots("buses", { 0 });
    bank->noteOn({ 0, 0 }, 60, 1.0f, 10, 1.0f);
    EXPECT_EQ(bank->busFont(10, 0)->activeVoiceCount(), 1);
    EXPECT_EQ(bank->busFont(11, 0)->activeVoiceCount(), 0);
    // The slot's own font serves as the source of the bus copies, so playing on a bus leaves it
    // without voices.
    EXPECT_EQ(bank->fontFor(0)->activeVoiceCount(), 0);
    // A note-off for the same key on another bus must leave bus 10 sounding.
    bank->noteOff({ 0, 0 }, 60, 11);
    EXPECT_EQ(renderBus(*bank, 11, kBlock).getMagnitude(0, kBlock), 0.0f);
    EXPECT_GT(renderBus(*bank, 10, kBlock).getMagnitude(0, kBlock), 0.0f);
}

TEST(OpenInstruments, aSlotFoundByALaterPrepareGetsItsBusCopiesAndTheOthersKeepTheirs)
{
    const auto folder = sandbox::freshFolder("later-slot");
    ASSERT_TRUE(test_fonts::writeSineFont(folder.getChildFile(instrument_slots::kSlots[0].fileName)));
    OpenInstruments bank(juce::Array<juce::File> { folder });
    bank.prepare(44100.0);
    // This pointer is kept across the second prepare, which therefore may not rebuild the copies
    // that exist.
    auto* pianoCopy = bank.busFont(63, 0);
    ASSERT_NE(pianoCopy, nullptr);
    EXPECT_EQ(bank.busFont(63, 1), nullptr);

    ASSERT_TRUE(test_fonts::writeSineFont(folder.getChildFile(instrument_slots::kSlots[1].fileName)));
    // Started before the second prepare, to show that a sounding voice survives the change of
    // rate.
    bank.noteOn({ 0, 0 }, 60, 1.0f, 63, 1.0f);
    bank.prepare(48000.0);
    EXPECT_EQ(bank.busFont(63, 0), pianoCopy);
    EXPECT_EQ(pianoCopy->sampleRate(), 48000.0);
    EXPECT_EQ(pianoCopy->activeVoiceCount(), 1);
    // Slot 1 was empty at the first prepare, so its copies have to be made now, for every bus and
    // at full voice capacity.
    for (int bus = 0; bus < OpenInstruments::kBusCount; ++bus)
    {
        ASSERT_NE(bank.busFont(bus, 1), nullptr) << bus;
        EXPECT_EQ(bank.busFont(bus, 1)->voiceCapacity(), OpenInstruments::kVoicesPerCopy);
    }
    bank.noteOn({ 1, 0 }, 60, 1.0f, 5, 1.0f);
    EXPECT_EQ(bank.busFont(5, 1)->activeVoiceCount(), 1);
    EXPECT_EQ(bank.busFont(6, 1)->activeVoiceCount(), 0);
}

TEST(OpenInstruments, userFolderIsSearchedBeforeResourcesAndNothingElse)
{
    const auto userFolder = paths::studioDocumentsFolder().getChildFile("Instruments");
    ASSERT_TRUE(test_fonts::writeSineFont(userFolder.getChildFile("kalimba.sf2")));
    const OpenInstruments bank;
    EXPECT_EQ(bank.findInstrumentFile("kalimba.sf2"), userFolder.getChildFile("kalimba.sf2"));
    // A name that steps out of the folder gets an empty File instead of a path.
    EXPECT_EQ(bank.findInstrumentFile("../kalimba.sf2"), juce::File());
    const auto workingCopy = juce::File::getCurrentWorkingDirectory().getChildFile("Resources/Instruments/no-such-slot.sf2");
    EXPECT_EQ(bank.findInstrumentFile(workingCopy.getFileName()), juce::File());
    // This folder is not a fresh one made for the test, so the font is removed before another bank
    // can find it.
    userFolder.getChildFile("kalimba.sf2").deleteFile();
}

namespace
{
// Installs itself as the process-wide JUCE logger while it lives and leaves no logger behind, so
// only one may exist at a time.
struct CapturedLog final : juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger(this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger(nullptr); }
    void logMessage(const juce::String& message) override { lines.add(message); }
    juce::StringArray lines;
};
} // namespace

TEST(OpenInstruments, aUserCopyThatIsNoWorkingFontGivesWayToTheBuiltInOneWithALogLine)
{
    enum class UserCopy
    {
        Pipe,
        EndlessDeviceLink,
        Corrupt
    };
    const juce::String fileName = instrument_slots::kSlots[(size_t) instrument_slots::kPiano].fileName;
    for (const auto kind : { UserCopy::Pipe, UserCopy::EndlessDeviceLink, UserCopy::Corrupt })
    {
        SCOPED_TRACE((int) kind);
        const auto userFolder = sandbox::freshFolder("user-instruments");
        const auto builtInFolder = sandbox::freshFolder("built-in-instruments");
        ASSERT_TRUE(test_fonts::writeSineFont(builtInFolder.getChildFile(fileName)));
        const auto userCopy = userFolder.getChildFile(fileName);
        if (kind == UserCopy::Pipe)
            hostile::makePipe(userCopy);
        else if (kind == UserCopy::EndlessDeviceLink)
            hostile::makeEndlessDeviceLink(userCopy);
        else
            ASSERT_TRUE(userCopy.replaceWithText("RIFF and then nothing a SoundFont needs"));

        // Declared before the bank so that it catches lines from the bank's constructor on and
        // outlives the bank.
        CapturedLog log;
        OpenInstruments bank(juce::Array<juce::File> { userFolder, builtInFolder });
        bank.prepare(44100.0);
        EXPECT_TRUE(bank.hasFont(instrument_slots::kPiano));
        // One bad copy gives exactly one line, with no repeat when the search moves on to the next
        // folder.
        EXPECT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].startsWith(OpenInstruments::kCopyNotLoadedLogText + userCopy.getFullPathName())) << log.lines[0];
        // The pipe and the link can be passed over by the lookup itself. The corrupt copy is an
        // ordinary file whose fault shows only on loading, so the lookup is not checked for it.
        if (kind != UserCopy::Corrupt)
        {
            EXPECT_EQ(bank.findInstrumentFile(fileName), builtInFolder.getChildFile(fileName));
        }
    }
}
