/*
 * Keeps chart hits, the US number one and the fetch time in memory and mirrors them in one JSON
 * file. The accessors for this data load the file first if that has not happened yet, so no caller
 * needs a separate start-up step. A refresh merges new data into the members under the data lock
 * and then writes the file after releasing it. The functions that read and write JSON form pairs
 * and must use the same keys, or a value would be lost on the next start.
 */
#include "online/chart-store.h"

#include "common/atomic-text-file.h"
#include "common/guarded-json.h"
#include "common/json-values.h"
#include "common/paths.h"

namespace
{
juce::String textOf(const juce::var& object, const char* key)
{
    const auto& value = object[key];
    return value.isVoid() ? juce::String() : value.toString();
}

// Reads a time that may have been stored as a whole number or as a floating-point one. Other
// types, such as text, give 0, which refreshCharts takes as never fetched.
juce::int64 int64Of(const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64>(value);
    if (value.isDouble())
    {
        const double number = static_cast<double>(value);
        constexpr double limit = 9.0e18;
        // Converting a double beyond the int64 range is undefined, so the value is first held
        // within 9.0e18, just under the type's maximum of about 9.22e18: 1e30 becomes 9.0e18.
        // Infinity and NaN give 0.
        return std::isfinite(number) ? static_cast<juce::int64>(juce::jlimit(-limit, limit, number)) : 0;
    }
    return 0;
}

ChartHit hitFromJson(const juce::var& row)
{
    ChartHit hit;
    hit.title = textOf(row, "title");
    hit.artist = textOf(row, "artist");
    hit.region = textOf(row, "region");
    hit.family = textOf(row, "family");
    hit.genre = textOf(row, "genre");
    hit.source = textOf(row, "source");
    hit.chartDate = textOf(row, "chartDate");
    hit.rank = jsonvalues::toInt(row["rank"], 0);
    // A row without a feed cannot have been classified by chart study.
    if (hit.source.isEmpty())
        hit.family.clear();
    return hit;
}

// Rebuilds the record and restores its rule that ok requires a title, whatever the stored flag
// says.
ChartNumberOne numberOneFromJson(const juce::var& object)
{
    ChartNumberOne record;
    record.ok = jsonvalues::toBool(object["ok"]).value_or(false);
    record.title = textOf(object, "title");
    record.artist = textOf(object, "artist");
    record.family = textOf(object, "family");
    record.source = textOf(object, "source");
    record.chartDate = textOf(object, "chartDate");
    // The reads above replaced the struct's own defaults, with empty text where a key was missing,
    // so the defaults are set again here.
    if (record.family.isEmpty())
        record.family = kDefaultNumberOneFamily;
    if (record.source.isEmpty())
        record.source = kDefaultNumberOneSource;
    record.ok = record.ok && record.title.isNotEmpty();
    return record;
}

juce::var hitToJson(const ChartHit& hit)
{
    auto* row = new juce::DynamicObject();
    row->setProperty("title", hit.title);
    row->setProperty("artist", hit.artist);
    row->setProperty("region", hit.region);
    row->setProperty("family", hit.family);
    row->setProperty("genre", hit.genre);
    row->setProperty("source", hit.source);
    row->setProperty("chartDate", hit.chartDate);
    row->setProperty("rank", hit.rank);
    return juce::var(row);
}

// Also written when the record is not ok; the flag is stored with it and read back as false.
juce::var numberOneToJson(const ChartNumberOne& record)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("ok", record.ok);
    object->setProperty("title", record.title);
    object->setProperty("artist", record.artist);
    object->setProperty("family", record.family);
    object->setProperty("source", record.source);
    object->setProperty("chartDate", record.chartDate);
    return juce::var(object);
}
} // namespace

juce::File chartsJsonFile()
{
    return paths::userApplicationDataFolder().getChildFile(kChartsJsonFileName);
}

juce::String chartsJsonText(const std::vector<ChartHit>& hits, const ChartNumberOne& numberOne,
                            juce::int64 fetchedMs)
{
    juce::Array<juce::var> rows;
    for (const auto& hit : hits)
        rows.add(hitToJson(hit));

    auto* root = new juce::DynamicObject();
    root->setProperty("fetchedMs", fetchedMs);
    root->setProperty("hits", rows);
    root->setProperty("billboardUsNumberOne", numberOneToJson(numberOne));
    return juce::JSON::toString(juce::var(root), true);
}

ChartStore::ChartStore(juce::File fileToUse) : file(std::move(fileToUse)) {}

void ChartStore::readChartsJson()
{
    const juce::ScopedLock lock(dataMutex);
    if (loaded)
        return;
    // Set before the file is touched, so each early return below also counts as the one load.
    loaded = true;

    if (file == juce::File() || !file.existsAsFile())
        return;
    const auto parsed = guardedjson::readFile(file);
    if (!parsed.isObject())
        return;

    fetched = int64Of(parsed["fetchedMs"]);

    if (const auto* rows = parsed["hits"].getArray())
    {
        hits.clear();
        for (const auto& row : *rows)
        {
            auto hit = hitFromJson(row);
            // Keeps the rule that a stored hit has a title, even if the file was edited by hand.
            if (hit.title.isNotEmpty())
                hits.push_back(std::move(hit));
        }
    }

    const auto& stored = parsed["billboardUsNumberOne"];
    if (stored.isObject())
        numberOne = numberOneFromJson(stored);
}

const std::vector<ChartHit>& ChartStore::hitsWhileLocked()
{
    readChartsJson();
    return hits;
}

std::vector<ChartHit> ChartStore::copyHits()
{
    const juce::ScopedLock lock(dataMutex);
    readChartsJson();
    return hits;
}

// The fallback record is built afresh on each call and not kept in the store, so charts.json still
// holds the record that is not ok. Its chart date stays empty. "First" means store order, not the
// lowest rank.
ChartNumberOne ChartStore::usNumberOne()
{
    const juce::ScopedLock lock(dataMutex);
    readChartsJson();
    if (numberOne.ok)
        return numberOne;

    for (const auto& hit : hits)
    {
        if (hit.region == "US")
        {
            ChartNumberOne fromHit;
            fromHit.ok = true;
            fromHit.title = hit.title;
            fromHit.artist = hit.artist;
            fromHit.family = hit.family.isEmpty() ? juce::String(kDefaultNumberOneFamily) : hit.family;
            fromHit.source = kUsHitNumberOneSource;
            return fromHit;
        }
    }
    return {};
}

juce::int64 ChartStore::fetchedMs()
{
    const juce::ScopedLock lock(dataMutex);
    readChartsJson();
    return fetched;
}

bool ChartStore::storeRefresh(const std::vector<ChartHit>& newHits, const ChartNumberOne& newNumberOne,
                              juce::int64 newFetchedMs)
{
    juce::String text;
    {
        const juce::ScopedLock lock(dataMutex);
        // Loads before merging. Without this, a refresh that brought only a number one would write
        // an empty hit list over the stored rows, and a later first load could replace the new
        // values with those of the file.
        readChartsJson();
        if (!newHits.empty())
            hits = newHits;
        if (newNumberOne.ok)
            numberOne = newNumberOne;
        fetched = newFetchedMs;
        // Built under the lock so that the hits, number one and fetch time in the text belong
        // together; the slower disk write happens after the lock is released, so readers do not
        // wait for it.
        text = chartsJsonText(hits, numberOne, fetched);
    }
    return atomicfile::replaceText(file, text);
}
