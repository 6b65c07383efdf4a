#pragma once

#include "song/arrangement.h"
#include "song/parsed-style.h"

#include <cstdint>

/** Writes the notes of the MELODY track's parts, drawing from the song's generator state after
    the drum and low-end generators. */
void generateMelodicLayers(Arrangement& song, const ParsedStyle& style, uint64_t& randomState);

/** The part a song without melodic parts is given: a lead on the style's melody preset. */
PatternPart defaultMelodicPart(const ParsedStyle& style);
