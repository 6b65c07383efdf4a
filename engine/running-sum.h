#pragma once

// Voices keep their age, phase and sample position as running sums (x += step once per sample)
// and decide every stage change on those sums. The stretch renderers need the value k samples
// ahead without running the chain of additions: while the sum stays within one binade
// [2^(e-1), 2^e) every addition adds the same rounded increment (a whole number of the binade's
// last place), so the k-th value is an exact integer product away. The values are exactly the
// ones the sample-by-sample sum gives.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

class RunningSum
{
public:
    RunningSum(double start, double stepSize) : current(start), step(stepSize) { prepare(); }

    double value() const { return current; }

    /** How many further additions can be looked ahead at (at least 1). */
    int run() const { return length; }

    /** The value after k more additions, 1 <= k <= run(). */
    double ahead(int k) const
    {
        if (!exact)
            return current + step;
        return (double) (units + (int64_t) k * increment) * unit;
    }

    /** values[i] = the value after from + i more additions, for i < count (from + count - 1
        <= run()): value() at 0, ahead() beyond. Whole runs of values at once, in vector lanes;
        within a binade the unit counts stay below 2^53, so doubles hold them exactly. */
    void valuesAhead(int from, int count, double* values) const
    {
        if (!exact)
        {
            for (int i = 0; i < count; ++i)
                values[i] = from + i == 0 ? current : current + step;
            return;
        }
        const double firstUnits = (double) units;
        const double stepUnits = (double) increment;
        for (int i = 0; i < count; ++i)
            values[i] = (firstUnits + (double) (from + i) * stepUnits) * unit;
    }

    /** Makes k more additions (any k >= 0). */
    void advance(int k)
    {
        while (k > 0)
        {
            const int taken = std::min(k, length);
            current = ahead(taken);
            k -= taken;
            prepare();
        }
    }

private:
    static constexpr int64_t kBinadeUnits = int64_t { 1 } << 53;
    static constexpr int kLongestRun = 1 << 30;

    /** 2^exponent for the exponents of normal doubles, built from its bits (inline, unlike ldexp). */
    static double powerOfTwo(int64_t exponent) { return std::bit_cast<double>((uint64_t) (exponent + 1023) << 52); }

    void prepare()
    {
        exact = false;
        length = 1;
        if (!(current > 0.0) || !(step > 0.0) || !std::isfinite(step))
            return;
        // current lies in [2^(e-1), 2^e) with e = biased - 1022; its last place is 2^(e-53).
        const int64_t biased = (int64_t) (std::bit_cast<uint64_t>(current) >> 52);
        if (biased <= 52 || biased >= 2046) // tiny, subnormal or near the top of the range: the plain sum
            return;
        const double place = powerOfTwo(biased - 1075);
        const double next = current + step;
        const double rounded = next - current; // exact: both lie in the same binade
        // Below one place the step rounds differently at odd and even values; at exactly half a
        // place the rounding goes to even. Both are left to the plain sum, one addition at a time.
        if (next >= powerOfTwo(biased - 1022) || step < place || std::abs(step - rounded) == 0.5 * place)
            return;
        const double perPlace = powerOfTwo(1075 - biased);
        unit = place;
        units = (int64_t) (current * perPlace);
        increment = (int64_t) (rounded * perPlace);
        // How many increments fit below the binade's top; a double division, settled exactly.
        const int64_t space = kBinadeUnits - 1 - units;
        int64_t room = std::min((int64_t) ((double) space / (double) increment), (int64_t) kLongestRun);
        while (room > 0 && room * increment > space)
            --room;
        while (room < kLongestRun && (room + 1) * increment <= space)
            ++room;
        if (room < 1)
            return;
        exact = true;
        length = (int) room;
    }

    double current;
    double step;
    bool exact = false;
    int length = 1;
    double unit = 0.0;
    int64_t units = 0;
    int64_t increment = 0;
};

/** How many of the next 1..limit values of the sum keep holds true (limit <= sum.run()), for a
    condition that once false stays false as the sum grows. */
template <typename Condition>
int countWhile(const RunningSum& sum, int limit, Condition holds)
{
    // Most stretches run to the limit: one look settles them.
    if (limit < 1 || holds(sum.ahead(limit)))
        return std::max(limit, 0);
    int low = 0;      // holds for every k <= low
    int high = limit; // fails at high
    while (high - low > 1)
    {
        const int middle = low + (high - low) / 2;
        if (holds(sum.ahead(middle)))
            low = middle;
        else
            high = middle;
    }
    return low;
}
