#pragma once

#include "neural/neural-result.h"

#include <vector>

// What a lane of a neural take finds among the take's parts, and the lane's mute on them.
namespace lanes
{
/** The first take part that is part (track, part); -1 when none, and always -1 for a whole
    lane (part < 0), which is bounced as its track. */
int firstTakePartIndex(const std::vector<InstrumentPart>& parts, int track, int part);

/** Whether the take has something for the lane: any part of the track for a whole lane (part
    < 0), else the part (track, part). */
bool hasTakePart(const std::vector<InstrumentPart>& parts, int track, int part);

/** A lane's mute chip on a take: the whole lane flips the group mute of every part of the
    track to the opposite of the first one's, a part lane flips every part (track, part) to the
    opposite of the first one's, so parts that differed end up equal. Nothing without a match. */
void toggleTakeMute(std::vector<InstrumentPart>& parts, int track, int part);
} // namespace lanes
