/*
 * Checks that a song and its effect rack survive being written to a ValueTree and read back, in
 * memory and as XML, and how stored values that are missing, out of range or of the wrong kind are
 * read. writeArrangement puts the rack first, as a PluginFx child, and the tracks after it, so
 * track 6 is child 7. A tree of another type gives no document, while a bad value inside a proper
 * one is defaulted or clamped and the song still loads. Handmade trees carry little beyond the
 * property under test.
 */
#include "project/arrangement-tree.h"

#include "common/paths.h"

#include "project/plugin-fx-tree.h"
#include "project/rendered-instrument-file.h"
#include "support/hostile-files.h"
#include "support/sandbox.h"

#include "support/tree-xml.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Passes every field, in the order in which NoteEvent declares them. A slide of -1 and a gain of 1
// are what a note without those properties reads back with.
NoteEvent note(int start, int dur, int pitch, int vel, int ch, float slide, const char* patch, float gain)
{
    return { start, dur, pitch, vel, ch, slide, patch, gain };
}

// The values differ from the reader's defaults, such as bpm 97 against 140, ppq 480 against 960
// and "Dorian" against "Natural Minor", so a field lost on the way shows up instead of being
// hidden by its default.
Arrangement unusualSong()
{
    Arrangement song;
    song.bpm = 97;
    song.bars = 16;
    song.fullSong = true;
    song.songFormVersion = 3;
    song.ppq = 480;
    song.rootNote = 7;
    song.isMinor = false;
    song.scaleName = "Dorian";
    song.family = "boombap";
    song.progressionName = "ii-V-I";
    song.styleSummary = "dusty";
    song.matchedReference = "a reference";
    song.chartSummary = "charts";
    song.aiAssisted = true;
    song.kitId = "kit-9";
    song.kitName = "Kit Nine";
    song.kitEra = "90s";
    song.eight08PatchId = "808-a";
    song.eight08PatchName = "Boom";
    song.bassPatchId = "bass-b";
    song.bassPatchName = "Round";
    song.melodyPatchId = "mel-c";
    song.melodyPatchName = "Keys";
    song.uses808 = true;
    song.seed = -12345;
    // The labels go on before track 2 gets its own name, so that the name set here is the one that
    // stands.
    labelTracks(song);
    song.tracks[2].name = "SHAKERS";
    song.tracks[5].muted = true;
    song.tracks[0].notes = { note(0, 120, 36, 110, 1, -1.0f, "", 1.0f), note(960, 120, 36, 90, 2, -1.0f, "k2", 0.5f) };
    // This colour is not meant to survive: expectSameSong looks for the track's standard colour
    // after reading.
    song.tracks[0].colour = 0xFF000000;
    PatternPart part;
    part.name = "Lead";
    part.role = "lead";
    part.instId = "pno-grand";
    part.gain = 0.65f;
    part.colour = 0xFFFB7185;
    part.notes = { note(240, 480, 72, 64, 1, 74.0f, "p", 0.75f) };
    // The second part is left as constructed, which shows that a part without notes is kept and
    // that the order of parts holds.
    song.trackParts[6] = { part, PatternPart {} };
    return song;
}

// The written song comes first and the read one second. The two are not interchangeable, since the
// track colour is checked on the second alone.
void expectSameSong(const Arrangement& a, const Arrangement& b)
{
    EXPECT_EQ(a.bpm, b.bpm);
    EXPECT_EQ(a.bars, b.bars);
    EXPECT_EQ(a.fullSong, b.fullSong);
    EXPECT_EQ(a.songFormVersion, b.songFormVersion);
    EXPECT_EQ(a.ppq, b.ppq);
    EXPECT_EQ(a.rootNote, b.rootNote);
    EXPECT_EQ(a.isMinor, b.isMinor);
    EXPECT_EQ(a.scaleName, b.scaleName);
    EXPECT_EQ(a.family, b.family);
    EXPECT_EQ(a.progressionName, b.progressionName);
    EXPECT_EQ(a.styleSummary, b.styleSummary);
    EXPECT_EQ(a.matchedReference, b.matchedReference);
    EXPECT_EQ(a.chartSummary, b.chartSummary);
    EXPECT_EQ(a.aiAssisted, b.aiAssisted);
    EXPECT_EQ(a.kitId, b.kitId);
    EXPECT_EQ(a.kitName, b.kitName);
    EXPECT_EQ(a.kitEra, b.kitEra);
    EXPECT_EQ(a.eight08PatchId, b.eight08PatchId);
    EXPECT_EQ(a.eight08PatchName, b.eight08PatchName);
    EXPECT_EQ(a.bassPatchId, b.bassPatchId);
    EXPECT_EQ(a.bassPatchName, b.bassPatchName);
    EXPECT_EQ(a.melodyPatchId, b.melodyPatchId);
    EXPECT_EQ(a.melodyPatchName, b.melodyPatchName);
    EXPECT_EQ(a.uses808, b.uses808);
    EXPECT_EQ(a.seed, b.seed);
    for (size_t t = 0; t < kTrackCount; ++t)
    {
        EXPECT_EQ(a.tracks[t].name, b.tracks[t].name) << t;
        EXPECT_EQ(a.tracks[t].muted, b.tracks[t].muted) << t;
        EXPECT_EQ(a.tracks[t].notes, b.tracks[t].notes) << t;
        EXPECT_EQ(b.tracks[t].colour, trackColour(static_cast<int>(t))) << t;
        // The loop below indexes both lists by the first one's size, so unequal sizes must stop
        // it. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(a.trackParts[t].size(), b.trackParts[t].size()) << t;
        for (size_t p = 0; p < a.trackParts[t].size(); ++p)
        {
            const PatternPart& x = a.trackParts[t][p];
            const PatternPart& y = b.trackParts[t][p];
            EXPECT_EQ(x.name, y.name);
            EXPECT_EQ(x.role, y.role);
            EXPECT_EQ(x.instId, y.instId);
            // The comparison is exact, so the XML text must keep enough digits for 0.65f to come
            // back as the same float.
            EXPECT_EQ(x.gain, y.gain);
            EXPECT_EQ(x.colour, y.colour);
            EXPECT_EQ(x.notes, y.notes);
        }
    }
}

// ASSERT cannot be used in a function that returns a value, so a failed read is recorded and an
// empty song is returned, which lets the caller carry on.
Arrangement readSong(const juce::ValueTree& tree)
{
    auto document = readArrangement(tree, {});
    EXPECT_TRUE(document.has_value());
    return document.has_value() ? document->song : Arrangement {};
}

juce::ValueTree songWithTrack(const juce::ValueTree& track)
{
    juce::ValueTree tree("Arrangement");
    tree.appendChild(track, nullptr);
    return tree;
}

// The track has no id, which reads as track 0, so callers look for the note there.
juce::ValueTree trackWithNote(const juce::ValueTree& noteTree)
{
    juce::ValueTree track("Track");
    track.appendChild(noteTree, nullptr);
    return track;
}

juce::File writeStereoWav(const juce::File& file, int frames, double rate)
{
    juce::AudioBuffer<float> audio(2, frames);
    for (int i = 0; i < frames; ++i)
    {
        audio.setSample(0, i, 0.25f);
        audio.setSample(1, i, -0.25f);
    }
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 16, {}, 0));
    if (writer != nullptr)
    {
        // Once a writer exists it owns the stream, so the unique_ptr must let go or the stream
        // would be deleted twice. If no writer was made, the unique_ptr still frees it. The
        // writer's destructor completes the file's header on return.
        stream.release();
        writer->writeFromAudioSampleBuffer(audio, 0, frames);
    }
    return file;
}

juce::String instrumentText(const juce::String& path, double bpm)
{
    // The text comes from the same description function that a saved instrument uses, so a case
    // fails for its path or tempo and not for a wrong layout.
    RenderedInstrument instrument;
    instrument.path = path;
    instrument.name = "Rendered Keys";
    instrument.bpm = bpm;
    return juce::JSON::toString(describeRenderedInstrument(instrument));
}
} // namespace

TEST(ArrangementTree, ASongRoundTripsInMemoryAndThroughXml)
{
    const Arrangement written = unusualSong();
    const juce::ValueTree tree = writeArrangement(written, {});
    EXPECT_TRUE(tree.getChild(0).hasType("PluginFx"));
    // One property for each of the 25 head fields that expectSameSong compares, from bpm to seed.
    // A field added to the writer changes this count, as a reminder to compare it as well.
    EXPECT_EQ(tree.getNumProperties(), 25);
    expectSameSong(written, readSong(tree));
    // XML turns every value into text, so this reading also shows that numbers and flags are
    // accepted in that form.
    expectSameSong(written, readSong(treexml::throughXml(tree)));
}

TEST(ArrangementTree, NumbersThatAreNotNumbersAreStoredAsTheirDefaults)
{
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    Arrangement song = unusualSong();
    song.trackParts[6][0].gain = notANumber;
    song.trackParts[6][0].notes[0].gain = notANumber;
    song.trackParts[6][0].notes[0].slide = notANumber;
    const juce::ValueTree tree = writeArrangement(song, {});
    const juce::ValueTree part = tree.getChild(7).getChildWithName("Part");
    // A part falls back to 0.8 and a note to 1.0. The stored double is compared with 0.8f widened
    // to double, so the default must come from the float; the double 0.8 would not be equal.
    EXPECT_EQ(static_cast<double>(part["gain"]), 0.8f);
    EXPECT_EQ(static_cast<double>(part.getChild(0)["gain"]), 1.0);
    EXPECT_EQ(static_cast<double>(part.getChild(0)["slide"]), -1.0);
    EXPECT_TRUE(tree.toXmlString().isNotEmpty());
}

TEST(ArrangementTree, PartColoursAreSignedNumbersWithADefault)
{
    const juce::ValueTree tree = writeArrangement(unusualSong(), {});
    juce::ValueTree part = tree.getChild(7).getChildWithName("Part");
    // 0xFFFB7185 is 4294668677 unsigned; less 4294967296 that gives -298619.
    EXPECT_EQ(static_cast<int>(part["colour"]), -298619);

    struct Case
    {
        juce::var stored;
        uint32_t expected;
    };
    // The signed form is accepted as a number or as text, and the unsigned form as a 64-bit
    // number. A missing value or NaN gives the default 0xFFF472B6, while 1e300 is a number and is
    // held to the largest colour, 0xFFFFFFFF.
    const Case cases[] {
        { -298619, 0xFFFB7185 },
        { "-298619", 0xFFFB7185 },
        { juce::var(), 0xFFF472B6 },
        { static_cast<juce::int64>(0xFF102030), 0xFF102030 },
        { std::numeric_limits<double>::quiet_NaN(), 0xFFF472B6 },
        { 1e300, 0xFFFFFFFF },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree stored("Part");
        // An empty case leaves the property out altogether, so it tests a missing value and not an
        // empty one.
        if (!c.stored.isVoid())
            stored.setProperty("colour", c.stored, nullptr);
        juce::ValueTree track("Track");
        track.setProperty("id", 6, nullptr);
        track.appendChild(stored, nullptr);
        const Arrangement song = readSong(songWithTrack(track));
        ASSERT_EQ(song.trackParts[6].size(), 1u);
        EXPECT_EQ(song.trackParts[6][0].colour, c.expected) << c.stored.toString();
    }
}

TEST(ArrangementTree, TrackIdsAreHeldToTheEightTracks)
{
    struct Case
    {
        juce::var id;
        int track;
    };
    // Ids are held to 0 to 7, so -3 lands on track 0 and 12 on track 7, and a missing id means
    // track 0. 1e300 has to be held before it becomes an int, because converting a double that
    // does not fit is undefined. The text "5" counts as a number.
    const Case cases[] { { -3, 0 }, { 12, 7 }, { 4, 4 }, { juce::var(), 0 }, { 1e300, 7 }, { "5", 5 } };
    for (const auto& c : cases)
    {
        juce::ValueTree track("Track");
        if (!c.id.isVoid())
            track.setProperty("id", c.id, nullptr);
        // The mute flag marks where the track landed; the loop below also requires the other
        // tracks to stay unmuted.
        track.setProperty("muted", true, nullptr);
        const Arrangement song = readSong(songWithTrack(track));
        for (int t = 0; t < kTrackCount; ++t)
            EXPECT_EQ(song.tracks[static_cast<size_t>(t)].muted, t == c.track) << c.id.toString() << " " << t;
        // No name is stored, so the label must follow the track number after clamping and not the
        // stored id.
        EXPECT_EQ(song.tracks[static_cast<size_t>(c.track)].name, trackLabel(c.track));
    }
}

TEST(ArrangementTree, NoteValuesAreDefaultedAndHeldToTheSongModel)
{
    struct Case
    {
        const char* name;
        // Only these properties are stored; the rest of the note has to come from defaults.
        std::vector<std::pair<const char*, juce::var>> stored;
        NoteEvent expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Start and duration are each held to 2^30 - 1 = 1073741823, so their sum, 2147483646, still
    // fits a 32-bit int. Velocity and duration go no lower than 1, pitch and start no lower than
    // 0. Infinity is treated in two ways: an infinite duration is held at the top, while an
    // infinite gain falls back to 1.
    const Case cases[] {
        { "only start and pitch", { { "start", 480 }, { "pitch", 64 } }, note(480, 240, 64, 100, 1, -1.0f, "", 1.0f) },
        { "pitch above 127", { { "pitch", 200 } }, note(0, 240, 127, 100, 1, -1.0f, "", 1.0f) },
        { "negative pitch", { { "pitch", -4 } }, note(0, 240, 0, 100, 1, -1.0f, "", 1.0f) },
        { "velocity 0", { { "vel", 0 } }, note(0, 240, 60, 1, 1, -1.0f, "", 1.0f) },
        { "velocity above 127", { { "vel", 500 } }, note(0, 240, 60, 127, 1, -1.0f, "", 1.0f) },
        { "duration 0", { { "dur", 0 } }, note(0, 1, 60, 100, 1, -1.0f, "", 1.0f) },
        { "negative start", { { "start", -50 } }, note(0, 240, 60, 100, 1, -1.0f, "", 1.0f) },
        { "huge start and duration", { { "start", 1e300 }, { "dur", inf } },
          note((1 << 30) - 1, (1 << 30) - 1, 60, 100, 1, -1.0f, "", 1.0f) },
        { "gain and slide not numbers", { { "gain", nan }, { "slide", "x" } }, note(0, 240, 60, 100, 1, -1.0f, "", 1.0f) },
        { "infinite gain", { { "gain", inf } }, note(0, 240, 60, 100, 1, -1.0f, "", 1.0f) },
        { "slide beyond the notes", { { "slide", 1e9 } }, note(0, 240, 60, 100, 1, 127.0f, "", 1.0f) },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree stored("Note");
        for (const auto& [key, value] : c.stored)
            stored.setProperty(key, value, nullptr);
        const juce::ValueTree tree = songWithTrack(trackWithNote(stored));
        // In memory the values keep their own types, while from XML they arrive as text, infinity
        // and NaN included. Both readings must give the same note.
        for (const auto& read : { tree, treexml::throughXml(tree) })
        {
            const Arrangement song = readSong(read);
            ASSERT_EQ(song.tracks[0].notes.size(), 1u) << c.name;
            EXPECT_EQ(song.tracks[0].notes[0], c.expected) << c.name;
        }
    }
}

TEST(ArrangementTree, HeadValuesAreDefaultedAndHeldToTheSongModel)
{
    struct Case
    {
        const char* key;
        juce::var stored;
        // A pointer to member lets one table check several int fields of the song.
        int Arrangement::* field;
        int expected;
    };
    // The tempo is held to 60 to 200, the bars to 1 to 1024, and ppq to at least 1. Values that
    // are no number take the default instead, 140 for the tempo and 960 for ppq. 1e12 bars do not
    // fit an int and still end at 1024.
    const Case cases[] {
        { "bpm", 300, &Arrangement::bpm, 200 },
        { "bpm", 40, &Arrangement::bpm, 60 },
        { "bpm", std::numeric_limits<double>::quiet_NaN(), &Arrangement::bpm, 140 },
        { "bars", 0, &Arrangement::bars, 1 },
        { "bars", 1e12, &Arrangement::bars, 1024 },
        { "ppq", -960, &Arrangement::ppq, 1 },
        { "ppq", "lots", &Arrangement::ppq, 960 },
        { "seed", 1e300, &Arrangement::seed, std::numeric_limits<int>::max() },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree tree("Arrangement");
        tree.setProperty(c.key, c.stored, nullptr);
        EXPECT_EQ(readSong(tree).*c.field, c.expected) << c.key << " " << c.stored.toString();
    }
    // With no Track children at all, the tracks still have their labels and colours.
    const Arrangement empty = readSong(juce::ValueTree("Arrangement"));
    EXPECT_EQ(empty.progressionName, "");
    EXPECT_EQ(empty.scaleName, "Natural Minor");
    EXPECT_EQ(empty.family, "trap");
    EXPECT_EQ(empty.tracks[4].name, "808s");
    EXPECT_EQ(empty.tracks[4].colour, trackColour(4));
}

TEST(ArrangementTree, OnlyAnArrangementTreeGivesASongOrARack)
{
    EffectRackContents rack;
    rack.stock[{ 0, 0 }] = defaultStockChain();
    juce::ValueTree other = writeArrangement(unusualSong(), rack);
    other = other.createCopy();
    // A tree's type is fixed when it is made, so the contents are copied into a new one. Only the
    // name differs from a tree that would load.
    juce::ValueTree renamed("Song");
    renamed.copyPropertiesAndChildrenFrom(other, nullptr);
    EXPECT_FALSE(readArrangement(renamed, {}).has_value());
    EXPECT_FALSE(readArrangement(juce::ValueTree(), {}).has_value());
    // Child 0 is the rack, which is not accepted on its own either.
    EXPECT_FALSE(readArrangement(renamed.getChild(0), {}).has_value());
}

TEST(ArrangementTree, TheRackTravelsWithTheSong)
{
    EffectRackContents rack;
    StockChainSettings chain = defaultStockChain();
    chain.volumeDb = 4.0f;
    rack.stock[{ 6, 1 }] = chain;
    const auto withRack = readArrangement(treexml::throughXml(writeArrangement(unusualSong(), rack)), {});
    ASSERT_TRUE(withRack.has_value());
    // Fatal, because at() throws when the key is absent.
    ASSERT_EQ(withRack->rack.stock.count({ 6, 1 }), 1u);
    EXPECT_EQ(withRack->rack.stock.at({ 6, 1 }).volumeDb, 4.0f);

    juce::ValueTree withoutRack = writeArrangement(unusualSong(), rack);
    // Child 0 is the PluginFx tree. A song without one still loads, and both halves of its rack
    // are empty.
    withoutRack.removeChild(0, nullptr);
    const auto read = readArrangement(withoutRack, {});
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->rack.stock.empty());
    EXPECT_TRUE(read->rack.hosted.empty());
}

TEST(ArrangementTree, ARenderedInstrumentIsReadAgainOnlyFromAUsableFile)
{
    const juce::File folder = paths::instrumentRendersFolder().getChildFile("rendered");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File wav = writeStereoWav(folder.getChildFile("keys.wav"), 4410, 44100.0);
    // A proper WAV apart from its rate of 4000 Hz, so the lower bound of 8 kHz alone can turn it
    // down.
    const juce::File slowRate = writeStereoWav(folder.getChildFile("slow.wav"), 100, 4000.0);
    const juce::File pipe = folder.getChildFile("pipe.wav");
    // Opening a pipe without a writer would block, and reading an endless device would never
    // finish. Both names end in .wav, so the reader cannot tell them by name.
    hostile::makePipe(pipe);
    const juce::File device = folder.getChildFile("device.wav");
    hostile::makeEndlessDeviceLink(device);

    struct Case
    {
        const char* name;
        juce::String instrument;
        bool loads;
    };
    // Each failing case spoils one thing about the first one. The relative path is refused
    // although a file of that name lies in the folder, and a tempo of 0.5 is refused although the
    // WAV itself is good.
    const Case cases[] {
        { "a rendered WAV", instrumentText(wav.getFullPathName(), 90.0), true },
        { "a deleted WAV", instrumentText(folder.getChildFile("gone.wav").getFullPathName(), 90.0), false },
        { "a relative path", instrumentText("keys.wav", 90.0), false },
        { "a tempo below 1", instrumentText(wav.getFullPathName(), 0.5), false },
        { "a sample rate below 8 kHz", instrumentText(slowRate.getFullPathName(), 90.0), false },
        { "a named pipe", instrumentText(pipe.getFullPathName(), 90.0), false },
        { "a device", instrumentText(device.getFullPathName(), 90.0), false },
        { "text that is no JSON", "{\"path\": ", false },
        { "a folder", instrumentText(folder.getFullPathName(), 90.0), false },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree part("Part");
        part.setProperty("instId", "pno-grand", nullptr);
        // The instrument is stored next to an ordinary instId and a note without properties. The
        // checks below require both to survive, so an unusable instrument costs the part its
        // rendered sound and nothing else.
        part.setProperty("instrument", c.instrument, nullptr);
        part.appendChild(juce::ValueTree("Note"), nullptr);
        juce::ValueTree track("Track");
        track.setProperty("id", 6, nullptr);
        track.appendChild(part, nullptr);
        const Arrangement song = readSong(songWithTrack(track));
        ASSERT_EQ(song.trackParts[6].size(), 1u) << c.name;
        const PatternPart& read = song.trackParts[6][0];
        EXPECT_EQ(read.instrument != nullptr, c.loads) << c.name;
        EXPECT_EQ(read.instId, "pno-grand") << c.name;
        EXPECT_EQ(read.notes.size(), 1u) << c.name;
        if (read.instrument != nullptr)
        {
            EXPECT_EQ(read.instrument->audio.getNumChannels(), 2);
            // The 4410 frames written above, which is a tenth of a second at 44100 Hz.
            EXPECT_EQ(read.instrument->audio.getNumSamples(), 4410);
            EXPECT_EQ(read.instrument->sampleRate, 44100.0);
            EXPECT_EQ(read.instrument->bpm, 90.0);
            EXPECT_EQ(read.instrument->name, "Rendered Keys");
        }
    }
}

TEST(ArrangementTree, APartsInstrumentIsSavedAsItsDescription)
{
    Arrangement song = unusualSong();
    auto instrument = std::make_shared<RenderedInstrument>();
    // No audio is set here and no file is made for this path: writing needs the description alone,
    // while reading would need a usable WAV.
    instrument->path = "/music/keys.wav";
    instrument->name = "Keys";
    instrument->pluginXml = "<PLUGIN/>";
    instrument->pluginState = "3.AAAA";
    instrument->bpm = 97.5;
    song.trackParts[6][0].instrument = instrument;
    // Track 6 is child 7 because the rack comes first, and the first Part below it is the one that
    // was given the instrument.
    const juce::ValueTree part = writeArrangement(song, {}).getChild(7).getChildWithName("Part");
    const juce::var description = juce::JSON::parse(part["instrument"].toString());
    EXPECT_EQ(description["path"].toString(), "/music/keys.wav");
    EXPECT_EQ(description["name"].toString(), "Keys");
    EXPECT_EQ(description["pluginXml"].toString(), "<PLUGIN/>");
    EXPECT_EQ(description["pluginState"].toString(), "3.AAAA");
    EXPECT_EQ(static_cast<double>(description["bpm"]), 97.5);
    // A part without an instrument stores no property at all, not an empty text.
    EXPECT_FALSE(writeArrangement(unusualSong(), {}).getChild(7).getChildWithName("Part").hasProperty("instrument"));
}
