/*
 * Loads the built slot files into one OpenInstruments and checks that every slot has a font and
 * that each listed voice makes a sound. The voices are played one after another through the calls
 * voiceFor, noteOn and renderBus. Everything is skipped unless all slot files exist.
 */
#include "common/paths.h"
#include "instruments/open-instruments.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
bool slotFilesAreBuilt()
{
    for (const auto& slot : instrument_slots::kSlots)
        if (! paths::resourcesFolder().getChildFile("Instruments").getChildFile(slot.fileName).existsAsFile())
            return false;
    return true;
}
} // namespace

TEST(InstalledSlots, everySlotLoadsAndEveryVoiceSounds)
{
    if (! slotFilesAreBuilt())
        GTEST_SKIP() << "the slot files are not built (build the veltor_resources target)";
    OpenInstruments bank;
    bank.prepare(44100.0);
    for (int slot = 0; slot < OpenInstruments::kSlotCount; ++slot)
        EXPECT_TRUE(bank.hasFont(slot)) << slot;
    EXPECT_EQ(bank.statusLine(), "SF2 Piano+Guitar+GM");
    // These counts describe the built slot files and must be updated when presets are added or
    // removed there.
    EXPECT_EQ(bank.fontFor(2)->presetCount(), 16);
    EXPECT_EQ(bank.fontFor(3)->presetCount(), 3);

    // voiceFor accepts this local type, so it must be a template; keep the member names it reads.
    struct Probe
    {
        const char* id;
        const char* category;
        int voiceKind;
    };
    const Probe probes[] = {
        { "studio-grand", "", 0 }, { "studio-steel", "", 0 }, { "studio-clean", "", 0 },
        { "studio-distorted", "", 0 }, { "studio-organ", "", 0 }, { "studio-tenor-sax", "", 0 },
        { "studio-surge", "", 0 }, { "studio-fifths", "", 0 }, { "studio-choir", "", 0 },
        { "studio-sweep", "", 0 }, { "studio-fm-electric", "", 0 }, { "studio-kalimba", "", 0 },
        { "studio-finger-bass", "", 0 }, { "studio-synth-strings", "", 0 }, { "trap-air-reed", "", 0 },
        { "trap-shadow-ensemble", "", 0 }, { "trap-muted-mallet", "", 0 }, { "str-pizz", "", 0 },
        { "x", "piano", 0 }, { "x", "guitar", 0 }, { "mel-flute", "", 0 }, { "x", "bass", 0 },
        { "x", "strings", 0 }, { "x", "bells", 0 }, { "x", "pad", 0 }, { "x", "", 8 },
    };
    int bus = 0;
    for (const auto& probe : probes)
    {
        const auto ref = bank.voiceFor(probe);
        ASSERT_TRUE(ref.valid()) << probe.id;
        bank.noteOn(ref, 60, 0.8f, bus, 1.0f);
        // Half a second at 44100 Hz, cleared because a new AudioBuffer has undefined contents that
        // could distort the level check.
        juce::AudioBuffer<float> buffer(2, 22050);
        buffer.clear();
        for (int start = 0; start < buffer.getNumSamples(); start += 512)
            bank.renderBus(bus, buffer, start, std::min(512, buffer.getNumSamples() - start));
        EXPECT_GT(buffer.getRMSLevel(0, 0, buffer.getNumSamples()), 1e-3f) << probe.id << " " << probe.category;
        // Notes are not released, so the next probe moves to another bus, where the last one
        // cannot be heard in its place.
        bus = (bus + 1) % OpenInstruments::kBusCount;
    }
}
