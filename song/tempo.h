#pragma once

/** A tempo in quarter-note beats per minute: the one type in which a tempo travels from the
    song to the render engine, every effect chain and the vocal takes. The records that store
    a tempo (the song's whole "bpm", the style's estimate, a rendered part's tempo) keep their
    plain numbers, because files and the other subsystems read them as such, and become a
    Tempo where they are handed on. */
class Tempo
{
public:
    /** A new song's tempo. */
    static constexpr double kDefaultBpm = 140.0;

    constexpr Tempo() = default;
    constexpr explicit Tempo(double beatsPerMinute)
        : beatsPerMinute(beatsPerMinute)
    {
    }

    constexpr double bpm() const { return beatsPerMinute; }

    /** How far the song moves in one sample at this sample rate, in beats. */
    constexpr double beatsPerSample(double sampleRate) const { return beatsPerMinute / 60.0 / sampleRate; }

    /** The time from the song's start to a beat position, in seconds. */
    constexpr double secondsAtBeat(double beat) const { return beat * 60.0 / beatsPerMinute; }

    /** This tempo held to lowest..highest, the range a receiver can work with; a tempo that
        is not a number becomes the lowest, so that it never reaches a delay line. */
    constexpr Tempo clampedTo(double lowest, double highest) const
    {
        if (!(beatsPerMinute >= lowest))
            return Tempo(lowest);
        return Tempo(beatsPerMinute > highest ? highest : beatsPerMinute);
    }

    constexpr bool operator==(const Tempo&) const = default;

private:
    double beatsPerMinute = kDefaultBpm;
};
