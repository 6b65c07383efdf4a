#pragma once

#include "song/arrangement.h"

/** Refills the MELODY track from the melodic parts (part by part, then stably by start)
    and makes trackParts 6 a copy of the melodic parts. */
void rebuildMelodyTrack(Arrangement& song);

/** Whether the category text contains the word, ignoring case. */
bool categoryContains(const char* category, const char* word);
