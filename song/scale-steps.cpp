/*
 * Splits a step into whole octaves and a mode index: with seven steps, -1 gives octave -1, index
 * 6.
 */
#include "song/scale-steps.h"

#include "common/integer-division.h"
#include "song/arrangement.h"

int scaleStepPitch(int base, int scaleIndex, int step)
{
    const ModeInfo& mode = modeInfo(scaleIndex);
    const int n = mode.count;
    const int octave = floorDivide(step, n);
    const int index = step - octave * n;
    return base + 12 * octave + mode.steps[static_cast<size_t>(index)];
}
