#pragma once

#include "fx/effect-rack-slots.h"
#include "song/arrangement.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

/** The song and the effect rack that a stored "Arrangement" tree holds. */
struct ArrangementDocument
{
    Arrangement song;
    EffectRackContents rack;
};

/** The "Arrangement" tree of a song: the rack's "PluginFx" tree first, the song's header
    values, then one "Track" per track with its notes and its parts. */
juce::ValueTree writeArrangement(const Arrangement& song, const EffectRackContents& rack);

/** Nothing unless the tree is an "Arrangement" tree, so a caller changes nothing for any
    other tree. Otherwise the song it holds, every value brought within the song model's
    rules (tempo 60..200, bars and ticks per quarter note at least 1, pitch 0..127, velocity
    1..127, duration at least 1, numbers that are not finite at their defaults), and the
    rack of its "PluginFx" child (empty without one) judged against the installed plug-ins.
    Rendered instruments are read again from their files (see loadRenderedInstrument). */
std::optional<ArrangementDocument> readArrangement(const juce::ValueTree& tree, const PluginCatalogue& installed);

/** Appends one "Note" child per event, in order. */
void writeNote(juce::ValueTree& parent, const std::vector<NoteEvent>& notes);

/** One event per "Note" child, in child order; other children are skipped. */
std::vector<NoteEvent> readNote(const juce::ValueTree& parent);
