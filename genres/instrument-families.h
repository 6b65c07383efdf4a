#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// How a melodic layer is played: per-beat accents, note lengths, looseness and strum spread,
// chosen by instrument family, genre and the layer's role. The layer plan, the performance
// engine and the performers read these numbers; accentVelocity turns them into velocities.

/** The instrument family of a melodic layer; any value outside 0..8 counts as Generic. */
enum InstrumentFamily : int
{
    PianoKeys = 0,
    RhodesEp = 1,
    Guitar = 2,
    BellsMallets = 3,
    Pluck = 4,
    Pads = 5,
    SynthLead = 6,
    Eight08 = 7,
    Strings = 8,
    Generic = 9
};

/** The role of a melodic layer within the song's layer plan. */
enum LayerRole : int
{
    Lead = 0,
    Bed = 1,
    CounterMelody = 2,
    ChordBed = 3,
    Texture = 4,
    Bass = 5,
    Accent = 6
};

/** "Lead", "Bed", "CounterMelody" ... for 0..6; any other value gives "Lead". */
juce::String layerRoleName(int role);

/** "PianoKeys" ... "Strings" for 0..8; any other value gives "Generic". */
juce::String instrumentFamilyName(int family);

struct FamilyArticulation
{
    InstrumentFamily family = Generic;
    juce::String name { "Generic" };
    std::array<float, 4> accent { 1.0f, 0.88f, 1.05f, 0.92f };
    float accentBonus = 0.12f;
    float sustain = 1.0f;
    float legato = 0.35f;
    float humanize = 0.2f;
    float rake = 0.0f;
    /** Tendency to break chords into single notes. */
    float chopAffinity = 0.0f;
    bool allowExtensions = false;
    int humanizeTicks = 4;
};

/** The articulation of a family for a genre (lower-cased, exact words) and a layer role. */
FamilyArticulation makeFamilyArticulation(InstrumentFamily family, const juce::String& genre, LayerRole role);

/** The articulation of a melodic part: the family from its role word (exact), its preset id
    (lower-cased, substrings) and the preset's voice kind, then makeFamilyArticulation. */
FamilyArticulation articulationFor(const juce::String& roleName, const juce::String& instrumentId, int voiceKind,
                                   const juce::String& genre, LayerRole role);

/** The velocity below before its clamp; one generator step. */
int rawAccentVelocity(const FamilyArticulation& articulation, int beat, int scale, bool accented, uint64_t& rngState);

/** A velocity 1..120 for a note on the beat (clamped to 0..3); one generator step. */
int accentVelocity(const FamilyArticulation& articulation, int beat, int scale, bool accented, uint64_t& rngState);
