/*
 * Checks applyPhraseMidi, which looks in a folder for a usable MIDI phrase and puts it in place of
 * the song's lead, moved into the song's key. The tests write real files into sandbox folders, run
 * the pass on a small song, and read the outcome from styleSummary: it gains the phrase's file
 * name on success and stays "Style" otherwise. Notes and the melody track are checked as well.
 * Family and seed help decide whether a phrase is used.
 */
#include "sounds/phrase-midi-pass.h"

#include "midi-fixtures.h"
#include "support/hostile-files.h"
#include "support/sandbox.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace
{
// Builds the raw event, FF 03 and a length, so that names which are not valid UTF-8 reach the file
// byte for byte. The length is a single byte, which MIDI allows up to 127, so names must stay
// shorter than 128 bytes.
juce::MidiMessage trackNameEvent(const std::string& nameBytes)
{
    std::vector<juce::uint8> bytes { 0xff, 0x03, static_cast<juce::uint8>(nameBytes.size()) };
    bytes.insert(bytes.end(), nameBytes.begin(), nameBytes.end());
    return juce::MidiMessage(bytes.data(), static_cast<int>(bytes.size()));
}

// Writes one note per beat at 480 ticks a quarter, each sounding for half the beat. A keySharps of
// 99 lies outside MIDI's range of -7 to 7 and means that no key event is written, so the key can
// come from the file name alone.
void writePhrase(const juce::File& file, const std::vector<int>& pitches, int keySharps = 99, int channel = 1,
                 const std::string& trackName = "Lead Line")
{
    juce::MidiMessageSequence track;
    track.addEvent(trackNameEvent(trackName), 0.0);
    // The flag makes the key minor, so 0 sharps stands for A minor.
    if (keySharps != 99)
        track.addEvent(juce::MidiMessage::keySignatureMetaEvent(keySharps, true), 0.0);
    for (size_t i = 0; i < pitches.size(); ++i)
    {
        track.addEvent(juce::MidiMessage::noteOn(channel, pitches[i], static_cast<juce::uint8>(100)), i * 480.0);
        track.addEvent(juce::MidiMessage::noteOff(channel, pitches[i]), i * 480.0 + 240.0);
    }
    track.updateMatchedPairs();
    midifixture::writeTrack(file, track);
}

Arrangement leadSong(const char* family, int seed)
{
    Arrangement s;
    s.family = family;
    s.seed = seed;
    s.bars = 8;
    // Root 0 is C, the target the phrases are moved to.
    s.rootNote = 0;
    s.styleSummary = "Style";
    labelTracks(s);
    PatternPart lead;
    lead.instId = "lead-unknown";
    lead.gain = 0.7f;
    NoteEvent n;
    // One default note gives the lead something to be replaced, and lets a test see that it was
    // left alone.
    lead.notes = { n };
    s.melodicParts = { lead };
    return s;
}
} // namespace

TEST(PhraseMidiPass, keysInFileNames)
{
    const auto key = keyFromPhraseName("Night Walk - Eb min");
    ASSERT_TRUE(key.has_value());
    // Roots count semitones from C, so Eb is 3. The key must end in "min" or "maj" in either case:
    // "minor", the note name H and a bare "C#" are refused.
    EXPECT_EQ(key->root, 3);
    EXPECT_TRUE(key->minor);
    EXPECT_FALSE(keyFromPhraseName("Night Walk - Eb minor").has_value());
    EXPECT_FALSE(keyFromPhraseName("Night Walk - H maj").has_value());
    EXPECT_FALSE(keyFromPhraseName("C#").has_value());
    EXPECT_FALSE(keyFromPhraseName("G MAJ")->minor);
    EXPECT_EQ(phraseInstrumentKind("gtr-nylon"), "Guitar");
    EXPECT_EQ(phraseInstrumentKind("pno-grand"), "Piano");
}

TEST(PhraseMidiPass, aPhraseReplacesTheLeadInTheSongsKey)
{
    const juce::File folder = sandbox::freshFolder("phrases");
    writePhrase(folder.getChildFile("Hook - A min.mid"), { 69, 72, 74, 76, 72, 69, 67, 64, 69 });
    Arrangement s = leadSong("trap", 1);
    applyPhraseMidi(s, folder.getFullPathName());
    EXPECT_EQ(s.styleSummary, "Style | Synth MIDI: Hook - A min");
    const auto& notes = s.melodicParts[0].notes;
    ASSERT_FALSE(notes.empty());
    // Nine notes over three bars, repeated at bars 0, 3 and 6 (the last copy cut at the end).
    EXPECT_EQ(notes[9].start, 3 * 3840);
    // Nine beats round up to three bars. The copy at bar 6 has two bars left, room for eight
    // beats, so its last note is at beat 7 and the ninth would start at the song's end.
    EXPECT_EQ(notes.back().start, 6 * 3840 + 7 * 960);
    for (const NoteEvent& n : notes)
    {
        EXPECT_GE(n.pitch, 52);
        EXPECT_LE(n.pitch, 88);
        // The notes take over the gain and preset of the part they replace.
        EXPECT_EQ(n.gain, 0.7f);
        EXPECT_EQ(n.patchId, "lead-unknown");
        // These are the seven steps of C natural minor, so a phrase in A minor has to be moved to
        // C.
        const int pc = n.pitch % 12;
        EXPECT_TRUE(pc == 0 || pc == 2 || pc == 3 || pc == 5 || pc == 7 || pc == 8 || pc == 10) << n.pitch;
    }
    EXPECT_EQ(s.tracks[6].notes.size(), notes.size());
}

TEST(PhraseMidiPass, unusableFilesAndSkippedSongsChangeNothing)
{
    const juce::File folder = sandbox::freshFolder("phrases-bad");
    // Each of the four files has its own obstacle: a key word that is not accepted, an 808 name,
    // the MIDI drum channel 10, and pitches from 40 to 47.
    writePhrase(folder.getChildFile("Hook - Eb minor.mid"), { 69, 72, 74, 76, 72, 69 });
    writePhrase(folder.getChildFile("808 Line - A min.mid"), { 69, 72, 74, 76, 72, 69 });
    writePhrase(folder.getChildFile("Drums - A min.mid"), { 69, 72, 74, 76, 72, 69 }, 99, 10);
    writePhrase(folder.getChildFile("Low - A min.mid"), { 40, 41, 43, 45, 47, 40 });
    Arrangement s = leadSong("trap", 1);
    const Arrangement before = s;
    applyPhraseMidi(s, folder.getFullPathName());
    EXPECT_EQ(s.styleSummary, "Style");
    EXPECT_EQ(s.melodicParts[0].notes, before.melodicParts[0].notes);

    const juce::File good = sandbox::freshFolder("phrases-good");
    // The name holds no key, so it has to come from the key signature event. With the same file,
    // pop seed 7 keeps its lead and seed 9 takes the phrase.
    writePhrase(good.getChildFile("Hook.mid"), { 69, 72, 74, 76, 72, 69 }, 0);
    Arrangement pop = leadSong("pop", 7);
    applyPhraseMidi(pop, good.getFullPathName());
    EXPECT_EQ(pop.styleSummary, "Style");
    Arrangement pop9 = leadSong("pop", 9);
    applyPhraseMidi(pop9, good.getFullPathName());
    EXPECT_EQ(pop9.styleSummary, "Style | Synth MIDI: Hook");
}

TEST(PhraseMidiPass, trackNamesThatAreNotUtf8AreReadAsLatin1)
{
    // Lead bytes whose continuation bytes are missing, at the end and in the middle of the name.
    for (const std::string& name : { std::string("Lead\xf0"), std::string("Ke\xe2y \xc0\x80 Lead\xed") })
    {
        SCOPED_TRACE(name);
        const juce::File folder = sandbox::freshFolder("phrases-latin1");
        writePhrase(folder.getChildFile("Hook - A min.mid"), { 69, 72, 74, 76, 72, 69 }, 99, 1, name);
        Arrangement s = leadSong("trap", 1);
        applyPhraseMidi(s, folder.getFullPathName());
        EXPECT_EQ(s.styleSummary, "Style | Synth MIDI: Hook - A min");
    }
}

TEST(PhraseMidiPass, linkLoopsPipesAndUpperCaseNamesInTheFolderStillGiveThePhrase)
{
    const juce::File folder = sandbox::freshFolder("phrases-hostile");
    writePhrase(folder.getChildFile("Hook - A min.MIDI"), { 69, 72, 74, 76, 72, 69 });
    hostile::makeLinkLoops(folder.getChildFile("loops"));
    // Opening a pipe that has no writer blocks on POSIX systems, so a pass that opened it as a
    // phrase would hang here. Its name looks like a good phrase on purpose.
    hostile::makePipe(folder.getChildFile("Another - A min.mid"));
    // Several seeds are tried because the seed may change the choice among files, and the one real
    // phrase must be found each time.
    for (int seed : { 1, 2, 3, 4 })
    {
        Arrangement s = leadSong("trap", seed);
        applyPhraseMidi(s, folder.getFullPathName());
        EXPECT_EQ(s.styleSummary, "Style | Synth MIDI: Hook - A min") << seed;
    }
}
