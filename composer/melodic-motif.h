#pragma once

#include "genres/genre-profile.h"
#include "genres/instrument-families.h"
#include "song/parsed-style.h"

#include <array>
#include <cstdint>

// The one-bar motif that every line and chord recipe of a song shares: its rhythm, the
// answer rhythm of the phrase's second bar, its contour and its octave, and the values
// each melodic layer derives from its density.

struct MotifNote
{
    int step;
    int length;
};

using MotifRhythm = std::array<MotifNote, 5>;
using MotifContour = std::array<int, 5>;

inline constexpr int kMotifRhythmCount = 8;
inline constexpr int kMotifContourCount = 7;

inline constexpr std::array<MotifRhythm, kMotifRhythmCount> motifRhythmTable { {
    { { { 0, 2 }, { 3, 2 }, { 6, 1 }, { 8, 2 }, { 12, 3 } } },
    { { { 0, 2 }, { 2, 2 }, { 4, 2 }, { 7, 1 }, { 8, 4 } } },
    { { { 2, 2 }, { 4, 1 }, { 7, 2 }, { 10, 2 }, { 14, 2 } } },
    { { { 0, 1 }, { 3, 1 }, { 6, 2 }, { 10, 1 }, { 13, 2 } } },
    { { { 0, 1 }, { 4, 2 }, { 8, 1 }, { 11, 2 }, { 14, 2 } } },
    { { { 1, 2 }, { 5, 1 }, { 8, 2 }, { 12, 1 }, { 15, 1 } } },
    { { { 0, 3 }, { 4, 1 }, { 6, 2 }, { 10, 3 }, { 14, 1 } } },
    { { { 0, 2 }, { 5, 2 }, { 9, 1 }, { 11, 2 }, { 13, 2 } } },
} };

inline constexpr std::array<MotifContour, kMotifContourCount> motifContourTable { {
    { 0, 1, 0, 2, 0 },
    { 0, 2, 4, 2, 0 },
    { 2, 0, 1, 4, 0 },
    { 4, 2, 0, 1, 0 },
    { 0, -1, 0, 3, 0 },
    { 0, 3, 1, 5, 0 },
    { 1, 0, 2, 0, 4 },
} };

/** What the whole song's recipes share. */
struct MelodicSongPlan
{
    int rhythmIndex = 0;
    MotifRhythm motif = motifRhythmTable[0];
    MotifRhythm answer = motifRhythmTable[1];
    MotifContour contour = motifContourTable[0];
    int baseOctave = 4;
    bool performerGenre = false;
    LayerDefaults defaults;
    int rootNote = 0;
    int scaleIndex = 1;
    /** The top pitch of the chord comping's last voicing in this song; -1 before the first. */
    int compingTop = -1;
};

/** What one melodic part brings to its recipe. */
struct MelodicLayer
{
    LayerRole layerRole = Lead;
    FamilyArticulation articulation;
    float density = 0.55f;
    int sustainCount = 3;
    int stabCount = 3;
    int brokenCount = 2;
    float complexityFactor = 1.0f;
    int registerBase = 48;
};

/** One bar of one part: its index, place in the four-bar phrase, chord degree and chord tones
    (root, third, fifth, seventh in the layer's register) and its motif rhythm. */
struct MelodicBar
{
    int index = 0;
    int phrasePosition = 0;
    int degree = 0;
    std::array<int, 4> tones {};
    MotifRhythm rhythm = motifRhythmTable[0];
};

/** The style's motif rhythm index 0..7; one draw when the style fixes none. */
int motifRhythmIndex(const ParsedStyle& style, uint64_t& rngState);

/** The rhythm of the phrase's second bar. */
MotifRhythm answerRhythm(const ParsedStyle& style, int rhythmIndex);

/** The style's contour index 0..6; one draw only when no style value decides it. */
int motifContourIndex(const ParsedStyle& style, uint64_t& rngState);

/** The lead's octave: 4, or 5 for bright energetic songs. */
int motifBaseOctave(const ParsedStyle& style);

/** Bar b of a layer whose register starts at registerBase: the style's chord degree of its
    place in the phrase, the four chord tones and the motif or answer rhythm. */
MelodicBar melodicBarOf(const ParsedStyle& style, const MelodicSongPlan& plan, int registerBase, int b);

/** The counts a layer derives from its density (the fallback density when its own is unset). */
MelodicLayer layerForDensity(float partDensity, float fallbackDensity);
