#pragma once

#include "fx/effect-rack-slots.h"
#include "project/arrangement-tree.h"
#include "song/arrangement.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

// Undo, redo and the HISTORY list of composed songs: up to 24 snapshots of the song with
// the texts, lyrics and tempo it was made with. Plain records and rules over the
// processor's takes and its current take index (-1: none), called on the message thread.

/** One take: the song as an "Arrangement" tree (with its effect rack) and what went with it. */
struct TakeSnapshot
{
    juce::ValueTree arrangement;
    juce::String genre;
    juce::String emotion;
    juce::String reference;
    juce::String lyrics;
    juce::String label;
    int bpm = 140;
};

inline constexpr int kMostTakes = 24;

inline constexpr const char* kGenerateTakeLabel = "Generate";
inline constexpr const char* kGenerateWithSeedTakeLabel = "Generate (seed)";
inline constexpr const char* kMelodySoundTakeLabel = "Melody sound";
inline constexpr const char* kHistoryStatusPrefix = "History: ";

/** The label a take is pushed with: the caller's, or "Take " and the variation when empty. */
juce::String takeLabel(const juce::String& label, int variation);

/** The snapshot of a song as it is now: its tree (with the rack), the texts and its tempo. */
TakeSnapshot makeTakeSnapshot(const Arrangement& song, const EffectRackContents& rack, const juce::String& genre,
                              const juce::String& emotion, const juce::String& reference, const juce::String& lyrics,
                              const juce::String& label);

/** Same song tree (equivalent, recursively) and the same genre text, case-sensitive. */
bool isSameTake(const TakeSnapshot& a, const TakeSnapshot& b);

/** Records a take: the takes after the current one go; a take equal to the last one only
    relabels it (label and lyrics); otherwise it is appended and the oldest takes beyond 24
    are dropped. The new or relabelled take becomes current. */
void pushTake(std::vector<TakeSnapshot>& takes, int& currentTake, TakeSnapshot take);

/** The current take's label with its place, "<label>  (3/5)"; empty without a current take. */
juce::String takeHistoryLabel(const std::vector<TakeSnapshot>& takes, int currentTake);

/** Undo: moves to the take before the current one and gives it to restore; nothing (and no
    move) at the oldest take or in an empty history. */
std::optional<TakeSnapshot> stepBack(const std::vector<TakeSnapshot>& takes, int& currentTake);

/** Redo: the same toward the newest take. */
std::optional<TakeSnapshot> stepForward(const std::vector<TakeSnapshot>& takes, int& currentTake);

/** What restoring a take installs. The song (and its rack) only when the tree is an
    "Arrangement" tree: otherwise the song stays as it was while the rest still applies. */
struct TakeRestore
{
    std::optional<ArrangementDocument> document;
    juce::String genre;
    juce::String emotion;
    juce::String reference;
    juce::String lyrics;
    int bpm = 140;
    juce::String status; // "History: " and the take's label
};

TakeRestore takeRestore(const TakeSnapshot& take, const PluginCatalogue& installed);
