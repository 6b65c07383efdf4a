#pragma once

// Settings records of the parametric equaliser, shared by the insert chain, the channel
// settings, the stored mix trees and the EQ graph.

namespace eqtype
{
constexpr int bell = 0;
constexpr int lowShelf = 1;
constexpr int highShelf = 2;
constexpr int lowPass = 3;
constexpr int highPass = 4;
constexpr int notch = 5;
} // namespace eqtype

constexpr int maxEqBands = 8;

/** One equaliser band. slope 0, 1, 2 = 12, 24, 48 dB per octave, used by the pass types only. */
struct EqBand
{
    int type = eqtype::bell;
    float freq = 1000.0f;
    float gain = 0.0f;
    float q = 0.7f;
    int slope = 0;
    bool bypass = false;
};

/** A whole equaliser; only the first numBands bands count. A new state holds the three flat
    bands that every channel starts with. */
struct ParametricEqState
{
    bool bypass = false;
    int numBands = 3;
    EqBand bands[maxEqBands] = { { eqtype::lowShelf, 180.0f, 0.0f, 0.7f, 0, false },
                                 { eqtype::bell, 1200.0f, 0.0f, 0.8f, 0, false },
                                 { eqtype::highShelf, 3200.0f, 0.0f, 0.7f, 0, false },
                                 {}, {}, {}, {}, {} };
};

/** A band held to the ranges the equaliser accepts; type and bypass are kept as they are. */
EqBand clampedEqBand(const EqBand& band);

/** Clamps the band count and every band in use, in place. */
void sanitiseEqParams(ParametricEqState& state);
