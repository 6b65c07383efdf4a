#pragma once

#include "fx/eq-settings.h"

#include <initializer_list>

/** An equaliser of flat bells (Q 1) at the given frequencies, in order. */
inline ParametricEqState bellsAt(std::initializer_list<float> frequencies)
{
    ParametricEqState state;
    state.numBands = 0;
    for (float frequency : frequencies)
        state.bands[state.numBands++] = { eqtype::bell, frequency, 0.0f, 1.0f, 0, false };
    return state;
}
