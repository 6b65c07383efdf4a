/*
 * Computes second-order filter sections from equaliser bands and the magnitude of a whole chain of
 * them. designEqStage limits the band's values, derives the shared terms and picks the formulas by
 * type; eqStageCount says how many identical copies of that section a band runs, and
 * eqMagnitudeResponse multiplies the copies' magnitudes at one frequency.
 */
#include "fx/eq-design.h"

#include "common/math-constants.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr double maxShelfQ = 4.0;
constexpr double maxPassQ = 8.0;

double usableRate(double sampleRate)
{
    // The test also sends NaN to 44100, since it compares false.
    return sampleRate > 0.0 ? sampleRate : 44100.0;
}

BiquadCoefficients normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}
} // namespace

int eqStageCount(const EqBand& band)
{
    if (band.type != eqtype::lowPass && band.type != eqtype::highPass)
        return 1;
    if (band.slope == 1)
        return 2;
    if (band.slope == 2)
        return 4;
    return 1;
}

BiquadCoefficients spareEqStage(double sampleRate)
{
    double sr = usableRate(sampleRate);
    double k = 1.0 / std::tan(maths::kPi * 1000.0 / sr);
    double n = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
    double a1 = 2.0 * n * (1.0 - k * k);
    double a2 = n * (1.0 - std::sqrt(2.0) * k + k * k);
    // The numerator is the denominator with its coefficients reversed, which gives gain 1 at every
    // frequency and shifts only the phase.
    return { a2, a1, 1.0, a1, a2 };
}

BiquadCoefficients designEqStage(const EqBand& band, double sampleRate)
{
    double sr = usableRate(sampleRate);
    // std::clamp lets NaN through because its comparisons are false, so the finite test that
    // follows catches it; an infinity is already held to a bound.
    double f = std::clamp(static_cast<double>(band.freq), 20.0, 0.45 * sr);
    if (!std::isfinite(f))
        f = 1000.0;
    double g = std::clamp(static_cast<double>(band.gain), -24.0, 24.0);
    if (!std::isfinite(g))
        g = 0.0;
    double q = std::clamp(static_cast<double>(band.q), 0.1, 20.0);
    if (!std::isfinite(q))
        q = 0.7;
    double a = std::pow(10.0, g / 20.0);
    // +12 dB gives a = 3.98 and v = 1.995; the bell puts v above and 1/v below the fraction line,
    // so its centre reaches v * v = a.
    double v = std::sqrt(std::max(a, 1e-15));
    double w = 2.0 * maths::kPi * f / sr;
    double t = maths::kPi * f / sr;
    double cosW = std::cos(w);
    double sinW = std::sin(w);

    switch (band.type)
    {
        case eqtype::lowShelf:
        {
            double beta = sinW * std::sqrt(v) / std::min(q, maxShelfQ);
            return normalised(v * ((v + 1) - (v - 1) * cosW + beta),
                              2 * v * ((v - 1) - (v + 1) * cosW),
                              v * ((v + 1) - (v - 1) * cosW - beta),
                              (v + 1) + (v - 1) * cosW + beta,
                              -2 * ((v - 1) + (v + 1) * cosW),
                              (v + 1) + (v - 1) * cosW - beta);
        }
        case eqtype::highShelf:
        {
            double beta = sinW * std::sqrt(v) / std::min(q, maxShelfQ);
            return normalised(v * ((v + 1) + (v - 1) * cosW + beta),
                              -2 * v * ((v - 1) + (v + 1) * cosW),
                              v * ((v + 1) + (v - 1) * cosW - beta),
                              (v + 1) - (v - 1) * cosW + beta,
                              2 * ((v - 1) - (v + 1) * cosW),
                              (v + 1) - (v - 1) * cosW - beta);
        }
        case eqtype::lowPass:
        {
            double u = 1.0 / std::min(q, maxPassQ);
            double k = 1.0 / std::tan(t);
            double n = 1.0 / (1.0 + u * k + k * k);
            // At 0 Hz the numerator and the denominator both sum to 4n, so the passband starts at
            // gain 1.
            return { n, 2 * n, n, 2 * n * (1 - k * k), n * (1 - u * k + k * k) };
        }
        case eqtype::highPass:
        {
            double u = 1.0 / std::min(q, maxPassQ);
            double k = std::tan(t);
            double n = 1.0 / (1.0 + u * k + k * k);
            return { n, -2 * n, n, 2 * n * (k * k - 1), n * (1 - u * k + k * k) };
        }
        case eqtype::notch:
        {
            double m = 1.0 / q;
            double k = 1.0 / std::tan(t);
            double n = 1.0 / (1.0 + k * m + k * k);
            // The numerator is zero at the band's frequency, and q sets how narrow the dip around
            // it is.
            double b0 = n * (1 + k * k);
            double b1 = 2 * n * (1 - k * k);
            return { b0, b1, b0, b1, n * (1 - k * m + k * k) };
        }
        // Takes the bell and any type without a case of its own.
        default:
        {
            double alpha = sinW / (2.0 * q);
            return normalised(1 + alpha * v, -2 * cosW, 1 - alpha * v, 1 + alpha / v, -2 * cosW, 1 - alpha / v);
        }
    }
}

float eqMagnitudeResponse(const EqBand* bands, int count, float freqHz, double sampleRate)
{
    if (bands == nullptr || count < 1 || !(sampleRate > 0.0))
        return 1.0f;
    double f = std::clamp(static_cast<double>(freqHz), 20.0, 0.49 * sampleRate);
    // z stands for a delay of one sample at this frequency, so the quotient below is the section's
    // response.
    std::complex<double> z = std::polar(1.0, -2.0 * maths::kPi * f / sampleRate);
    std::complex<double> z2 = z * z;
    double product = 1.0;
    for (int i = 0; i < std::min(count, maxEqBands); ++i)
    {
        const EqBand& band = bands[i];
        if (band.bypass)
            continue;
        BiquadCoefficients c = designEqStage(band, sampleRate);
        double stage = std::abs((c.b0 + c.b1 * z + c.b2 * z2) / (1.0 + c.a1 * z + c.a2 * z2));
        // A section at 0.707 counts as 0.5 over two stages and 0.25 over four.
        for (int s = 0; s < eqStageCount(band); ++s)
            product *= stage;
    }
    return std::isfinite(product) ? static_cast<float>(product) : 0.0f;
}
