/*
 * Keeps the measured pitch of a kit's samples in a JSON file inside the kit folder, so that they
 * need not be measured again. writeKitTunings builds that file from the loaded samples,
 * readKitTunings turns it back into a map by file name, find hands out a row only while the sample
 * file still matches it, and applyStoredTuning copies the row into a sample. A store of another
 * version reads as no tunings, so find then returns nullptr.
 */
#include "sounds/kit-tunings.h"

#include "common/atomic-text-file.h"
#include "common/guarded-json.h"
#include "common/json-values.h"

#include <cmath>
#include <memory>

namespace
{
constexpr int kStoreVersion = 1;
constexpr juce::int64 kLargestStoreBytes = 1024 * 1024;
constexpr const char* kVersionKey = "version";
constexpr const char* kSamplesKey = "samples";
constexpr const char* kBytesKey = "bytes";
constexpr const char* kRootNoteKey = "rootNote";
constexpr const char* kFineTuneKey = "fineTuneCents";
constexpr int kLowestNote = 0;
constexpr int kHighestNote = 127;
constexpr float kLargestFineTuneCents = 50.0f;
} // namespace

const StoredTuning* KitTunings::find(const juce::File& sampleFile) const
{
    const auto stored = byFileName.find(sampleFile.getFileName());
    // Size and time together detect a replaced file: a row saved with 48000 bytes is refused when
    // the file now has 48004, or when it was modified after the store was written. An equal time
    // is accepted.
    if (stored == byFileName.end() || stored->second.bytes != sampleFile.getSize()
        || sampleFile.getLastModificationTime().toMilliseconds() > writtenAtMilliseconds)
        return nullptr;
    return &stored->second;
}

KitTunings readKitTunings(const juce::File& kitFolder)
{
    KitTunings tunings;
    const juce::File file = kitFolder.getChildFile(kKitTuningsFileName);
    const juce::var document = guardedjson::readFile(file, kLargestStoreBytes);
    if (!jsonvalues::isObject(document) || jsonvalues::toInt(document[kVersionKey], 0) != kStoreVersion)
        return tunings;
    auto* samples = document[kSamplesKey].getDynamicObject();
    if (samples == nullptr)
        return tunings;
    for (const auto& entry : samples->getProperties())
    {
        const juce::var& row = entry.value;
        const juce::int64 bytes = jsonvalues::toInt64(row[kBytesKey], -1);
        if (!jsonvalues::isObject(row) || bytes < 0)
            continue;
        StoredTuning stored;
        stored.bytes = bytes;
        // A row without a root note is kept too, so find can tell a sample that was stored untuned
        // from one that has no row.
        if (row.hasProperty(kRootNoteKey))
        {
            const int rootNote = jsonvalues::toInt(row[kRootNoteKey], -1);
            // A missing detune reads as 51, just past the limit of 50, so the check below drops
            // the row.
            const float cents = jsonvalues::toFloat(row[kFineTuneKey], kLargestFineTuneCents + 1.0f);
            // A note or detune no measurement can give: this sample is measured again.
            if (rootNote < kLowestNote || rootNote > kHighestNote || std::abs(cents) > kLargestFineTuneCents)
                continue;
            stored.tuned = true;
            stored.rootNote = rootNote;
            stored.fineTuneCents = cents;
        }
        tunings.byFileName[entry.name.toString()] = stored;
    }
    tunings.writtenAtMilliseconds = file.getLastModificationTime().toMilliseconds();
    return tunings;
}

bool writeKitTunings(const juce::File& kitFolder, const std::vector<LoadedSample>& samples)
{
    auto rows = std::make_unique<juce::DynamicObject>();
    for (const auto& sample : samples)
    {
        const juce::File file(sample.path);
        // Rows are keyed by bare file name, so samples from other folders, subfolders included,
        // are left out.
        if (file.getParentDirectory() != kitFolder)
            continue;
        auto row = std::make_unique<juce::DynamicObject>();
        row->setProperty(kBytesKey, file.getSize());
        if (sample.tuned)
        {
            row->setProperty(kRootNoteKey, sample.rootNote);
            row->setProperty(kFineTuneKey, (double) sample.fineTuneCents);
        }
        rows->setProperty(file.getFileName(), juce::var(row.release()));
    }
    auto document = std::make_unique<juce::DynamicObject>();
    document->setProperty(kVersionKey, kStoreVersion);
    document->setProperty(kSamplesKey, juce::var(rows.release()));
    return atomicfile::replaceText(kitFolder.getChildFile(kKitTuningsFileName), juce::JSON::toString(juce::var(document.release())));
}

void applyStoredTuning(LoadedSample& sample, const StoredTuning& stored)
{
    // An untuned row clears the flag but leaves the sample's note and detune as they were.
    sample.tuned = stored.tuned;
    if (stored.tuned)
    {
        sample.rootNote = stored.rootNote;
        sample.fineTuneCents = stored.fineTuneCents;
    }
}
