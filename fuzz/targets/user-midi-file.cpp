// A producer's MIDI file: a melody phrase (the lead's phrase pass) and a drum groove (the
// groove pass), each read from its own folder into a small song as the composer leaves it.
#include "song/arrangement.h"
#include "sounds/drum-groove-pass.h"
#include "sounds/phrase-midi-pass.h"
#include "support/fuzz-files.h"

namespace
{
Arrangement smallSong(const juce::String& family, int seed)
{
    Arrangement song;
    song.family = family;
    song.seed = seed;
    song.bars = 4;
    labelTracks(song);
    for (const auto track : { TrackId::Kick, TrackId::Snare, TrackId::Hats })
    {
        addPart(song, track, trackLabel(trackIndex(track)), "drums", 0.8f);
        for (int bar = 0; bar < song.bars; ++bar)
            addNote(song, track, 0, bar * kTicksPerBar, kTicksPerSixteenth, 36 + trackIndex(track), 100, -1.0f);
    }
    PatternPart lead;
    lead.instId = "studio-grand";
    lead.role = "lead";
    lead.notes.push_back({});
    song.melodicParts.push_back(lead);
    return song;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto phraseFolder = fuzzfiles::workFolder("phrases");
    fuzzfiles::writeInput(phraseFolder.getChildFile("Night Walk - Eb min.mid"), data, size);
    auto phraseSong = smallSong("trap", 1);
    applyPhraseMidi(phraseSong, phraseFolder.getFullPathName());

    const auto grooveFolder = fuzzfiles::workFolder("grooves");
    const auto grooveFile = fuzzfiles::writeInput(grooveFolder.getChildFile("Groove 92.mid"), data, size);
    auto grooveSong = smallSong("rnb", 4);
    juce::ignoreUnused(readDrumGroove(grooveFile, grooveSong));
    applyDrumGrooveMidi(grooveSong, grooveFolder);
    return 0;
}
