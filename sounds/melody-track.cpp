/*
 * Brings the MELODY track and its part list back in step with the song's melodic parts, and tests
 * category texts for a word.
 */
#include "sounds/melody-track.h"

void rebuildMelodyTrack(Arrangement& song)
{
    std::vector<NoteEvent> notes;
    for (const PatternPart& part : song.melodicParts)
        notes.insert(notes.end(), part.notes.begin(), part.notes.end());
    noteStartOrder(notes);
    for (TrackPattern& track : song.tracks)
        if (track.id == TrackId::Melody)
        {
            // The notes are moved out here, so only the first track with this id can be filled.
            track.notes = std::move(notes);
            break;
        }
    song.parts(TrackId::Melody) = song.melodicParts;
}

bool categoryContains(const char* category, const char* word)
{
    return juce::String(category).containsIgnoreCase(word);
}
