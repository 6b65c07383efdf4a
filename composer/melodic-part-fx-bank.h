#pragma once

#include "fx/layer-fx-bank.h"
#include "song/arrangement.h"

/**
 * Gives a freshly composed song's melodic parts their starting effects: every part channel
 * returns to its disabled default, then the MELODY channel of each of the first eight
 * melodic parts takes the settings its instrument calls for, handed to the audio thread whole.
 */
void applyMelodicPartFx(LayerFxBank& bank, const Arrangement& song);
