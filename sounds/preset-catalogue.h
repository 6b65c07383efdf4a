#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <span>

/** One row of the built-in preset catalogue. Rows are constant data that live for the whole
    run, so callers may keep plain pointers to them. */
struct InstSpec
{
    const char* id;          // kebab-case, unique ("pno-grand", "808-short")
    const char* displayName; // shown in the song's patch fields ("808 Short")
    const char* category;    // "808", "bass", "lead", "piano", "keys", "bells", "strings", "guitar", "winds", "pad", "counter", "arp"
    const char* genres;      // "*" or canonical genre ids joined by "|"
    int32_t voiceKind;       // 0..12: the engine voice that renders the preset
    float decay;             // seconds: the characteristic ring-out
    float drive;             // gain into the voice's saturation stage
    float brightness;        // 0..1
    float glide;             // 0..1, larger moves the pitch faster
    float attack;            // seconds
};

/** Envelope and filter settings of one synthesised note. Times are seconds, levels 0..1. */
struct PresetTone
{
    float ampDelay = 0.0f;
    float ampAttack = 0.0f;
    float ampHold = 0.0f;
    float ampDecay = 0.0f;   // exponential time constant towards the sustain level
    float ampSustain = 0.0f;
    float ampRelease = 0.0f; // exponential time constant after note-off
    float attackCurve = 1.0f; // level = (t / attack) ^ attackCurve
    float filterDelay = 0.0f;
    float filterAttack = 0.0f; // the filter envelope's attack is a straight ramp
    float filterHold = 0.0f;
    float filterDecay = 0.0f;
    float filterSustain = 0.0f;
    float filterRelease = 0.0f;
    float filterBase = 0.0f;      // resting coefficient of the voice's one-pole low-pass
    float filterEnvAmount = 0.0f; // how far the filter envelope opens that coefficient
    bool oneShot = false;         // rings through its decay even after a short note
};

/** The 32 special rows ("studio-", "modal-", "trap-", "ref-"), searched first. */
std::span<const InstSpec> specialPresetRows();

/** The 67-row main table, searched second; its first row ("808-long") is the fallback. */
std::span<const InstSpec> mainPresetRows();

/** The row whose id equals the text exactly (case-sensitive); "808-long" when none does.
    Never null. Safe on the audio thread: no allocation, no lock. */
const InstSpec* findPresetRecord(const juce::String& id);

/** Fills every field of out with the envelope and filter settings of the preset. */
void presetToneParams(PresetTone& out, const InstSpec& record);

/** The ARGB colour of a new melodic part by its role word (exact match). */
uint32_t partColourForRole(const juce::String& role);

/** The gain of a new melodic part by its role word (exact match). */
float partGainForRole(const juce::String& role);
