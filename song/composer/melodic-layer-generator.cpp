/*
 * Adds no notes and draws nothing from the random state.
 */
#include "song/composer/melodic-layer-generator.h"

void generateMelodicLayers(Arrangement& song, const ParsedStyle& style, uint64_t& randomState)
{
    (void) song;
    (void) style;
    (void) randomState;
}
