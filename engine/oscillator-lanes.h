#pragma once

// The band-limited waves of the melodic oscillator, four samples at a time, from a phase given
// as a centred turn r (the phase's fraction of a turn t is r, or r + 1 when r is negative) and
// the phase's step as 1 / d, d in turns. Lanes of any width, as the float lanes' helpers. Near the reset, where the waves jump and their
// corrections live, r is small and holds its full float precision.

#include "common/float-lanes.h"

namespace oscillator
{
using floatlanes::Floats;

/** The polynomial step correction blep(t, d) of the scalar form, for steps below half a turn:
    with u = r / d it is -(1 - u)^2 just after the reset and (1 + u)^2 just before it. */
template <typename Lanes>
[[gnu::always_inline]] inline Lanes blepOfTurn(Lanes r, Lanes inverseStep)
{
    const Lanes near = 1.0f - floatlanes::absolute(r) * inverseStep;
    const Lanes clipped = near > 0.0f ? near : Lanes {};
    return -floatlanes::signOf(r) * clipped * clipped;
}

/** The band-limited saw (2t - 1) - blep(t, d). */
template <typename Lanes>
[[gnu::always_inline]] inline Lanes sawOfTurn(Lanes r, Lanes inverseStep)
{
    return (2.0f * r - floatlanes::signOf(r)) - blepOfTurn(r, inverseStep);
}

/** The band-limited square of level 0.7 from the remainder of a phase's turns: 0.7 in the
    first half turn, -0.7 in the second, each edge corrected. The remainder half a turn on is
    worked out in double, so that it too is small and exact near the edge it corrects and both
    agree on which half the phase is in. */
template <int pieceLanes = 2, typename Wide>
[[gnu::always_inline]] inline floatlanes::FloatsOf<Wide> squareOfTurn(Wide remainder, floatlanes::FloatsOf<Wide> inverseStep)
{
    const Wide halfTurnOn = floatlanes::byPieces<pieceLanes>(
        remainder, [](auto piece) { return piece >= 0.0 ? piece - 0.5 : piece + 0.5; });
    const floatlanes::FloatsOf<Wide> r = floatlanes::toFloats(remainder);
    return 0.7f * floatlanes::signOf(r) + blepOfTurn(r, inverseStep)
         - blepOfTurn(floatlanes::toFloats(halfTurnOn), inverseStep);
}

/** (2 / pi) asin(sin(2 pi t)), the triangle, as the straight lines it is. */
template <typename Lanes>
[[gnu::always_inline]] inline Lanes triangleOfTurn(Lanes r)
{
    const Lanes half = floatlanes::signOf(r) * 0.5f;
    return 4.0f * (floatlanes::absolute(r) > 0.25f ? half - r : r);
}
} // namespace oscillator
