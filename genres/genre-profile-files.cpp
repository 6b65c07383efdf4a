/*
 * Finds a genre's profile file and lays its values over the built-in profile. The genre text
 * becomes a profile id, the id a lower-case file name, and the first folder that holds the file
 * wins. The parsed JSON is applied section by section by small readers that hand over the field's
 * present value as the fallback, so a missing key changes nothing. Lists mostly start empty
 * instead, because the file replaces them whole. A rejected file yields the plain built-in
 * profile.
 */
#include "genres/genre-profile-files.h"

#include "common/guarded-json.h"
#include "common/json-values.h"
#include "common/paths.h"
#include "genres/genre-vocabulary.h"

namespace
{
// Fills the bars that a progression in a file leaves out. The values repeat the default in
// GenreProgression, so changing one place does not change the other.
constexpr std::array<int, 4> kStartingDegrees { 0, 5, 3, 6 };

// A missing key reads as empty text, which the readers of pocket, bassRole and category take to
// mean "not given".
juce::String textOf(const juce::var& value)
{
    return value.isVoid() ? juce::String() : value.toString();
}

// Anything but an array gives an empty list. Elements are not filtered: a null inside the array
// becomes an empty text and still takes its place.
juce::StringArray textsOf(const juce::var& value)
{
    juce::StringArray texts;
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            texts.add(textOf(element));
    return texts;
}

void readFloat(const juce::var& object, const char* key, float& field)
{
    field = jsonvalues::toFloat(object[key], field);
}

void readBool(const juce::var& object, const char* key, bool& field)
{
    field = jsonvalues::toBool(object[key]).value_or(field);
}

// Up to four numbers replace the entries at their positions; other entries keep theirs.
void readFourInts(const juce::var& value, std::array<int, 4>& target)
{
    // With phraseLengths at { 2, 4, 4, 8 }, a file's [4] gives { 4, 4, 4, 8 }. A fifth number is
    // ignored, which keeps the index inside the array.
    if (const auto* array = value.getArray())
        for (int i = 0; i < juce::jmin(array->size(), 4); ++i)
            target[static_cast<size_t>(i)] = jsonvalues::toInt(array->getReference(i), target[static_cast<size_t>(i)]);
}

GenreProgression readProgression(const juce::var& element)
{
    // Begins with all four degrees set, so a short list stays complete: [0, 3] becomes { 0, 3, 3,
    // 6 }.
    GenreProgression progression { textOf(element["name"]), kStartingDegrees };
    if (const auto* degrees = element["degrees"].getArray())
        for (int i = 0; i < juce::jmin(degrees->size(), 4); ++i)
            progression.degrees[static_cast<size_t>(i)]
                = jsonvalues::toInt(degrees->getReference(i), kStartingDegrees[static_cast<size_t>(i)]);
    return progression;
}

void readMelody(const juce::var& melody, MelodyTraits& traits)
{
    // Without a "melody" object the built-in traits stay as they are; the drum and arrangement
    // readers follow the same rule.
    if (!jsonvalues::isObject(melody))
        return;
    readFloat(melody, "density", traits.density);
    readFloat(melody, "repetition", traits.repetition);
    readFloat(melody, "variation", traits.variation);
    readFloat(melody, "syncopation", traits.syncopation);
    readFloat(melody, "tension", traits.tension);
    readFloat(melody, "restBias", traits.restBias);
    readFloat(melody, "rangeSemitones", traits.rangeSemitones);
    readFloat(melody, "leapBias", traits.leapBias);
    readFloat(melody, "chromatic", traits.chromatic);
    readFloat(melody, "humanize", traits.humanize);
    readBool(melody, "rhythmFirstMotif", traits.rhythmFirstMotif);
}

void readDrums(const juce::var& drums, DrumTraits& traits)
{
    if (!jsonvalues::isObject(drums))
        return;
    // An empty pocket is treated like a missing one, so the profile is never left without the name
    // it had.
    if (auto pocket = textOf(drums["pocket"]); pocket.isNotEmpty())
        traits.pocket = pocket;
    readFloat(drums, "hatOpenRate", traits.hatOpenRate);
    readFloat(drums, "swing", traits.swing);
    readBool(drums, "hatRolls", traits.hatRolls);
    readBool(drums, "hatTicks", traits.hatTicks);
    traits.hatGrid = jsonvalues::toInt(drums["hatGrid"], traits.hatGrid);
}

void readArrangement(const juce::var& arrangement, ArrangementTraits& traits)
{
    if (!jsonvalues::isObject(arrangement))
        return;
    readFloat(arrangement, "enterProb", traits.enterProb);
    readFloat(arrangement, "leaveProb", traits.leaveProb);
    readFloat(arrangement, "answerProb", traits.answerProb);
    readFloat(arrangement, "doubleProb", traits.doubleProb);
    readFloat(arrangement, "octaveShiftProb", traits.octaveShiftProb);
    readFloat(arrangement, "simplifyProb", traits.simplifyProb);
    readFloat(arrangement, "preferAaba", traits.preferAaba);
    readFloat(arrangement, "preferQA", traits.preferQA);
}

// Collects entries from the objects in an array and skips other elements; a value that is no array
// gives an empty list. The callback does the appending itself, which lets it drop an element by
// adding nothing.
template <typename Entry, typename ReadElement>
std::vector<Entry> objectsOf(const juce::var& value, ReadElement readElement)
{
    std::vector<Entry> entries;
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            if (jsonvalues::isObject(element))
                readElement(element, entries);
    return entries;
}

GenreProfile withFileApplied(const juce::File& file, const juce::String& profileId)
{
    // The built-in profile has to be in place before the file is read, since it supplies the
    // fallbacks. It is built afresh on failure because a file without an id has already blanked
    // the id of this copy.
    auto profile = builtInGenreProfile(profileId);
    if (readGenreProfileJson(guardedjson::readFile(file, kMaxGenreProfileFileBytes), profile))
        return profile;
    return builtInGenreProfile(profileId);
}
} // namespace

juce::Array<juce::File> genreProfileFolders()
{
    return { paths::studioDocumentsFolder().getChildFile(kGenreProfilesFolderName),
             paths::resourcesFolder().getChildFile(kGenreProfilesFolderName) };
}

juce::File findGenreProfileFile(const juce::String& genre, const juce::Array<juce::File>& folders)
{
    // loadGenreProfileFrom passes in a finished profile id, which is converted again here. File
    // and built-in profile belong together only as long as genreProfileId maps an id to itself.
    const auto fileName = genreProfileId(genre).toLowerCase().trim() + ".json";
    for (const auto& folder : folders)
        if (auto candidate = folder.getChildFile(fileName); candidate.existsAsFile())
            return candidate;
    return {};
}

GenreProfile loadGenreProfile(const juce::String& genre)
{
    return loadGenreProfileFrom(genre, genreProfileFolders());
}

GenreProfile loadGenreProfileFrom(const juce::String& genre, const juce::Array<juce::File>& folders)
{
    const auto profileId = genreProfileId(genre);
    const auto file = findGenreProfileFile(profileId, folders);
    // No file is an ordinary case, not an error: the built-in profile is returned unchanged.
    if (file == juce::File())
        return builtInGenreProfile(profileId);
    return withFileApplied(file, profileId);
}

bool readGenreProfileJson(const juce::var& json, GenreProfile& profile)
{
    if (!jsonvalues::isObject(json))
        return false;

    // The id is the one required key and is checked before other fields are touched. It replaces
    // the built-in id and is not compared with the file name.
    profile.id = textOf(json["id"]);
    if (profile.id.isEmpty())
        return false;

    // Lists are replaced by the file, emptied even when the file leaves them out.
    profile.aliases = textsOf(json["aliases"]);
    readFloat(json, "bpmMin", profile.bpmMin);
    readFloat(json, "bpmMax", profile.bpmMax);
    readFloat(json, "bpmDefault", profile.bpmDefault);
    profile.modes = textsOf(json["modes"]);
    profile.progressions = objectsOf<GenreProgression>(
        json["progressions"], [](const juce::var& element, auto& entries) { entries.push_back(readProgression(element)); });
    readFourInts(json["phraseLengths"], profile.phraseLengths);
    readMelody(json["melody"], profile.melody);
    readDrums(json["drums"], profile.drums);
    if (auto bassRole = textOf(json["bassRole"]); bassRole.isNotEmpty())
        profile.bassRole = bassRole;
    profile.instrumentHints = textsOf(json["instrumentHints"]);

    // The pool is the one list a file keeps unless it gives an array of its own.
    if (json["instrumentPool"].isArray())
        profile.instrumentPool = objectsOf<InstrumentPoolEntry>(json["instrumentPool"], [](const juce::var& element, auto& entries) {
            // An entry without a category is dropped and one without a weight gets 1, so
            // [{"category":"bell"},{"weight":2}] leaves just "bell" at 1. An empty array therefore
            // empties the pool.
            if (auto category = textOf(element["category"]); category.isNotEmpty())
                entries.push_back({ category, jsonvalues::toFloat(element["weight"], 1.0f) });
        });

    readArrangement(json["arrangement"], profile.arrangement);

    profile.emotionOverlays = objectsOf<EmotionOverlay>(json["emotionOverlays"], [](const juce::var& element, auto& entries) {
        // Starts from neutral values, factors of 1 and additions of 0, so a key the file omits has
        // no effect. Nothing is carried over from a built-in overlay with the same id.
        EmotionOverlay overlay;
        overlay.id = textOf(element["id"]);
        readFloat(element, "densityMul", overlay.densityMul);
        readFloat(element, "energyMul", overlay.energyMul);
        readFloat(element, "darknessAdd", overlay.darknessAdd);
        readFloat(element, "restBiasAdd", overlay.restBiasAdd);
        readFloat(element, "leapMul", overlay.leapMul);
        entries.push_back(overlay);
    });
    profile.artistOverlays = objectsOf<ArtistOverlay>(json["artistOverlays"], [](const juce::var& element, auto& entries) {
        ArtistOverlay overlay;
        overlay.id = textOf(element["id"]);
        readFloat(element, "densityMul", overlay.densityMul);
        readFloat(element, "restBiasAdd", overlay.restBiasAdd);
        readFloat(element, "repetitionAdd", overlay.repetitionAdd);
        readFloat(element, "leapMul", overlay.leapMul);
        // A missing hint stays empty. Unlike pool entries, overlays are kept even when their id is
        // empty.
        overlay.melodyRoleHint = textOf(element["melodyRoleHint"]);
        entries.push_back(overlay);
    });
    return true;
}
