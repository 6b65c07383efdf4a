/*
 * Turns the learned values in a genre's JSON file into a ChartClimate. The text is reduced to a
 * genre name, the name to a folder, and the file there is parsed and checked; a failed step
 * returns the untouched default. The valid flag is set after the last check, so a half-filled
 * climate never leaves here.
 */
#include "genres/genre-climate-reader.h"

#include "common/guarded-json.h"
#include "common/json-values.h"
#include "genres/genre-folders.h"
#include "genres/genre-vocabulary.h"

namespace
{
constexpr int kLearnedSchema = 2;
constexpr uint32_t kFnvOffsetBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 0x01000193u;

uint32_t learnedFingerprint(float energy, float darkness, float bpmMin, float bpmMax, int learnCount)
{
    const float meanBpm = (bpmMin + bpmMax) * 0.5f;
    // Fixed decimals make the text repeatable: energy 0.5, darkness 0.25, tempo 120 to 140 and
    // count 3 give "0.500.25130.03". Differences lost in the rounding do not change the
    // fingerprint.
    const auto text = juce::String(energy, 2) + juce::String(darkness, 2) + juce::String(meanBpm, 1) + juce::String(learnCount);
    return fnv1aOfCharacters(text);
}
} // namespace

uint32_t fnv1aOfCharacters(const juce::String& text)
{
    uint32_t hash = kFnvOffsetBasis;
    for (auto character : text)
    {
        hash ^= static_cast<uint32_t>(character) % 256u;
        hash *= kFnvPrime;
    }
    return hash;
}

ChartClimate readGenreClimate(const juce::String& genre)
{
    ChartClimate climate;
    const auto name = genreNameOf(genre);
    if (name.isEmpty())
        return climate;

    const auto folder = safeGenreFolderFor(name);
    const auto file = folder.getChildFile(kGenreJsonFileName);
    // An unsafe name gives an empty File, so the folder is tested as well as its child.
    if (folder == juce::File() || !file.existsAsFile())
        return climate;

    const auto json = guardedjson::readFile(file);
    if (!jsonvalues::isObject(json))
        return climate;
    const int schema = jsonvalues::toInt(json["learningSchema"], 0);
    const int learnCount = jsonvalues::toInt(json["learnCount"], 0);
    const auto& learned = json["climate"];
    // A genre.json fresh from createGenreFolder stops here: its learnCount is 0 and it has no
    // learningSchema.
    if (schema != kLearnedSchema || learnCount < 1 || !jsonvalues::isObject(learned))
        return climate;

    climate.valid = true;
    climate.topSongCount = jsonvalues::toInt(json["topSongCount"], learnCount);
    climate.family = name;
    climate.climateGenres.add(name);
    // A key missing from "climate" gives 0, false or an empty text rather than the default.
    climate.energy = jsonvalues::toFloat(learned["energy"], 0.0f);
    climate.darkness = jsonvalues::toFloat(learned["darkness"], 0.0f);
    climate.leap = jsonvalues::toFloat(learned["leap"], 0.0f);
    climate.rhythm = jsonvalues::toInt(learned["rhythm"], 0);
    climate.contour = jsonvalues::toInt(learned["contour"], 0);
    climate.scaleHint = jsonvalues::toInt(learned["scaleHint"], 0);
    climate.hookRepeat = jsonvalues::toBool(learned["hookRepeat"]).value_or(false);
    climate.isMinor = jsonvalues::toBool(learned["isMinor"]).value_or(false);
    climate.line = learned["line"].isVoid() ? juce::String() : learned["line"].toString();
    if (climate.line.isEmpty())
        climate.line = "Learned " + genreLabel(name) + " climate  |  original melody";

    const auto hash = learnedFingerprint(climate.energy, climate.darkness, jsonvalues::toFloat(learned["bpmMin"], 0.0f),
                                         jsonvalues::toFloat(learned["bpmMax"], 0.0f), learnCount);
    // Hashes 0 and 1 both become 1, so a valid climate never carries 0. Hashes from 0x80000000 up
    // come out negative.
    climate.fingerprint = hash <= 1u ? 1 : static_cast<int>(hash);
    return climate;
}
