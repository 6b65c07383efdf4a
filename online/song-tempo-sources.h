#pragma once

#include <juce_core/juce_core.h>

// The web sources of the song tempo lookup, asked in a fixed order, and the readers of their
// pages. A source that fails, answers with a challenge page or finds no good match gives nothing.

/** A found tempo in whole BPM with the label of where it came from; bpm 0 and an empty
    source when none was found. */
struct SongBpmResult
{
    int bpm = 0;
    juce::String source;
};

inline constexpr int kLowestSongBpm = 60;
inline constexpr int kHighestSongBpm = 200;

/** The first number of 60..200 within 800 characters after ">BPM</span>" (else "tempo of"). */
SongBpmResult songBpmFromSongBpmPage(const juce::String& body);

/** The tempo of the best-matching row of a BPM Database results table, when it scores 200 or more. */
SongBpmResult songBpmFromBpmDatabasePage(const juce::String& body, const juce::String& key);

/** The tempo of the best-matching item of a Tunebat search answer, when it scores 200 or more. */
SongBpmResult songBpmFromTunebatJson(const juce::String& body, const juce::String& key);

/** Asks SongBPM, BPM Database, Tunebat and Deezer in that order for the trimmed query until
    one gives a tempo. Blocks on the network; never on the message thread. */
SongBpmResult askSongTempoSources(const juce::String& query);
