/*
 * Checks the files that pass between the studio and the instrument service, without starting a
 * service. One side is what goes out: the sample count, the MIDI notes and the job JSON, with a
 * plugin's saved state if it still applies. The other is what comes back: the outcome, read from
 * the job folder together with the way the process ended. The MIDI is checked both as raw bytes
 * and as read back by JUCE.
 */
#include "plugins/render-job-files.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
// Both id fields get the same number, so a changed uniqueId stands for a different plugin in the
// same file.
juce::PluginDescription plugin(const juce::String& name, const juce::String& file, int uniqueId)
{
    juce::PluginDescription description;
    description.name = name;
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = file;
    description.uniqueId = uniqueId;
    description.deprecatedUid = uniqueId;
    description.isInstrument = true;
    return description;
}

// Searches with std::string and explicit lengths, so zero bytes and bytes above 0x7F inside the
// block are compared like others.
bool holdsBytes(const juce::MemoryBlock& block, std::initializer_list<int> bytes)
{
    std::string wanted;
    for (const int byte : bytes)
        wanted.push_back(static_cast<char>(byte));
    return block.toString().isNotEmpty()
           && std::string(static_cast<const char*>(block.getData()), block.getSize()).find(wanted) != std::string::npos;
}

NoteEvent note(int start, int duration, int pitch, int velocity)
{
    NoteEvent event;
    event.start = start;
    event.dur = duration;
    event.pitch = pitch;
    event.vel = velocity;
    // A channel the output must not use: the expected channels are 1 and 10, which shows that the
    // track decides and not the note.
    event.ch = 5;
    return event;
}

// Expects a single track and returns a copy of it, since the MidiFile that owns the track ends
// with this function.
juce::MidiMessageSequence readBack(const juce::MemoryBlock& bytes, short& timeFormat)
{
    juce::MidiFile file;
    // The false makes the stream read the block in place, without a copy, so the block must
    // outlive it.
    juce::MemoryInputStream stream(bytes, false);
    EXPECT_TRUE(file.readFrom(stream));
    timeFormat = file.getTimeFormat();
    EXPECT_EQ(file.getNumTracks(), 1);
    return *file.getTrack(0);
}
} // namespace

// The length is bars * 4 beats * 60 / bpm seconds at 44100 Hz. A fraction counts as a whole
// sample, so the end is not cut short.
TEST(RenderJobFiles, aComposedBeatRendersItsWholeLength)
{
    EXPECT_EQ(renderjob::composedSampleCount(8, 140), 604800);
    EXPECT_EQ(renderjob::composedSampleCount(8, 150), 564480);
    EXPECT_EQ(renderjob::composedSampleCount(1, 97), 109114); // 109113.4 rounds up
}

// Reads the notes back as text lines, so order, key, channel, velocity and tick are compared in
// one go.
TEST(RenderJobFiles, notesMidiHoldsTempoNameAndNotesOnTheTracksChannel)
{
    renderjob::PartNotes part;
    part.track = 6;
    part.name = "Keys";
    part.bpm = 150;
    part.notes = { note(0, 480, 60, 100), note(480, 960, 200, 300) };
    const auto bytes = renderjob::notesMidi(part);
    // 60000000 / 150 = 400000 microseconds per beat, which is 0x061A80 in the three bytes after FF
    // 51 03.
    EXPECT_TRUE(holdsBytes(bytes, { 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80 }));
    // The format is the two bytes after the 4-byte MThd tag and its 4-byte length; both must be
    // zero.
    EXPECT_EQ(bytes[8] | bytes[9], 0); // format 0

    short timeFormat = 0;
    const auto sequence = readBack(bytes, timeFormat);
    // 960 ticks per quarter note. Note times go into the file unscaled: the second note starts at
    // 480 and ends at 480 + 960 = 1440.
    EXPECT_EQ(timeFormat, 960);
    juce::StringArray seen;
    for (const auto* event : sequence)
    {
        const auto& message = event->message;
        // Events of other kinds, such as the tempo, match no branch and stay out of the list.
        if (message.isTrackNameEvent())
            seen.add("name " + message.getTextFromTextMetaEvent());
        else if (message.isNoteOn())
            seen.add(juce::String::formatted("on %d ch%d v%d @%d", message.getNoteNumber(), message.getChannel(),
                                             message.getVelocity(), (int) message.getTimeStamp()));
        else if (message.isNoteOff())
            seen.add(juce::String::formatted("off %d @%d", message.getNoteNumber(), (int) message.getTimeStamp()));
    }
    // Key 200 & 127 = 72; velocity 300 keeps its low byte 44.
    EXPECT_EQ(seen, (juce::StringArray { "name Keys - estimated notes", "on 60 ch1 v100 @0", "off 60 @480",
                                         "on 72 ch1 v44 @480", "off 72 @1440" }));

    // Track 2 holds the drums, which go out on channel 10, the percussion channel of General MIDI;
    // track 6 used channel 1.
    part.track = 2;
    const auto drums = readBack(renderjob::notesMidi(part), timeFormat);
    for (const auto* event : drums)
    {
        if (event->message.isNoteOnOrOff())
        {
            EXPECT_EQ(event->message.getChannel(), 10);
        }
    }
}

// State from one plugin means nothing to another, so file and unique id must both match before it
// is carried over.
TEST(RenderJobFiles, jobJsonCarriesThePluginStateOnlyForTheSamePlugin)
{
    const auto chosen = plugin("Keys", "/plugins/Keys.vst3", 7);
    const auto stored = renderjob::descriptionXmlText(chosen);
    EXPECT_EQ(renderjob::carriedPluginState(stored, "3.abc", chosen), juce::String("3.abc"));
    EXPECT_EQ(renderjob::carriedPluginState(stored, "3.abc", plugin("Keys", "/plugins/Other.vst3", 7)), std::nullopt);
    EXPECT_EQ(renderjob::carriedPluginState(stored, "3.abc", plugin("Keys", "/plugins/Keys.vst3", 8)), std::nullopt);
    // With no stored description, or one that does not parse, there is nothing to compare, so the
    // state is left behind.
    EXPECT_EQ(renderjob::carriedPluginState("", "3.abc", chosen), std::nullopt);
    EXPECT_EQ(renderjob::carriedPluginState("<PLUGIN", "3.abc", chosen), std::nullopt);

    const auto folder = sandbox::freshFolder("job");
    // Rate, pluginXml and pluginState are left unset here, so the checks below also show how the
    // defaults are written.
    renderjob::InstrumentRenderJob job;
    job.output = folder.getChildFile("audio.wav");
    job.midi = folder.getChildFile("notes.mid");
    job.samples = 604800;
    job.bpm = 140;
    job.font = 4;
    ASSERT_TRUE(renderjob::writeJob(folder.getChildFile("job.json"), job));
    const auto text = folder.getChildFile("job.json").loadFileAsString();
    EXPECT_TRUE(text.contains("\r\n"));
    const auto written = juce::JSON::parse(text);
    EXPECT_EQ(written["output"].toString(), job.output.getFullPathName());
    EXPECT_EQ(written["midi"].toString(), job.midi.getFullPathName());
    EXPECT_EQ(static_cast<double>(written["rate"]), 44100.0);
    EXPECT_EQ(static_cast<int>(written["samples"]), 604800);
    EXPECT_EQ(static_cast<int>(written["bpm"]), 140);
    EXPECT_EQ(static_cast<int>(written["font"]), 4);
    // An unset description is still written, as empty text, whereas an unset state leaves its
    // property out.
    EXPECT_EQ(written["pluginXml"].toString(), "");
    EXPECT_FALSE(written.hasProperty("pluginState"));
    EXPECT_FALSE(written.hasProperty("testAutoApply"));
    EXPECT_EQ(renderjob::readJobTempo(folder.getChildFile("job.json")), 140.0);

    // Writing to the same path again must replace the earlier job, not add to it.
    job.pluginState = "3.abc";
    ASSERT_TRUE(renderjob::writeJob(folder.getChildFile("job.json"), job));
    EXPECT_EQ(juce::JSON::parse(folder.getChildFile("job.json").loadFileAsString())["pluginState"].toString(), "3.abc");
}

// Slots 2 and 3 are a gap inside the range, and -1 and 18 lie just outside it; these give an empty
// name.
TEST(RenderJobFiles, builtInNamesCoverTheOfferedSlotsOnly)
{
    EXPECT_EQ(renderjob::builtInInstrumentName(0), "Natural piano");
    EXPECT_EQ(renderjob::builtInInstrumentName(17), "Tenor sax");
    for (const int slot : { -1, 2, 3, 18 })
        EXPECT_EQ(renderjob::builtInInstrumentName(slot), "") << slot;
}

// A done marker means rendered, and a plain exit with 0 and no files means cancelled. The other
// endings here are failures, with the text from error.json if it has one.
TEST(RenderJobFiles, theOutcomeOfAJobIsReadFromItsFolderAndHowTheServiceEnded)
{
    struct Case
    {
        const char* name;
        const char* errorJson; // nullptr: no error.json
        bool done;
        renderjob::ChildEnding ending;
        renderjob::JobOutcome::Kind kind;
        const char* message;
    };
    using Kind = renderjob::JobOutcome::Kind;
    constexpr const char* finishFailed = "The plugin could not finish. Original sound retained.";
    // In the ending, the first value marks a crash and the second is the exit code.
    const Case cases[] {
        { "done", nullptr, true, { false, 0 }, Kind::rendered, "" },
        { "cancelled in the window", nullptr, false, { false, 0 }, Kind::cancelled, "" },
        { "an error", R"({"error":"X"})", false, { false, 1 }, Kind::failed, "X" },
        { "an error without text", R"({"other":"X"})", false, { false, 1 }, Kind::failed, finishFailed },
        { "a damaged error file", "{", false, { false, 1 }, Kind::failed, finishFailed },
        { "a non-zero exit", nullptr, false, { false, 3 }, Kind::failed, finishFailed },
        { "a crash", nullptr, false, { true, -1 }, Kind::failed, finishFailed },
    };
    for (const auto& c : cases)
    {
        // A done or error.json left by the case before would change the outcome, so each case asks
        // for a fresh folder.
        const auto folder = sandbox::freshFolder("outcome");
        if (c.errorJson != nullptr)
            folder.getChildFile("error.json").replaceWithText(c.errorJson);
        if (c.done)
            folder.getChildFile("done").replaceWithText("ok");
        const auto outcome = renderjob::readOutcome(folder, c.ending);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
    }
}
