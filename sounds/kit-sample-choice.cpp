/*
 * Decides which audio file or built-in sample plays each drum role of a song. A song kit is filled
 * role by role: the user's files are ranked by style score and one is picked by seed, then a
 * related role is tried, then the built-in kits. Trap 808s first go through a choice of their own,
 * based on the notes the song plays. The playback functions repeat these picks from data already
 * in the library and load nothing, so the lists and samples they need must be prepared beforehand.
 * Picks depend on seed, role and candidates, so they can be repeated.
 */
#include "sounds/kit-sample-choice.h"

#include "common/json-values.h"
#include "common/regular-file.h"
#include "sounds/drum-classification.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{
// User files scoring this or less are dropped, unless that would leave none.
constexpr int kLowestUsefulScore = 5;
constexpr int kUserScoreWindow = 12;
constexpr size_t kMostUserCandidates = 64;
constexpr double kEight08ScoreWindow = 10.0;
constexpr size_t kMostEight08Candidates = 5;
// Spaces the seeds of neighbouring roles: with song seed 100, roles 0, 1 and 2 use 100, 117 and
// 134.
constexpr uint32_t kRoleSeedStride = 17;

// The order matters: the seeded pick is an index into the variants found, so reordering would
// change which sample a seed selects.
constexpr std::array<const char*, 5> kBuiltInVariantSuffixes{"", "_2", "_3", "_4", "_5"};
// Tried from left to right, and the first kit with a sample for the role wins.
constexpr std::array<const char*, 5> kFallbackKits{"trap-modern", "house-modern", "pop-modern", "rnb-modern", "boom-modern"};

struct RoleFallback
{
    const char* role;
    const char* fallbackRole;
    // The two offsets can differ, as for hat_roll with 11 and 9, so a song kit and playback may
    // pick different files for the same role.
    uint32_t songKitSeedOffset;  // added to the role's seed when the song kit is chosen
    uint32_t playbackSeedOffset; // added to the song's seed when playback picks for itself
};

// When the user's kits have nothing for a role, a close relative from the same kits sounds
// better than a built-in sample of another character.
constexpr std::array<RoleFallback, 8> kUserRoleFallbacks{{
    {"clap", "snare", 3, 3},
    {"hat_tick", "hat_closed", 9, 9},
    {"hat_roll", "hat_closed", 11, 9},
    {"hat_ride", "hat_open", 13, 13},
    {"cowbell", "perc", 7, 7},
    {"shaker", "perc", 7, 7},
    {"clave", "perc", 7, 7},
    {"conga", "perc", 7, 7},
}};

bool sameText(juce::StringRef text, const char* other)
{
    // Compares the characters in place without building a String, since playback lookups come
    // through here.
    return text.text.compare(juce::CharPointer_UTF8(other)) == 0;
}

uint32_t roleHash(juce::StringRef role)
{
    // The unsigned sum wraps on overflow by definition. Changing the formula would change the
    // sample each seed selects.
    uint32_t hash = 0;
    for (auto text = role.text; !text.isEmpty();)
        hash = 31u * hash + static_cast<uint32_t>(text.getAndAdvance());
    return hash;
}

// Covers hats only. A missing clap, for example, is not replaced by a snare here, unlike in the
// table for user kits.
const char* builtInFallbackRole(juce::StringRef role)
{
    if (sameText(role, "hat_tick") || sameText(role, "hat_roll"))
        return "hat_closed";
    if (sameText(role, "hat_ride"))
        return "hat_open";
    return nullptr;
}

const LoadedSample* builtInEntry(const DrumKitLibrary& library, const KitKeyPieces& key)
{
    auto found = library.builtInSamples.find(key);
    // An entry without audio counts as absent, so callers move on to the next variant or kit. The
    // pointer refers into the library's own table and is not a copy.
    return found != library.builtInSamples.end() && found->second.hasAudio() ? &found->second : nullptr;
}

const LoadedSample* pickBuiltInEntry(const DrumKitLibrary& library, int seed, juce::StringRef kit, juce::StringRef role)
{
    // One slot per variant plus one for the pedal hat below; a longer suffix list enlarges it by
    // itself.
    std::array<const LoadedSample*, kBuiltInVariantSuffixes.size() + 1> kept{};
    int keptCount = 0;
    // Gaps are closed up: if only "" and "_3" exist, the pick is made between two samples, never
    // an empty slot.
    for (const char* suffix : kBuiltInVariantSuffixes)
        if (const auto* sample = builtInEntry(library, {kit, "|", role, suffix}))
            kept[static_cast<size_t>(keptCount++)] = sample;
    // Ticks and closed hats gain the kit's pedal hat as one more choice, which also raises the
    // count the seed is reduced by.
    if (sameText(role, "hat_tick") || sameText(role, "hat_closed"))
        if (const auto* sample = builtInEntry(library, {kit, "|", "hat_pedal", ""}))
            kept[static_cast<size_t>(keptCount++)] = sample;
    if (keptCount == 0)
        return nullptr;
    return kept[static_cast<size_t>(seededKitPick(seed, role, keptCount))];
}

double numberOr(const juce::var& entry, const char* key, double fallback)
{
    return jsonvalues::toDouble(entry[key], fallback);
}

juce::String textOr(const juce::var& entry, const char* key)
{
    const juce::var& value = entry[key];
    // A value that is not a string is treated as missing instead of being converted to text.
    return value.isString() ? value.toString() : juce::String();
}

template <typename Score>
void sortByScoreThenPath(std::vector<std::pair<juce::String, Score>>& pairs)
{
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        // Equal scores are ordered by path, so the result does not depend on the order in which
        // files were indexed.
        if (a.second != b.second)
            return a.second > b.second;
        return a.first.compare(b.first) < 0;
    });
}

const std::vector<juce::String>* indexList(const DrumKitLibrary& library, const juce::String& genre, const juce::String& role)
{
    auto found = library.index.find(kitIndexKey(genre, role));
    if (found != library.index.end() && !found->second.empty())
        return &found->second;
    // The exact genre wins as soon as it has any file; the "*" list only steps in when there is
    // none, and the two are never mixed. An empty list is never returned, which the ranking relies
    // on.
    found = library.index.find(kitIndexKey("*", role));
    if (found != library.index.end() && !found->second.empty())
        return &found->second;
    return nullptr;
}

// Seeds are combined as unsigned numbers because they may wrap, while overflow in signed
// arithmetic is undefined.
uint32_t asUnsigned(int value)
{
    return static_cast<uint32_t>(value);
}

int asSigned(uint32_t value)
{
    return static_cast<int>(value);
}

// The built-in pick of a song kit, with the kits it reaches decoded first: the song's own,
// and the fallback kits only when the song's kit has nothing for the role.
const LoadedSample* chooseBuiltInKitSample(DrumKitLibrary& library, const juce::String& kit, const juce::String& role,
                                           int seed)
{
    library.decodeBuiltInKit(kit);
    if (const auto* sample = findBuiltInKitSampleWithFallbacks(library, kit, role, seed))
        return sample;
    // The search gives up at the first undecoded kit, so all fallback kits are decoded before it
    // is repeated.
    for (const char* fallbackKit : kFallbackKits)
        library.decodeBuiltInKit(fallbackKit);
    return findBuiltInKitSampleWithFallbacks(library, kit, role, seed);
}
} // namespace

int seededKitPick(int seed, juce::StringRef role, int count)
{
    const uint32_t mixed = asUnsigned(seed) * 1664525u + roleHash(role) + 1013904223u;
    // The maximum avoids a division by zero, so an empty list still yields index 0 and callers
    // must test for it first. Seed 0 with role "808" hashes to 55360; the sum 1013959583 modulo 5
    // gives index 3.
    return static_cast<int>(mixed % static_cast<uint32_t>(std::max(count, 1)));
}

const std::vector<juce::String>& rankedUserKitPaths(const juce::String& genre, const juce::String& role,
                                                    DrumKitLibrary& library)
{
    const juce::String key = kitIndexKey(genre, role);
    if (auto known = library.rankedUserPaths.find(key); known != library.rankedUserPaths.end())
        return known->second;
    // The entry is created before the search, so a role without files is remembered as empty and
    // not looked up again.
    std::vector<juce::String>& ranked = library.rankedUserPaths[key];
    const auto* paths = indexList(library, genre, role);
    if (paths == nullptr)
        return ranked;

    std::vector<std::pair<juce::String, int>> scored;
    scored.reserve(paths->size());
    for (const auto& path : *paths)
        scored.emplace_back(path, kitStyleScore(path, role, genre));
    sortByScoreThenPath(scored);

    // The list runs from best to worst, so the weakest are removed from the back. At least one
    // file survives, however poor its score.
    while (scored.size() > 1 && scored.back().second <= kLowestUsefulScore)
        scored.pop_back();
    // With a best score of 30, files below 18 are dropped, which keeps the seed from choosing a
    // clearly worse match.
    const int floor = scored.front().second - kUserScoreWindow;
    while (scored.size() > 1 && scored.back().second < floor)
        scored.pop_back();
    if (scored.size() > kMostUserCandidates)
        scored.resize(kMostUserCandidates);

    ranked.reserve(scored.size());
    for (auto& [path, score] : scored)
        ranked.push_back(std::move(path));
    return ranked;
}

juce::String pickKitSamplePath(const juce::String& genre, const juce::String& role, int seed, DrumKitLibrary& library)
{
    const auto& ranked = rankedUserKitPaths(genre, role, library);
    if (ranked.empty())
        return {};
    return ranked[static_cast<size_t>(seededKitPick(seed, role, static_cast<int>(ranked.size())))];
}

const LoadedSample* userKitSampleForPlayback(const DrumKitLibrary::PlaybackReader& reader, juce::StringRef genre,
                                             juce::StringRef role, int seed)
{
    if (!reader.isReady())
        return nullptr;
    // Only looks up rankings made earlier. If the genre and role were never ranked, the result is
    // null, even when matching files exist.
    const auto& ranked = reader.heldLibrary().rankedUserPaths;
    auto found = ranked.find(KitKeyPieces{genre, "|", role, {}});
    if (found == ranked.end() || found->second.empty())
        return nullptr;
    const auto& paths = found->second;
    // Uses the same ranking and seed formula as the path pick above, so equal inputs lead to the
    // same file.
    return reader.cachedSample(paths[static_cast<size_t>(seededKitPick(seed, role, static_cast<int>(paths.size())))]);
}

const LoadedSample* userKitSampleWithFallbackForPlayback(const DrumKitLibrary::PlaybackReader& reader,
                                                         juce::StringRef genre, juce::StringRef role, int seed)
{
    if (const auto* sample = userKitSampleForPlayback(reader, genre, role, seed))
        return sample;
    // Reached when the role has no files and also when its pick is not available as a sample. One
    // relative is tried, and its result is final.
    for (const auto& fallback : kUserRoleFallbacks)
        if (sameText(role, fallback.role))
            return userKitSampleForPlayback(reader, genre, fallback.fallbackRole,
                                            asSigned(asUnsigned(seed) + fallback.playbackSeedOffset));
    return nullptr;
}

LoadedSample pickKitSample(const juce::String& genre, const juce::String& role, int seed, DrumKitLibrary& library)
{
    const juce::String path = pickKitSamplePath(genre, role, seed, library);
    return path.isEmpty() ? LoadedSample{} : library.loadKitSample(path);
}

LoadedSample findBuiltInSample(const juce::String& kit, const juce::String& name, DrumKitLibrary& library)
{
    library.decodeBuiltInKit(kit);
    // Looks for this exact name alone, with no numbered variants and no fallback.
    const auto* sample = builtInEntry(library, {kit, "|", name, ""});
    return sample != nullptr ? *sample : LoadedSample{};
}

LoadedSample pickBuiltInKitSample(int seed, const juce::String& kit, const juce::String& role, DrumKitLibrary& library)
{
    library.decodeBuiltInKit(kit);
    // Chooses among the variants of this one kit and never turns to another kit or role.
    const auto* sample = pickBuiltInEntry(library, seed, kit, role);
    return sample != nullptr ? *sample : LoadedSample{};
}

const LoadedSample* builtInKitSampleForPlayback(const DrumKitLibrary::PlaybackReader& reader, juce::StringRef kit,
                                                juce::StringRef role, int seed)
{
    // Nothing can be decoded here, so a kit still waiting yields null until it has been prepared
    // elsewhere.
    return reader.isReady() ? findBuiltInKitSampleWithFallbacks(reader.heldLibrary(), kit, role, seed) : nullptr;
}

const LoadedSample* findBuiltInKitSampleWithFallbacks(const DrumKitLibrary& library, juce::StringRef kit,
                                                      juce::StringRef role, int seed)
{
    // A kit that waits to be decoded would make the pick land elsewhere: nothing is picked
    // until every kit it can reach is there.
    if (library.isBuiltInKitPending(kit))
        return nullptr;
    const char* fallbackRole = builtInFallbackRole(role);
    if (const auto* sample = pickBuiltInEntry(library, seed, kit, role))
        return sample;
    // A related role from the same kit comes before the exact role from another kit, so a hat_tick
    // takes this kit's hat_closed first.
    if (fallbackRole != nullptr)
        if (const auto* sample = pickBuiltInEntry(library, seed, kit, fallbackRole))
            return sample;
    for (const char* fallbackKit : kFallbackKits)
    {
        // Skipping a waiting kit would give a later one the pick now and a different result after
        // decoding.
        if (library.isBuiltInKitPending(fallbackKit))
            return nullptr;
        if (const auto* sample = pickBuiltInEntry(library, seed, fallbackKit, role))
            return sample;
        if (fallbackRole != nullptr)
            if (const auto* sample = pickBuiltInEntry(library, seed, fallbackKit, fallbackRole))
                return sample;
    }
    return nullptr;
}

LoadedSample builtInKitSample(const juce::String& kit, const juce::String& role, int seed, DrumKitLibrary& library)
{
    const auto* sample = chooseBuiltInKitSample(library, kit, role, seed);
    return sample != nullptr ? *sample : LoadedSample{};
}

juce::String chooseTrapEight08Path(const Arrangement& song, DrumKitLibrary& library)
{
    std::vector<int> pitches;
    std::vector<double> lengths;
    // At 480 ticks per beat and 120 bpm this is 960, so a note of 480 ticks lasts 0.5 s.
    const double ticksPerSecond = static_cast<double>(song.ppq) * std::max(song.bpm, 1) / 60.0;
    for (const auto& track : song.tracks)
    {
        if (track.id != TrackId::Eight08s)
            continue;
        for (const auto& note : track.notes)
        {
            pitches.push_back(note.pitch);
            lengths.push_back(note.dur / ticksPerSecond);
        }
    }
    if (pitches.empty() || library.eight08Candidates.empty())
        return {};
    std::sort(pitches.begin(), pitches.end());
    std::sort(lengths.begin(), lengths.end());
    // The median keeps a few very long or short notes from setting the target length; for an even
    // count it is the upper of the two middle values.
    const double typicalLength = std::clamp(lengths[lengths.size() / 2], 0.2, 0.75);
    const double typicalPitch = pitches[pitches.size() / 2];
    const double lowestPitch = pitches.front();
    const double highestPitch = pitches.back();

    std::vector<std::pair<juce::String, double>> scored;
    std::set<juce::String> seenHashes;
    for (const auto& candidate : library.eight08Candidates)
    {
        const juce::String path = textOr(candidate, "path");
        // Most defaults lie outside the limits below, so a candidate lacking one of those
        // measurements is rejected. A missing root is instead taken as 36.
        const double lowRatio = numberOr(candidate, "lowRatio", 0.0);
        const double highRatio = numberOr(candidate, "highRatio", 1.0);
        const double attackSeconds = numberOr(candidate, "attackSeconds", 1.0);
        const double bodySeconds = numberOr(candidate, "bodySeconds", 0.0);
        const double root = numberOr(candidate, "root", 36.0);
        const double confidence = numberOr(candidate, "confidence", 0.0);
        const double dcRatio = numberOr(candidate, "dcRatio", 1.0);
        // Only clean, confidently measured 808s with a real body take part.
        if (lowRatio < 0.55 || highRatio > 0.12 || attackSeconds > 0.12 || dcRatio > 0.12 || confidence < 0.6
            || bodySeconds < 0.12 || bodySeconds > 4.0)
            continue;
        if (!juce::File::isAbsolutePath(path) || !regularfile::isRegularFileWithin(juce::File(path), kLargestDecodedSampleBytes))
            continue;
        // Copies of one sample would take several places in the final pick. The hash is recorded
        // only after the quality and file checks, so a rejected copy does not block a usable one.
        if (!seenHashes.insert(textOr(candidate, "hash")).second)
            continue;

        const double distance = std::abs(root - typicalPitch);
        // Keeps transposition moderate: the root must lie within 12 semitones of the median and 16
        // of both extremes. A root of 36 allows notes from 20 to 52.
        if (distance > 12.0 || root - 16.0 > lowestPitch || root + 16.0 < highestPitch)
            continue;
        const double ratio = std::pow(2.0, (typicalPitch - root) / 12.0);
        // Playing higher also plays faster: a body of 0.8 s raised by 12 semitones lasts 0.4 s.
        const double bodyAtPitch = bodySeconds / ratio;
        // Half or double the wanted length costs 26 points, each semitone of distance 1.8, and an
        // attack of 0.05 s costs 9.
        double score = 100.0 - 26.0 * std::abs(std::log2(bodyAtPitch / typicalLength)) - 1.8 * distance
                       - 180.0 * attackSeconds - 100.0 * highRatio;
        // Too short is punished harder than too long. For a target of 0.5 s, a body of 0.25 s
        // loses 26 + 25 points, one of 1 s only 26.
        if (bodyAtPitch < 0.65 * typicalLength)
            score -= 25.0;
        scored.emplace_back(path, score);
    }
    if (scored.empty())
        return {};
    sortByScoreThenPath(scored);
    const double floor = scored.front().second - kEight08ScoreWindow;
    // Only near-equals of the best take part, so the seed brings variety without a marked drop in
    // quality.
    while (scored.size() > 1 && scored.back().second < floor)
        scored.pop_back();
    if (scored.size() > kMostEight08Candidates)
        scored.resize(kMostEight08Candidates);

    // Spreads the seed's bits before the modulo, so that neighbouring seeds do not simply step
    // through the list.
    uint32_t h = asUnsigned(song.seed) ^ 0x8085A17u;
    h ^= h >> 16;
    h *= 2146121005u;
    h ^= h >> 15;
    return scored[h % scored.size()].first;
}

juce::File fxSampleFileFromInstrumentId(const juce::String& instrumentId)
{
    static const juce::StringArray audioExtensions{".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3"};
    if (!instrumentId.startsWith(kFxSampleIdPrefix))
        return {};
    const juce::String path = instrumentId.substring(static_cast<int>(std::strlen(kFxSampleIdPrefix)));
    // The rest of the id must be a full path. Failures here and below give an empty File, which
    // callers test for.
    if (!juce::File::isAbsolutePath(path))
        return {};
    const juce::File file(path);
    if (!audioExtensions.contains(file.getFileExtension(), true) || !regularfile::isRegularFileWithin(file, kLargestDecodedSampleBytes))
        return {};
    return file;
}

namespace
{
// Playback repeats the user-kit pick with the song's own seed when the kit it reads is not
// the song's, and it never decodes a file: the files it would pick are decoded here.
void warmPlaybackPicks(const Arrangement& song, DrumKitLibrary& library)
{
    for (const char* roleText : kSongKitRoles)
    {
        // The plain song seed is used, not the per-role seed of the song kit, because that is what
        // playback passes. The ranking made along the way is needed by playback too.
        const juce::String role(roleText);
        if (const juce::String path = pickKitSamplePath(song.family, role, song.seed, library);
            path.isNotEmpty() && library.loadKitSample(path).hasAudio())
            continue;
        // The relative is loaded only when the role's own file is missing or has no audio, the
        // same condition under which playback turns to it.
        for (const auto& fallback : kUserRoleFallbacks)
            if (role == fallback.role)
                if (const juce::String path = pickKitSamplePath(
                        song.family, fallback.fallbackRole, asSigned(asUnsigned(song.seed) + fallback.playbackSeedOffset), library);
                    path.isNotEmpty())
                    library.loadKitSample(path);
    }
}
} // namespace

void chooseSongKit(const Arrangement& song, DrumKitLibrary& library)
{
    library.ensureKitsLoaded();
    // Must be declared before the guard: locals are destroyed in reverse order, so the lock is
    // released before this audio is freed.
    std::vector<RetiredKitAudio> released; // freed after the lock
    const juce::ScopedLock guard(library.lock);

    library.retireSongKit();
    // Comes after retiring the old kit, so that its audio can be considered for release as well.
    released = library.takeReleasableKitAudio();
    SongKit& kit = library.songKit;
    kit.family = song.family;
    kit.kitId = song.kitId;
    kit.seed = song.seed;
    ++library.songKitGeneration;

    for (size_t i = 0; i < kSongKitRoles.size(); ++i)
    {
        const juce::String role(kSongKitRoles[i]);
        // The seed depends on the role's position in the list, so reordering the roles changes the
        // kits of existing seeds.
        const uint32_t roleSeed = asUnsigned(song.seed) + kRoleSeedStride * static_cast<uint32_t>(i);

        juce::String path;
        if (role == "808" && song.family == "trap")
            path = chooseTrapEight08Path(song, library);
        // Also serves trap 808s when no candidate passed, so they fall back to the ordinary
        // ranking.
        if (path.isEmpty())
            path = pickKitSamplePath(song.family, role, asSigned(roleSeed), library);
        if (path.isEmpty())
            for (const auto& fallback : kUserRoleFallbacks)
                if (role == fallback.role)
                    path = pickKitSamplePath(song.family, fallback.fallbackRole, asSigned(roleSeed + fallback.songKitSeedOffset), library);

        if (path.isNotEmpty())
        {
            LoadedSample sample = library.loadKitSample(path);
            // A file that yields no audio does not leave the role silent: control falls through to
            // the built-in kits.
            if (sample.hasAudio())
            {
                kit.samples[role] = sample;
                continue;
            }
        }
        // Seed 5 at role index 1 gives a role seed of 22, and 5 xor 22 is 19.
        const int builtInSeed = asSigned(asUnsigned(song.seed) ^ roleSeed);
        // When nothing is found anywhere, the role simply gets no entry from this loop.
        if (const auto* sample = chooseBuiltInKitSample(library, song.kitId, role, builtInSeed))
            kit.samples[role] = *sample;
    }

    // Runs while the lock is still held, since it fills the same rankings and loads samples into
    // the same library.
    warmPlaybackPicks(song, library);

    for (const auto& part : song.trackParts[static_cast<size_t>(trackIndex(TrackId::FxSamples))])
    {
        const juce::File file = fxSampleFileFromInstrumentId(part.instId);
        if (file == juce::File())
            continue;
        LoadedSample sample = library.loadKitSample(part.instId.substring(static_cast<int>(std::strlen(kFxSampleIdPrefix))));
        // Stored under the full instrument id, so several FX files can sit beside the drum roles
        // in one table.
        if (sample.hasAudio())
            kit.samples[part.instId] = sample;
    }
}
