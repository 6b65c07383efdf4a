/*
 * Answers where an 808 sample sounds, from stored calibrations or, failing those, from a note name
 * in its file name. Loading reads the shipped file and then the user's cache into two maps, one
 * keyed by normalised path and one by lower-case name, so later entries replace earlier ones
 * unless a manual override stands in the way. A lookup tries the path, then the name, then the
 * guess. It does not load anything itself, so ensureEight08CalibrationLoaded has to run first for
 * stored values to count.
 */
#include "sounds/eight08-calibration.h"

#include "common/guarded-json.h"
#include "common/json-values.h"
#include "common/paths.h"
#include "common/rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
constexpr const char* kCalibrationFolderName = "Eight08Calibration";
constexpr const char* kDefaultsFileName = "defaults.json";
constexpr const char* kCacheFileName = "cache.json";
constexpr float kShippedConfidence = 0.5f;
constexpr float kCachedConfidence = 0.8f;
constexpr float kFileNameConfidence = 0.55f;
constexpr int kLowestGuessedRoot = 12;
constexpr int kHighestGuessedRoot = 60;
constexpr int kHighestOctave = 8;
constexpr int kLowestMidiNote = 0;
constexpr int kHighestMidiNote = 127;
// A calibration moves a sample by at most an octave from its root; anything further is damage.
constexpr float kLargestFineTuneCents = 1200.0f;

struct NoteName
{
    const char* text;
    int semitone;
};

// Sharps and flats follow their plain letter, so at one position the two-letter form wins.
constexpr std::array<NoteName, 17> kNoteNames{{
    {"c", 0}, {"c#", 1}, {"db", 1}, {"d", 2}, {"d#", 3}, {"eb", 3}, {"e", 4}, {"f", 5}, {"f#", 6},
    {"gb", 6}, {"g", 7}, {"g#", 8}, {"ab", 8}, {"a", 9}, {"a#", 10}, {"bb", 10}, {"b", 11},
}};

// juce::File wants absolute paths; only the last component matters here.
juce::String stemOf(const juce::String& path)
{
    // "C:\Kits\808_C1.WAV" gives "808_c1". A name without a dot is kept whole, and a path that
    // ends in a slash gives an empty stem.
    const juce::String unified = path.replaceCharacter('\\', '/');
    const juce::String fileName = unified.fromLastOccurrenceOf("/", false, false);
    const int dot = fileName.lastIndexOfChar('.');
    return (dot >= 0 ? fileName.substring(0, dot) : fileName).toLowerCase();
}

bool isAsciiLetter(juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Reads the octave right after a note name: digits directly, or after one "_" or one space.
// Returns -1 when there is none or it is out of range.
int octaveAfter(const juce::String& text, int position)
{
    const int length = text.length();
    // Only one separator is skipped: "c_1" has octave 1, while "c__1" has none.
    if (position < length && (text[position] == '_' || text[position] == ' '))
        ++position;
    if (position >= length || !isDigit(text[position]))
        return -1;
    int value = 0;
    while (position < length && isDigit(text[position]))
    {
        // The cap keeps a long run of digits from overflowing the int; any value above 8 is
        // refused below anyway, so "c808" names no octave.
        value = std::min(value * 10 + static_cast<int>(text[position] - '0'), 1000);
        ++position;
    }
    return value <= kHighestOctave ? value : -1;
}

// Each field is read on its own: a missing value or one of the wrong type takes its default, so
// one bad field does not cost the whole entry. isDefaults changes only the fallback confidence and
// source.
Eight08Profile readProfile(const juce::var& entry, bool isDefaults)
{
    Eight08Profile profile;
    auto text = [&entry](const char* key) {
        const juce::var& value = entry[key];
        return value.isString() ? value.toString() : juce::String();
    };
    auto midiNote = [&entry](const char* key, int fallback) {
        const juce::var& value = entry[key];
        if (!jsonvalues::isNumber(value))
            return fallback;
        // The fraction is dropped before the limit to 0..127, so 36.9 reads as note 36.
        return rounding::clampToInt(std::trunc(static_cast<double>(value)), kLowestMidiNote, kHighestMidiNote, fallback);
    };
    auto number = [&entry](const char* key, float fallback, float low, float high) {
        return juce::jlimit(low, high, jsonvalues::toFloat(entry[key], fallback));
    };
    auto flag = [&entry](const char* key) {
        const juce::var& value = entry[key];
        return value.isBool() ? static_cast<bool>(value) : false;
    };

    profile.path = text("path");
    if (profile.path.isEmpty())
        profile.path = text("file");
    profile.name = text("name");
    profile.rootNote = midiNote("rootNote", 36);
    profile.fineTuneCents = number("fineTuneCents", 0.0f, -kLargestFineTuneCents, kLargestFineTuneCents);
    profile.usableLow = midiNote("usableLow", 24);
    profile.usableHigh = midiNote("usableHigh", 48);
    profile.prefersGlide = flag("prefersGlide");
    profile.manualOverride = flag("manualOverride");
    profile.confidence = number("confidence", isDefaults ? kShippedConfidence : kCachedConfidence, 0.0f, 1.0f);
    profile.source = text("source");
    if (profile.source.isEmpty())
        profile.source = isDefaults ? "default" : "cache";
    return profile;
}
} // namespace

juce::String eight08PathKey(const juce::String& path)
{
    return path.toLowerCase().replaceCharacter('\\', '/');
}

juce::File shippedEight08CalibrationFile()
{
    return paths::resourcesFolder().getChildFile(kCalibrationFolderName).getChildFile(kDefaultsFileName);
}

juce::File userEight08CalibrationCacheFile()
{
    return paths::studioDocumentsFolder().getChildFile(kCalibrationFolderName).getChildFile(kCacheFileName);
}

void loadEight08CalibrationFile(Eight08CalibrationStore& calibration, const juce::File& file, bool isDefaults)
{
    if (!file.existsAsFile())
        return;
    const juce::var document = guardedjson::readFile(file);
    const juce::var& samples = document["samples"];
    if (!document.isObject() || !samples.isArray() || samples.size() == 0)
        return;

    // A direct call has read the file before it takes the lock. From
    // ensureEight08CalibrationLoaded the lock is already held, which works because it is
    // recursive.
    const juce::ScopedLock guard(calibration.lock);
    for (const auto& entry : *samples.getArray())
    {
        if (!entry.isObject())
            continue;
        Eight08Profile profile = readProfile(entry, isDefaults);
        if (profile.path.isEmpty() && profile.name.isEmpty())
            continue;
        // The shipped file names the built-in kits' files from the Resources folder that holds
        // it, so the profiles stay with their files wherever the program is installed.
        if (isDefaults && profile.path.isNotEmpty() && !juce::File::isAbsolutePath(profile.path))
            profile.path = file.getParentDirectory().getParentDirectory().getChildFile(profile.path).getFullPathName();
        // An entry without a path is keyed by its name in the same map, so a second entry for that
        // name still meets the override check below.
        const juce::String key = eight08PathKey(profile.path.isNotEmpty() ? profile.path : profile.name);
        // Skipping here leaves both maps untouched, so a manual override keeps its file-name entry
        // as well as its path entry.
        if (auto existing = calibration.byPath.find(key);
            existing != calibration.byPath.end() && existing->second.manualOverride && !profile.manualOverride)
            continue;
        calibration.byPath[key] = profile;
        // The stem lets a sample be recognised after it moved to another folder. When two paths
        // share a stem, the entry read last owns it.
        if (const juce::String stem = stemOf(profile.path); stem.isNotEmpty())
            calibration.byFileName[stem] = profile;
        if (profile.name.isNotEmpty())
            calibration.byFileName[profile.name.toLowerCase()] = profile;
    }
}

void ensureEight08CalibrationLoaded(Eight08CalibrationStore& calibration)
{
    // Held across both files, so a second thread waits for the full tables instead of finding
    // loaded set and the maps half filled.
    const juce::ScopedLock guard(calibration.lock);
    if (calibration.loaded)
        return;
    // Set first, so that a load that fails half-way is not retried on every lookup.
    calibration.loaded = true;
    // The order matters: the user's cache comes second so that its entries replace the shipped
    // ones for the same key.
    loadEight08CalibrationFile(calibration, shippedEight08CalibrationFile(), true);
    loadEight08CalibrationFile(calibration, userEight08CalibrationCacheFile(), false);
}

Eight08Profile guessEight08ProfileFromFileName(const juce::String& path)
{
    const juce::String stem = stemOf(path);
    const juce::String text = stem.replaceCharacter('-', '_');

    int bestPosition = -1;
    int bestNote = -1;
    for (const auto& noteName : kNoteNames)
    {
        const int nameLength = static_cast<int>(std::strlen(noteName.text));
        for (int found = text.indexOf(noteName.text); found >= 0; found = text.indexOf(found + nameLength, noteName.text))
        {
            // A letter before the match means it lies inside a word: the "c" in "disc2" is no
            // note, but the one in "808_c2" is.
            if (found > 0 && isAsciiLetter(text[found - 1]))
                continue;
            const int octave = octaveAfter(text, found + nameLength);
            if (octave < 0)
                continue;
            // The rightmost note name with an octave wins, whatever the table order: "a1_f2" gives
            // F2.
            if (found >= bestPosition)
            {
                bestPosition = found;
                // C of octave 0 is note 12, so "c1" gives 0 + 12 + 12 = 24 and "f#1" gives 30. C2
                // is then 36, the default root of a profile.
                bestNote = noteName.semitone + 12 * octave + 12;
            }
        }
    }

    Eight08Profile profile;
    profile.path = path;
    profile.name = stem;
    // This also turns away the -1 of a name without any note. "c4" gives 60 and is accepted; "c5"
    // gives 72, so the profile keeps root 36 and confidence 0.
    if (bestNote >= kLowestGuessedRoot && bestNote <= kHighestGuessedRoot)
    {
        profile.rootNote = bestNote;
        profile.source = "filename";
        profile.confidence = kFileNameConfidence;
        profile.prefersGlide = stem.contains("slide") || stem.contains("glide");
    }
    else
    {
        profile.source = "assumed_c2";
    }
    return profile;
}

Eight08Profile lookupEight08Profile(Eight08CalibrationStore& calibration, const juce::String& path)
{
    if (path.isEmpty())
    {
        Eight08Profile assumed;
        assumed.source = "assumed_c2";
        return assumed;
    }
    {
        // The profile is copied out while the lock is held, so the caller never keeps a reference
        // into the maps. The guess needs no stored data and runs after the lock is released.
        const juce::ScopedLock guard(calibration.lock);
        if (auto stored = calibration.byPath.find(eight08PathKey(path)); stored != calibration.byPath.end())
            return stored->second;
        if (auto stored = calibration.byFileName.find(stemOf(path)); stored != calibration.byFileName.end())
            return stored->second;
    }
    return guessEight08ProfileFromFileName(path);
}
