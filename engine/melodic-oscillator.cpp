#include "engine/melodic-oscillator.h"

#include "engine/decay-term.h"
#include "common/float-lanes.h"
#include "engine/oscillator-lanes.h"
#include "engine/oscillator-voice.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace oscillator
{
namespace
{
namespace portable
{
using floatlanes::Doubles;
using floatlanes::Floats;
using floatlanes::kWidth;
constexpr int kPieceLanes = 2;
#include "engine/melodic-oscillator-body.inc"
} // namespace portable

#if defined(__x86_64__) && defined(__GNUC__)
#define VELTOR_AVX2_OSCILLATOR 1
// The same body again with AVX2's instructions, its waveforms eight samples at a time. Each
// sample's waveform depends on that sample's values alone, and without FMA every operation
// rounds as the portable one does, so both render the same samples to the bit.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2
{
using Floats = float __attribute__((vector_size(32)));
using Doubles = double __attribute__((vector_size(64)));
constexpr int kWidth = 8;
constexpr int kPieceLanes = 4;
#include "engine/melodic-oscillator-body.inc"
} // namespace avx2
#pragma GCC pop_options
#endif

bool avx2Present()
{
#if VELTOR_AVX2_OSCILLATOR
    return floatlanes::processorRunsAvx2();
#else
    return false;
#endif
}
} // namespace

bool avx2OscillatorAvailable()
{
    return avx2Present();
}

bool renderMelodicOscillator(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context,
                             OscillatorInstructions instructions)
{
#if VELTOR_AVX2_OSCILLATOR
    if (instructions == OscillatorInstructions::best && avx2Present())
        return avx2::render(voice, bus, n, context);
#endif
    return portable::render(voice, bus, n, context);
}
} // namespace oscillator
