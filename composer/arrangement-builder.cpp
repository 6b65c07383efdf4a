/*
 * Turns a parsed style into a finished Arrangement. The header and labels come first, then
 * generated drums and low end, then for some style tags a fixed street pattern and imported MIDI
 * grooves that replace those tracks, and the melodic layers last. One random state is handed to
 * the drum, low-end and melodic generators in turn; the street pattern and the imports start from
 * the same seed mixed with constants of their own and leave that state alone. Notes live both in a
 * track and in its parts, so clearing and sorting treat the two together.
 */
#include "composer/arrangement-builder.h"

#include "common/gm-drum-notes.h"
#include "common/integer-division.h"
#include "common/rounding.h"
#include "genres/genre-folders.h"
#include "composer/drum-pattern-generator.h"
#include "composer/low-end-generator.h"
#include "composer/melodic-layer-generator.h"
#include "composer/midi-groove-import.h"
#include "composer/studio-context.h"
#include "composer/track-builder.h"
#include "song/seeded-random.h"
#include "sounds/scale-tables.h"

#include <algorithm>

namespace
{
// Register limits for eight08Pitch: lower pitches rise by octaves until they reach 29, and pitches
// above 43 fold into 32 to 43.
constexpr int kLowest808Pitch = 29;
constexpr int kFoldedRegisterBase = 32;
constexpr int kHighest808Pitch = 43;
constexpr int kEight08TwoOctaves = 24;

constexpr int kStreetAccentVelocity = 113;
constexpr int kStreetKickBaseVelocity = 99;
constexpr int kStreet808Velocity = 106;
constexpr int kStreetTail808Velocity = 91;
constexpr int kStreetClapBaseVelocity = 108;
constexpr int kStreetLoudHatVelocity = 77;
constexpr int kStreetSoftHatVelocity = 55;
constexpr int kStreetOpenHatVelocity = 67;
constexpr std::array<int, 3> kStreetRollVelocities { 58, 51, 44 };

constexpr int kSixteenthsPerPair = 32;
// Passed where a gliding note gives a pitch, as the raised tail 808 does.
constexpr float kNoGlide = -1.0f;

constexpr int kGrooveFillVelocity = 100;
constexpr int kGrooveOpenHatVelocity = 62;
constexpr double kGrooveHatVelocityScale = 0.76;

constexpr const char* kGrooveFolderName = "MIDI";
constexpr const char* kStreetTag = "street";
constexpr const char* kTrapTagPrefix = "trap-";

// The tracks writeStreetPattern empties. Perc and Bass get no new parts there, so the pattern
// leaves them silent.
constexpr std::array<TrackId, 6> kStreetTracks { TrackId::Kick, TrackId::Snare, TrackId::Hats,
                                                 TrackId::Perc, TrackId::Eight08s, TrackId::Bass };

// Removes the notes but keeps the parts, so that groove notes written afterwards still find the
// parts they are addressed to.
void clearNotes(Arrangement& song, TrackId track)
{
    findTrack(song, track).notes.clear();
    for (auto& part : song.parts(track))
        part.notes.clear();
}

void sortNotes(Arrangement& song, TrackId track)
{
    noteStartOrder(findTrack(song, track).notes);
    for (auto& part : song.parts(track))
        noteStartOrder(part.notes);
}

// Every track but MELODY, whose generator keeps its own order.
void sortRhythmTracks(Arrangement& song)
{
    for (int i = 0; i < kTrackCount; ++i)
        if (i != trackIndex(TrackId::Melody))
            sortNotes(song, static_cast<TrackId>(i));
}

void copyHeader(Arrangement& song, const ParsedStyle& style)
{
    // A tie goes to the even tempo: 92.5 becomes 92 and 93.5 becomes 94.
    song.bpm = rounding::toIntHalfEven(style.bpm);
    song.bars = style.bars;
    song.rootNote = style.rootNote;
    song.isMinor = style.isMinor;
    song.scaleName = style.scaleName;
    song.family = style.family;
    song.progressionName = style.progressionName;
    song.styleSummary = style.styleSummary;
    song.matchedReference = style.matchedReference;
    song.chartSummary = style.chartSummary;
    song.aiAssisted = style.aiAssisted;
    song.kitId = style.kitId;
    song.kitName = style.kitName;
    song.kitEra = style.kitEra;
    song.eight08PatchId = style.eight08PatchId;
    song.eight08PatchName = style.eight08PatchName;
    song.bassPatchId = style.bassPatchId;
    song.bassPatchName = style.bassPatchName;
    song.melodyPatchId = style.melodyPatchId;
    song.melodyPatchName = style.melodyPatchName;
    song.soundSummary = style.soundSummary;
    song.melodicParts = style.melodicParts;
    song.parts(TrackId::Melody) = style.melodicParts;
    song.uses808 = style.uses808;
    song.degrees = style.degrees;
    // A seed past the int32 range is stored as a negative number; the code below seeds from
    // style.seed, not from this copy.
    song.seed = static_cast<int32_t>(style.seed);
}

// The street pattern's writer: one private stream and the song's tick grid.
struct StreetWriter
{
    Arrangement& song;
    const ParsedStyle& style;
    // Shared by the row choice and the drawn velocities, so the order of the writer's calls is
    // part of what a seed yields.
    uint64_t z;
    int quarter;
    int sixteenth;

    int barOf(int tick) const { return floorDivide(tick, kBeatsPerBar * quarter); }
    int pitchAt(int tick) const { return eight08Pitch(style, barOf(tick)); }

    void kick(int tick, int velocity) { addNote(song, TrackId::Kick, 0, tick, quarter / 8, gmdrum::kKick, velocity, kNoGlide); }
    int drawnKickVelocity() { return kStreetKickBaseVelocity + rng::topBits3(z); }

    void clap(int barStart)
    {
        // Eight sixteenths in is the third beat, which gives the pattern its half-time feel.
        addNote(song, TrackId::Snare, 0, barStart + 8 * sixteenth, sixteenth, gmdrum::kClap,
                kStreetClapBaseVelocity + rng::below(z, 5), kNoGlide);
    }

    void closedHat(int tick, int length, int velocity)
    {
        addNote(song, TrackId::Hats, 0, tick, length, gmdrum::kClosedHat, velocity, kNoGlide);
    }
    void loudHat(int tick) { closedHat(tick, quarter / 8, kStreetLoudHatVelocity + rng::below(z, 7)); }
    void softHat(int tick) { closedHat(tick, quarter / 8, kStreetSoftHatVelocity + rng::below(z, 7)); }

    // Writes the kicks and 808s of two bars. The row holds positions in sixteenths from the start
    // of the pair; the loop plays all but the last, and row[6] is the tail hit with rules of its
    // own.
    void writePairHits(int pair, const StreetRow& row)
    {
        const int pairStart = 2 * pair * kBeatsPerBar * quarter;
        for (size_t j = 0; j + 1 < row.size(); ++j)
        {
            const int position = row[j];
            const int tick = pairStart + position * sixteenth;
            // The first and fourth hits take the fixed accent and make no draw from the stream.
            kick(tick, (j == 0 || j == 3) ? kStreetAccentVelocity : drawnKickVelocity());
            // The 808 stops a little before the next hit, lasts at most six sixteenths and at
            // least an eighth of a quarter. At 480 ticks a quarter, hits three sixteenths apart
            // give min(720, 360 - 20) = 340.
            const int length = std::max(std::min(6 * sixteenth, (row[j + 1] - position) * sixteenth - quarter / 24),
                                        quarter / 8);
            addNote(song, TrackId::Eight08s, 0, tick, length, pitchAt(tick), kStreet808Velocity, kNoGlide);
        }
        // Pairs 3, 7 and so on leave out the tail hit, which opens a gap at the end of every
        // eighth bar.
        if (pair % 4 == 3)
            return;
        const int tick = pairStart + row[6] * sixteenth;
        kick(tick, drawnKickVelocity());
        // The end of the pair takes the place of a next hit: at 480 ticks a quarter, position 31
        // gives 120 - 20 = 100 ticks, and earlier positions the full 120.
        const int length = std::max(std::min(sixteenth, (kSixteenthsPerPair - row[6]) * sixteenth - quarter / 24), quarter / 8);
        const int pitch = pitchAt(tick);
        // Pairs 1, 5, 9 and so on play the tail an octave up and pass the base pitch as the glide
        // value; the other odd pairs have returned above.
        if (pair % 2 == 1)
            addNote(song, TrackId::Eight08s, 0, tick, length, pitch + 12, kStreetTail808Velocity, static_cast<float>(pitch));
        else
            addNote(song, TrackId::Eight08s, 0, tick, length, pitch, kStreetTail808Velocity, kNoGlide);
    }

    void writeFirstBar(int barStart)
    {
        clap(barStart);
        for (int m = 0; m < 8; ++m)
        {
            if (m % 2 == 0)
                loudHat(barStart + m * 2 * sixteenth);
            else
                softHat(barStart + m * 2 * sixteenth);
        }
        // Part 1 is the open hat, added second by writeStreetPattern. It falls between the closed
        // hats on sixteenths 6 and 8.
        addNote(song, TrackId::Hats, 1, barStart + 7 * sixteenth, sixteenth, gmdrum::kOpenHat, kStreetOpenHatVelocity, kNoGlide);
    }

    void writeSecondBar(int barStart, bool evenPair)
    {
        clap(barStart);
        loudHat(barStart);
        softHat(barStart + 2 * sixteenth);
        loudHat(barStart + 4 * sixteenth);
        loudHat(barStart + 8 * sixteenth);
        softHat(barStart + 10 * sixteenth);
        const int rollStart = barStart + 12 * sixteenth;
        // Three hits share the space of two sixteenths: at 480 ticks a quarter they start 80 ticks
        // apart and last 40 each.
        const int rollGap = (2 * sixteenth) / 3;
        for (size_t i = 0; i < kStreetRollVelocities.size(); ++i)
            closedHat(rollStart + static_cast<int>(i) * rollGap, quarter / 12, kStreetRollVelocities[i]);
        // Only pairs 0, 2, 4 and so on close the bar with a hat after the roll; the others leave
        // that step empty.
        if (evenPair)
            softHat(barStart + 14 * sixteenth);
    }
};

// Rewrites the kick from the groove and lets the 808 follow it hit for hit. Bass is cleared and
// not written again, so the 808 alone carries the low end.
void overlayKickGroove(Arrangement& song, const ParsedStyle& style, const MidiGroove& groove)
{
    const int quarter = song.ppq;
    const int barTicks = kBeatsPerBar * quarter;
    auto hits = grooveToHits(song, groove);
    for (int bar = 0; bar < song.bars; ++bar)
    {
        const bool hasHit = std::any_of(hits.begin(), hits.end(),
                                        [&](const GrooveTick& hit) { return hit.tick / barTicks == bar; });
        // A bar without hits gets one on its first beat, so that neither kick nor 808 drops out
        // for a whole bar.
        if (!hasHit)
            hits.push_back({ bar * barTicks, kGrooveFillVelocity });
    }
    // The fill hits were appended at the end, and the 808 lengths below rely on the next element
    // being the next hit in time.
    std::stable_sort(hits.begin(), hits.end(), [](const GrooveTick& a, const GrooveTick& b) { return a.tick < b.tick; });

    for (TrackId track : { TrackId::Kick, TrackId::Eight08s, TrackId::Bass })
        clearNotes(song, track);

    for (size_t i = 0; i < hits.size(); ++i)
    {
        const int tick = hits[i].tick;
        const int next = i + 1 < hits.size() ? hits[i + 1].tick : song.endTick();
        addGrooveNote(song, TrackId::Kick, tick, quarter / 8, gmdrum::kKick, std::clamp(hits[i].velocity, 80, 118), 0);
        // The 808 lasts until just before the next hit, at most two quarters. At 480 ticks a
        // quarter, a hit 240 ticks later gives 240 - 15 = 225; two hits on one tick would give a
        // negative length, hence the minimum of 1.
        addGrooveNote(song, TrackId::Eight08s, tick, std::max(std::min(2 * quarter, next - tick - quarter / 32), 1),
                      eight08Pitch(style, tick / barTicks), std::clamp(hits[i].velocity, 78, 111), 0);
    }
}

void overlayHatGroove(Arrangement& song, const MidiGroove& groove)
{
    const int quarter = song.ppq;
    clearNotes(song, TrackId::Hats);
    // Hats are scaled to sit under the drums and then limited: velocity 100 becomes 76, 127
    // becomes 97 and is cut to 88, and 40 becomes 30 and is lifted to 35.
    for (const auto& hit : grooveToHits(song, groove))
        addGrooveNote(song, TrackId::Hats, hit.tick, quarter / 12, gmdrum::kClosedHat,
                      std::clamp(rounding::toIntHalfEven(hit.velocity * kGrooveHatVelocityScale), 35, 88), 0);
    // The open hat is written to part 1, which has to exist.
    if (song.parts(TrackId::Hats).size() < 2)
        return;
    // Multiplying before dividing keeps the step exact: 7 * 480 / 4 = 840 ticks, the seventh
    // sixteenth after the bar line, as in the street pattern.
    for (int bar = 0; bar < song.bars; bar += 2)
        addGrooveNote(song, TrackId::Hats, bar * kBeatsPerBar * quarter + 7 * quarter / 4, quarter / 4, gmdrum::kOpenHat,
                      kGrooveOpenHatVelocity, 1);
}

void overlaySnareGroove(Arrangement& song, const MidiGroove& groove)
{
    clearNotes(song, TrackId::Snare);
    for (const auto& hit : grooveToHits(song, groove))
        addGrooveNote(song, TrackId::Snare, hit.tick, song.ppq / 4, gmdrum::kClap, std::clamp(hit.velocity, 65, 115), 0);
}
} // namespace

int eight08Pitch(const ParsedStyle& style, int bar)
{
    const auto& mode = modeInfo(style.scaleIndex);
    // Keeps the divisor of the modulo and division below above zero for a scale without steps.
    const int steps = std::max(mode.count, 1);
    // The four degrees repeat every four bars, so bar 5 uses the second one again.
    const int degree = style.degrees[static_cast<size_t>(positiveModulo(bar, 4))];
    // A degree outside the scale moves by octaves: with seven steps, degree 8 is step 1 an octave
    // up and degree -1 is step 6 an octave down.
    int pitch = style.rootNote + mode.steps[static_cast<size_t>(positiveModulo(degree, steps))]
                + 12 * floorDivide(degree, steps) + kEight08TwoOctaves;
    // Adds the fewest octaves that reach the lowest pitch: 17 rises by one to 29, 16 by two to 40.
    if (pitch < kLowest808Pitch)
        pitch += 12 * ((kLowest808Pitch - pitch + 11) / 12);
    // 43 stays as it is, while 44 folds down to 32 and 45 to 33.
    if (pitch > kHighest808Pitch)
        pitch = kFoldedRegisterBase + positiveModulo(pitch - kFoldedRegisterBase, 12);
    return pitch;
}

bool usesStreetPattern(const ParsedStyle& style)
{
    return style.styleTag == kStreetTag || style.styleTag.startsWith(kTrapTagPrefix);
}

// Narrower than usesStreetPattern, so a song that imports grooves has had the street pattern
// written first and keeps it for the roles whose import is empty.
bool usesGrooveImport(const ParsedStyle& style)
{
    return style.family == "trap" && style.styleTag.startsWith(kTrapTagPrefix);
}

void writeStreetPattern(Arrangement& song, const ParsedStyle& style)
{
    for (TrackId track : kStreetTracks)
    {
        findTrack(song, track).notes.clear();
        // The parts go too, so the ones added below count from 0: the closed hat is part 0 and the
        // open hat part 1, the indices the writers use.
        song.parts(track).clear();
    }
    addPart(song, TrackId::Kick, "kick", "kick", 1.0f);
    addPart(song, TrackId::Snare, "clap", "clap", 0.85f);
    addPart(song, TrackId::Hats, "hat_closed", "closed", 0.5f);
    addPart(song, TrackId::Hats, "hat_open", "open", 0.27f);
    addPart(song, TrackId::Eight08s, song.eight08PatchId.toRawUTF8(), "808", 0.83f);

    if (song.bars >= 1)
    {
        StreetWriter writer { song, style, rng::stateFromSeed(style.seed ^ rng::kStreetPatternSeedXor), song.ppq,
                              song.ppq / 4 };
        // One row is drawn for the whole song, before any velocity.
        const auto& row = kStreetRows[static_cast<size_t>(rng::topBits2(writer.z))];
        for (int pair = 0; 2 * pair < song.bars; ++pair)
        {
            writer.writePairHits(pair, row);
            writer.writeFirstBar(2 * pair * kBeatsPerBar * song.ppq);
            // With an odd number of bars the last pair has no second bar, so its clap and hats are
            // left out.
            if (2 * pair + 1 < song.bars)
                writer.writeSecondBar((2 * pair + 1) * kBeatsPerBar * song.ppq, pair % 2 == 0);
        }
    }

    sortRhythmTracks(song);
}

void overlayMidiGrooves(Arrangement& song, const ParsedStyle& style, const juce::File& grooveFolder)
{
    const uint32_t seed = style.seed;
    // Each role mixes its own constant into the seed, so that the three imports do not share one
    // random sequence.
    const auto hats = importMidiGroove(grooveFolder, "hats", seed ^ rng::kGrooveHatsSeedXor);
    const auto snare = importMidiGroove(grooveFolder, "snare", seed ^ rng::kGrooveSnareSeedXor);
    // An even seed looks for an 808 groove first and falls back to a kick groove when that gives
    // no hits.
    auto kick = importMidiGroove(grooveFolder, (seed & 1u) != 0 ? "kick" : "808", seed ^ rng::kGrooveKickSeedXor);
    if (kick.hits.empty())
        kick = importMidiGroove(grooveFolder, "kick", seed ^ rng::kGrooveKickSeedXor);

    if (!kick.hits.empty())
        overlayKickGroove(song, style, kick);
    if (!hats.hits.empty())
        overlayHatGroove(song, hats);
    if (!snare.hits.empty())
        overlaySnareGroove(song, snare);

    // Needed because the open hats are appended after all the closed ones.
    for (TrackId track : { TrackId::Kick, TrackId::Eight08s, TrackId::Hats, TrackId::Snare })
        sortNotes(song, track);
}

Arrangement buildArrangement(const ParsedStyle& style, StudioContext& studio)
{
    Arrangement song;
    // Has to come first, since the steps below read the song's bar count and 808 patch from the
    // header.
    copyHeader(song, style);
    labelTracks(song);

    uint64_t randomState = rng::stateFromSeed(style.seed);
    generateDrumPattern(song, style, randomState);
    generateLowEnd(song, style, randomState, studio);
    // The drum generator appends in generation order and humanising moves starts, so a song
    // without the street pattern needs the same sort to keep every track in start order.
    sortRhythmTracks(song);

    // Runs after the generators because it discards what they wrote to its tracks, and it sorts
    // its own result.
    if (usesStreetPattern(style))
        writeStreetPattern(song, style);
    if (usesGrooveImport(style))
        overlayMidiGrooves(song, style, genreFolder("trap").getChildFile(kGrooveFolderName));

    // Comes after every sort, so nothing here rearranges what the melodic generator adds.
    generateMelodicLayers(song, style, randomState, studio.composition);
    return song;
}
