/*
 * Builds the chords that performers play. chordTones reads a bar's scale degree and stacks four
 * tones on it, chooseChordVoicing picks a shape by a random draw, then arranges, thins and sorts
 * the tones, and fitRegister shifts the outcome by octaves towards a target top note. Nothing is
 * stored here: the caller carries the generator state and the target.
 */
#include "performers/chord-voicing.h"

#include "song/arrangement.h"
#include "song/parsed-style.h"
#include "song/scale-steps.h"
#include "song/seeded-random.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace
{
constexpr std::array<const char*, 7> kKindNames { "shell", "triad", "seventh", "open", "spread", "broken", "stab" };
constexpr std::array<int, 5> kOctaveShifts { -24, -12, 0, 12, 24 };
constexpr int kChordBase = 48;

int clampMidi(int pitch) { return std::clamp(pitch, 0, 127); }

// Density is tested before complexity, so a sparse layer gets Shell or Stab however complex it is.
// Density 0.5, complexity 0.7, extensions allowed and u 0.5 give Spread.
ChordVoicingKind::Value pickKind(float u, bool allowExtensions, float complexity, float density)
{
    if (density < 0.35f)
        return u < 0.55f ? ChordVoicingKind::Shell : ChordVoicingKind::Stab;
    if (complexity < 0.35f)
        return u < 0.5f ? ChordVoicingKind::Shell : ChordVoicingKind::Triad;
    if (complexity >= 0.65f)
    {
        if (allowExtensions)
            return u < 0.4f ? ChordVoicingKind::Seventh : (u >= 0.7f ? ChordVoicingKind::Open : ChordVoicingKind::Spread);
        return u < 0.55f ? ChordVoicingKind::Open : ChordVoicingKind::Spread;
    }
    return u < 0.45f ? ChordVoicingKind::Triad : (u < 0.75f ? ChordVoicingKind::Open : ChordVoicingKind::Broken);
}
} // namespace

juce::String chordVoicingKindName(int kind)
{
    return kind >= 0 && kind < static_cast<int>(kKindNames.size()) ? kKindNames[static_cast<size_t>(kind)] : "triad";
}

void fitRegister(std::vector<int>& pitches, int targetTop)
{
    if (targetTop <= 0 || pitches.empty())
        return;
    // With a top of 64 and a target of 70, d is -6. Shifts 0 and +12 both leave a distance of 6,
    // and because the table ascends and the test is strict, 0 stays.
    const int d = pitches.back() - targetTop;
    int kept = kOctaveShifts[0];
    for (int shift : kOctaveShifts)
        if (std::abs(d + shift) < std::abs(d + kept))
            kept = shift;
    if (kept == 0)
        return;
    for (int& pitch : pitches)
        pitch = clampMidi(pitch + kept);
}

void chordTones(const ParsedStyle& style, int bar, int offset, int& root, int& third, int& fifth, int& seventh)
{
    // The progression repeats every four bars, and a negative bar counts as bar 0, which keeps the
    // index in range. The tones lie two scale steps apart, so the scale decides the chord's
    // quality.
    const int degree = style.degrees[static_cast<size_t>(std::max(bar, 0) % 4)];
    const int base = kChordBase + style.rootNote + offset;
    root = scaleStepPitch(base, style.scaleIndex, degree);
    third = scaleStepPitch(base, style.scaleIndex, degree + 2);
    fifth = scaleStepPitch(base, style.scaleIndex, degree + 4);
    seventh = scaleStepPitch(base, style.scaleIndex, degree + 6);
}

ChordVoicing chooseChordVoicing(int root, int third, int fifth, int seventh, bool allowExtensions, int targetTop,
                                uint64_t& rngState, float complexity, float density)
{
    ChordVoicing voicing;
    const float u = rng::unitFloat(rngState);
    complexity = std::clamp(complexity, 0.0f, 1.0f);
    density = std::clamp(density, 0.0f, 1.0f);
    const ChordVoicingKind::Value kind = pickKind(u, allowExtensions, complexity, density);

    const int r = clampMidi(root), r12 = clampMidi(root - 12), t = clampMidi(third), f = clampMidi(fifth),
              s = clampMidi(seventh);
    std::vector<int> notes;
    switch (kind)
    {
        case ChordVoicingKind::Shell:
            notes = { r12, t };
            // The conditions run left to right, so the second draw happens only when extensions
            // and complexity permit it; moving it would shift the later random choices.
            if (allowExtensions && complexity > 0.55f && rng::unitFloat(rngState) < 0.45f)
                notes.push_back(s);
            break;
        case ChordVoicingKind::Triad: notes = { density > 0.5f ? r12 : r, t, f }; break;
        case ChordVoicingKind::Seventh:
            notes = { r12, t, f, s };
            if (allowExtensions && rng::unitFloat(rngState) < 0.35f)
                notes.push_back(clampMidi(root + 14));
            break;
        case ChordVoicingKind::Open: notes = { r12, f, clampMidi(third + 12) }; break;
        case ChordVoicingKind::Spread: notes = { r12, t, f, clampMidi(root + 12) }; break;
        case ChordVoicingKind::Broken:
            notes = { r, t, f };
            if (allowExtensions)
                notes.push_back(s);
            break;
        case ChordVoicingKind::Stab: notes = { r, f }; break;
    }

    // Thinning must come before sorting, because it keeps the notes listed first. At density 0.5 a
    // Seventh keeps its low root, third and fifth and loses the seventh.
    const size_t keep = density < 0.4f ? 2 : (density < 0.55f ? 3 : notes.size());
    if (notes.size() > keep)
        notes.resize(keep);
    // std::unique drops only neighbouring repeats, so the list is sorted first; fitRegister also
    // needs the highest pitch last.
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    fitRegister(notes, targetTop);

    voicing.pitches = std::move(notes);
    voicing.kind = kind;
    voicing.kindName = chordVoicingKindName(kind);
    return voicing;
}
