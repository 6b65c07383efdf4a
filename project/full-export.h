#pragma once

#include "project/export-snapshot.h"

#include <juce_core/juce_core.h>

/** The composed song's export: renders the snapshot's song (expanded to the full song when
    fullSong is set) offline at 44,100 Hz in 512-sample blocks through its own engine and
    banks, the vocal takes, the master chain, the rack's master channel and the output gain
    into destination, a 24-bit stereo WAV file, or an MP3 file when the destination's
    extension is ".mp3". Returns the one message for the user: empty on success. On any
    failure destination keeps what it held and no temporary file is left. Runs on the job
    pool's worker; touches only the snapshot. */
juce::String runFullExport(SongExportSnapshot& snapshot, const juce::File& destination, int type, bool fullSong);

/** The job body: runFullExport for the full song, with a standard exception's text (memory
    running out) as its message. */
juce::String fullExportJob(SongExportSnapshot& snapshot, const juce::File& destination);

/** The length in samples at 44,100 Hz of a song of bars at bpm: bars x 240 / bpm x 44,100,
    to the nearest sample; 0 for a song without a playable tempo or bars. */
juce::int64 fullExportSongSamples(int bars, int bpm);
