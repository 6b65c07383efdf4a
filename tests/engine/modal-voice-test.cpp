/*
 * Checks the struck modal voice from preset name to sound. A preset id selects a model number,
 * startModalVoice turns that number with a pitch and accent into settings and one trigger, and
 * Process then yields one sample per call. The settings are read back through lastSet, while the
 * sound is judged by its energy, peak and zero crossings.
 */
#include "engine/engine-voice.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ModalVoice, PresetsChooseTheirModel)
{
    struct Case
    {
        const char* id;
        int model;
    };
    // The prefix with its dash decides: an unknown ending falls back to model 2, while "modal"
    // alone, other presets and null give -1.
    for (Case c : { Case { "modal-wood", 0 }, Case { "modal-glass", 1 }, Case { "modal-metal", 2 },
                    Case { "modal-anything", 2 }, Case { "pno-grand", -1 }, Case { "modal", -1 }, Case { nullptr, -1 } })
    {
        SCOPED_TRACE(c.id == nullptr ? "null" : c.id);
        EXPECT_EQ(modalModelForPreset(c.id), c.model);
    }
}

TEST(ModalVoice, StartingAModelSetsItsFrequencyAndCharacter)
{
    struct Case
    {
        int model;
        double freq;
        double rate;
        float accent;
        float setFreq;
        float structure;
        float brightness;
        float damping;
        float setAccent;
    };
    // Models 1 and 2 raise the pitch by 1.66 and 2.386. For 4000 Hz the latter would give 9544 Hz,
    // but the result stops at a fifth of the sample rate, 8820 Hz. The floor is 20 Hz, and accents
    // are held to 0..1.
    const Case cases[] = {
        { 0, 440.0, 44100.0, 0.8f, 440.0f, 0.26f, 0.3f, 0.24f, 0.8f },
        { 1, 440.0, 44100.0, 0.8f, 730.4f, 0.5f, 0.55f, 0.42f, 0.8f },
        { 2, 440.0, 44100.0, 0.5f, 1049.84f, 0.72f, 0.68f, 0.36f, 0.5f },
        { 2, 4000.0, 44100.0, 1.0f, 8820.0f, 0.72f, 0.68f, 0.36f, 1.0f },
        { 0, 12.0, 44100.0, 1.7f, 20.0f, 0.26f, 0.3f, 0.24f, 1.0f },
        { 1, 440.0, 44100.0, -0.3f, 730.4f, 0.5f, 0.55f, 0.42f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setFreq);
        ModalVoice voice;
        startModalVoice(voice, c.model, c.rate, c.freq, c.accent);
        EXPECT_FLOAT_EQ(voice.lastSet.sampleRate, (float) c.rate);
        EXPECT_FALSE(voice.lastSet.sustain);
        EXPECT_NEAR(voice.lastSet.freq, c.setFreq, 0.01);
        EXPECT_FLOAT_EQ(voice.lastSet.accent, c.setAccent);
        EXPECT_FLOAT_EQ(voice.lastSet.structure, c.structure);
        EXPECT_FLOAT_EQ(voice.lastSet.brightness, c.brightness);
        EXPECT_FLOAT_EQ(voice.lastSet.damping, c.damping);
        EXPECT_EQ(voice.lastSet.triggers, 1);
    }
}

TEST(ModalVoice, StrikeRingsNearItsFrequencyAndDiesAway)
{
    for (int model = 0; model < 3; ++model)
    {
        SCOPED_TRACE(model);
        ModalVoice voice;
        startModalVoice(voice, model, 44100.0, 220.0, 1.0f);
        double early = 0.0;
        double late = 0.0;
        float peak = 0.0f;
        int crossings = 0;
        float previous = 0.0f;
        for (int i = 0; i < 44100 * 4; ++i)
        {
            float s = voice.Process(false);
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::abs(s));
            // The first tenth of a second is weighed against the whole last second.
            if (i < 4410)
                early += s * s;
            if (i >= 3 * 44100)
                late += s * s;
            // Counts rises over exactly one second, so the count reads directly as hertz. Skipping
            // 2000 samples leaves out the strike.
            if (i > 2000 && i < 2000 + 44100 && previous <= 0.0f && s > 0.0f)
                ++crossings;
            previous = s;
        }
        EXPECT_GT(peak, 0.05f);
        EXPECT_LT(peak, 2.0f);
        EXPECT_LT(late, early * 1e-3);
        // The lowest mode dominates once the bright ones have gone: about one rise per cycle.
        float expected = voice.lastSet.freq;
        EXPECT_GT(crossings, expected * 0.8);
        EXPECT_LT(crossings, expected * 3.0);
    }
}

TEST(ModalVoice, SilentUntilStruckAndAfterInit)
{
    ModalVoice voice;
    voice.Init(48000.0f);
    voice.SetFreq(300.0f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(voice.Process(false), 0.0f);
    bool sounded = false;
    // Only the first call strikes. Once a sample is non-zero, the short circuit stops calling
    // Process, so the voice is still ringing when Init has to silence it.
    for (int i = 0; i < 1000; ++i)
        sounded = sounded || voice.Process(i == 0) != 0.0f;
    EXPECT_TRUE(sounded);
    voice.Init(48000.0f);
    EXPECT_EQ(voice.Process(false), 0.0f);
}
