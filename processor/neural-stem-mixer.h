#pragma once

#include "fx/fx-processor.h"
#include "neural/neural-result.h"

#include <juce_core/juce_core.h>

#include <vector>

// The edited mix of a neural take: the take's mix with each part's change applied (its
// current sound at its gain added, its unreplaced sound at unity taken away), so untouched
// parts cancel out, a muted part leaves the mix and a replaced part swaps its sound.

/** The bus that stands for the whole edited mix. */
inline constexpr int kEditedMixBus = 8;
/** Length of the blocks a stem bounce writes. */
inline constexpr int kStemBounceBlockSamples = 4096;

/** Mixes one block of the take into out (overwritten) through the part channels (track, part)
    and the track channels (track, -1) of fx, starting at take sample startPos and moving step
    take samples per output sample. With smooth, each part's gain glides towards its target
    with a 5 ms time constant; the take's scratch buffers grow only when too small. */
void mixStemBuses(NeuralResult& take, juce::AudioBuffer<float>& out, bool smooth, FxProcessor& fx, double startPos,
                  double step);

/** One sample, without effects or smoothing, of the part partIndex (0 or more), of the edited
    mix (negative partIndex, bus 8) or of a track's parts summed (negative partIndex, bus
    0..7). 0 for a part index, sample index or bus outside the take. */
float readStemSample(const NeuralResult& take, int channel, int index, int partIndex, int bus);

/** The lengths of the blocks in which a take of `length` samples is bounced. */
std::vector<int> stemBounceBlockLengths(int length);

/** Writes the part, track or edited mix (as readStemSample selects it) as a stereo 32-bit
    float WAV at the take's rate, replacing the file only once all of it is written. False,
    leaving any earlier file as it was, when the take has no mix, the part index is not
    below the part count or writing failed. */
bool bounceStemToWav(const NeuralResult& take, const juce::File& file, int partIndex, int bus);
