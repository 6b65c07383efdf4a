#pragma once

#include "song/arrangement.h"
#include "song/parsed-style.h"

#include <cstdint>

struct CompositionRecords;

/** Writes the notes of the MELODY track's parts, drawing from the song's generator state after
    the drum and low-end generators; the studio's switches decide whether the performers play. */
void generateMelodicLayers(Arrangement& song, const ParsedStyle& style, uint64_t& randomState, CompositionRecords& records);

/** The part a song without melodic parts is given: a lead on the style's melody preset. */
PatternPart defaultMelodicPart(const ParsedStyle& style);
