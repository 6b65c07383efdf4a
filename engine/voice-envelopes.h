#pragma once

// The amplitude and filter envelopes of 808, bass and melodic voices, with what stays fixed
// over a note worked out once instead of every sample.

#include "sounds/preset-catalogue.h"

#include <cmath>

/** Where a held envelope stands at an age. The stages follow each other in this order as the
    age grows, which lets renderers find a stage's end in advance. */
enum class EnvelopeStage
{
    delay,
    attack,
    hold,
    decay,
    release,
};

/** A held delay-attack-hold-decay shape: the rules, one place for each. */
struct HeldShape
{
    double delay = 0.0;
    double attack = 1.0;
    double curve = 1.0;
    double hold = 0.0;
    double decay = 1.0;     // time constant, at least 40 ms
    double sustain = 0.0;   // 0..1
    double decayStep = 1.0; // exp(-dt / decay)

    /** The held stage at an age (never release). */
    EnvelopeStage stageAt(double age) const
    {
        const double x = age - delay;
        if (x <= 0.0)
            return EnvelopeStage::delay;
        if (x < attack)
            return EnvelopeStage::attack;
        if (x - attack < hold)
            return EnvelopeStage::hold;
        return EnvelopeStage::decay;
    }

    /** The level x seconds after the delay, in the attack. */
    double attackLevel(double x) const { return curve == 1.0 ? x / attack : std::pow(x / attack, curve); }

    /** How far the decay still has to fall x seconds after the delay, exactly; stepped by decayStep. */
    double decayTerm(double x) const { return std::exp(-(x - attack - hold) / decay); }

    /** The level for a decay term; for a number or for lanes of them. */
    template <typename Value>
    Value decayLevel(Value term) const
    {
        return sustain + (1.0 - sustain) * term;
    }
};

/** Steps one voice's envelopes sample by sample. The exponential decays run as a product per
    sample, anchored to the exact value at the first decaying sample after a restart, so the
    drift stays below 1e-12 however long the note (renderers restart every render call). */
class VoiceEnvelopeStep
{
public:
    VoiceEnvelopeStep() = default;
    VoiceEnvelopeStep(const PresetTone& tone, double gateTime, double dt, double accent);

    /** Forgets the running decay products; the next decaying sample anchors them afresh. */
    void restart()
    {
        amp.anchored = false;
        filter.anchored = false;
    }

    /** Advances both envelopes to this age (one sample after the last call); returns the new filterEnv. */
    double advance(double& ampEnv, double& filterEnv, double age)
    {
        if (age < gateTime)
        {
            ampEnv = amp.level(age, dt);
            filterEnv = filter.level(age, dt);
        }
        else
        {
            ampEnv -= ampEnv * ampReleaseLoss;
            filterEnv -= filterEnv * filterReleaseLoss;
        }
        return filterEnv;
    }

    /** The amplitude envelope's stage at an age. */
    EnvelopeStage ampStage(double age) const { return age < gateTime ? amp.shape.stageAt(age) : EnvelopeStage::release; }

    const HeldShape& ampShape() const { return amp.shape; }
    const HeldShape& filterShape() const { return filter.shape; }

    /** Whether both held envelopes decay at this age (and so at every later age before the gate). */
    bool bothDecayAt(double age) const
    {
        return age < gateTime && amp.shape.stageAt(age) == EnvelopeStage::decay
            && filter.shape.stageAt(age) == EnvelopeStage::decay;
    }

    /** How far each held envelope's decay still has to fall (see HeldShape::decayLevel) at the
        sample after the last one stepped, which must decay: the running product's next value,
        or the exact one where the product starts afresh. */
    double nextAmpDecayTerm(double age) const { return amp.nextTerm(age); }
    double nextFilterDecayTerm(double age) const { return filter.nextTerm(age); }

    /** Takes both decays on to terms a renderer worked out ahead, several samples at a time. */
    void decayTo(double ampTerm, double filterTerm)
    {
        amp.decayTerm = ampTerm;
        filter.decayTerm = filterTerm;
        amp.anchored = filter.anchored = true;
    }

    /** Share of the amplitude lost per sample after the gate. */
    double ampRelease() const { return ampReleaseLoss; }

    /** Share of the filter envelope lost per sample after the gate. */
    double filterRelease() const { return filterReleaseLoss; }

private:
    /** A held shape with its running decay product. */
    struct SteppedShape
    {
        HeldShape shape;
        double decayTerm = 0.0;
        bool anchored = false;

        double nextTerm(double age) const
        {
            return anchored ? decayTerm * shape.decayStep : shape.decayTerm(age - shape.delay);
        }

        double level(double age, double dt)
        {
            double x = age - shape.delay;
            if (x < shape.attack + shape.hold)
                anchored = false;
            switch (shape.stageAt(age))
            {
                case EnvelopeStage::delay: return 0.0;
                case EnvelopeStage::attack: return shape.attackLevel(x);
                case EnvelopeStage::hold: return 1.0;
                default: break;
            }
            decayTerm = nextTerm(age);
            anchored = true;
            return shape.decayLevel(decayTerm);
        }
    };

    double gateTime = 0.0;
    double dt = 0.0;
    SteppedShape amp;
    SteppedShape filter;
    double ampReleaseLoss = 0.0; // share of the level lost per sample after the gate
    double filterReleaseLoss = 0.0;
};

/** A voice's envelope steps, worked out again only when something they depend on changes (a
    note starts, a choke shortens the gate): the exponentials cost more than a short render. */
class VoiceEnvelopeCache
{
public:
    /** The steps for these settings, restarted. */
    VoiceEnvelopeStep& steps(const PresetTone& tone, double gateTime, double dt, double accent);

    /** Forgets the cached steps. */
    void clear() { valid = false; }

private:
    bool valid = false;
    PresetTone tone {};
    double gateTime = 0.0;
    double dt = 0.0;
    double accent = 0.0;
    VoiceEnvelopeStep cached;
};
