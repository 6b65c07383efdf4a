#pragma once

#include "song/arrangement.h"

// The fifth content pass: a trap or hip-hop lead becomes a two-bar motif walked through the
// song's scale, then every melodic part gets a velocity swell, strums, length variation and
// no same-pitch overlaps. Ends by rebuilding the MELODY track.
void humaniseMelodicParts(Arrangement& song);
