#pragma once

/** The pitch of a scale step counted from a base pitch, in the mode of the scale index
    (Natural Minor above 7); negative steps count down into the octaves below the base. */
int scaleStepPitch(int base, int scaleIndex, int step);
