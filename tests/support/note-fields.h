#pragma once

#include "song/arrangement.h"

#include <vector>

// One field of every note of a list, in list order, for comparing against an expected row.
inline std::vector<int> pitchesOf(const std::vector<NoteEvent>& notes)
{
    std::vector<int> pitches;
    for (const auto& note : notes)
        pitches.push_back(note.pitch);
    return pitches;
}

inline std::vector<int> startsOf(const std::vector<NoteEvent>& notes)
{
    std::vector<int> starts;
    for (const auto& note : notes)
        starts.push_back(note.start);
    return starts;
}
