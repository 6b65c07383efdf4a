#include "engine/pluck-string.h"

#include "song/seeded-random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// ln(1000): the loop falls by 60 dB over the string's ring time.
constexpr double kSixtyDecibelsLog = 6.907755278982137;
constexpr float kQuietEnergy = 0.00001f;
constexpr double kQuietAfterSeconds = 0.1;
constexpr double kOffsetCutoffHz = 10.0;
} // namespace

void PluckString::prepare(double rate)
{
    sampleRate = std::max(rate, kMinimumSampleRate);
    offsetFilter.prepare(sampleRate, kOffsetCutoffHz);
    // A line that is already there is zeroed only if a pluck wrote to it (silence does that).
    if ((int) line.size() != kLineLength)
    {
        line.assign(kLineLength, 0.0f);
        lineWritten = false;
    }
    silence();
}

void PluckString::silence()
{
    if (lineWritten)
        std::fill(line.begin(), line.end(), 0.0f);
    lineWritten = false;
    writeIndex = 0;
    counter = 0;
    prev = 0.0f;
    energy = 0.0f;
    offsetFilter.reset();
    active = false;
}

void PluckString::excite(double freq, float velocity, float brightness)
{
    if ((int) line.size() != kLineLength)
        return;

    silence();
    lineWritten = true;
    // The read must stay inside the line (low end) and span at least a few samples (high end).
    double f = std::clamp(freq, sampleRate / (kLineLength - 4), sampleRate / 4.0);
    period = sampleRate / f - 0.5;

    double b = std::clamp((double) brightness, 0.0, 1.0);
    decay = (float) std::exp(-kSixtyDecibelsLog / ((0.7 + 1.2 * b) * f));
    float amplitude = (float) (0.55 + 0.45 * b);
    float v = std::clamp(velocity, 0.0f, 1.0f);

    int wholePeriod = (int) std::ceil(period);
    int count = wholePeriod <= 0 ? 3 : std::min(wholePeriod + 2, kLineLength - 2);

    double seedValue = std::max(0.0, f * 17.0 + (double) velocity * 1000.0);
    uint64_t state = rng::stateFromSeed((uint32_t) seedValue);
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        float u = rng::unitFloat(state);
        line[(size_t) i] = amplitude * v * (2.0f * u - 1.0f);
        sum += line[(size_t) i];
    }
    float mean = (float) (sum / count);
    for (int i = 0; i < count; ++i)
        line[(size_t) i] -= mean;

    writeIndex = count;
    energy = v;
    active = true;
}

float PluckString::next()
{
    if (!active)
        return 0.0f;

    double read = writeIndex - period;
    if (read < 0.0)
        read += kLineLength;
    int k = std::clamp((int) std::floor(read), 0, kLineLength - 1);
    float fraction = (float) (read - k);
    float x = line[(size_t) k] + fraction * (line[(size_t) ((k + 1) % kLineLength)] - line[(size_t) k]);

    float y = 0.5f * (x + prev) * decay;
    prev = x;
    line[(size_t) writeIndex] = y;
    writeIndex = (writeIndex + 1) % kLineLength;
    counter += 1;

    energy = 0.999f * energy + 0.001f * std::abs(y);
    if (energy < kQuietEnergy && counter > kQuietAfterSeconds * sampleRate)
        active = false;

    // The loop circulates a fractional period of the burst, so some of the burst's offset
    // stays in it and rings as long as the string: up to a tenth of its level on high notes,
    // the same sign on every repeat of a note. A 10 Hz high-pass keeps it out of the mix.
    return offsetFilter.next(y);
}
