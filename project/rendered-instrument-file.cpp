/*
 * Turns a rendered instrument into a small description and back. The description holds the audio's
 * path, not its samples, so loading reads the file again. Loading checks the path text, tempo and
 * folder before it opens the file, then the length and rate before it allocates and decodes. A
 * failed check gives null, never a partly filled instrument.
 */
#include "project/rendered-instrument-file.h"

#include "common/audio-file-reader.h"
#include "common/json-values.h"
#include "common/paths.h"
#include "project/tree-values.h"

#include <filesystem>
#include <optional>

namespace
{
// The longest rendering the instrument service makes: an hour at 48 kHz.
constexpr juce::int64 longestRenderFrames = 172800000;
// A plain WAV file cannot be larger than this.
constexpr juce::int64 largestRenderFileBytes = juce::int64 { 4 } * 1024 * 1024 * 1024;
constexpr double lowestRenderRate = 8000.0;
constexpr double slowestRenderBpm = 1.0;
constexpr int renderChannels = 2;

const audiofile::Limits renderFileLimits { .largestFileBytes = largestRenderFileBytes,
                                           .mostFrames = longestRenderFrames };

bool isAbsolutePathText(const juce::String& path)
{
    // Tested before a juce::File is made from the text, since that class expects an absolute path;
    // it expands a leading ~ to the home folder.
    return path.startsWithChar('/') || path.startsWithChar('~');
}

std::optional<std::filesystem::path> canonicalPath(const juce::File& file)
{
    std::error_code error;
    // canonical also fails when the path does not exist, so a missing file ends as nullopt here,
    // without an exception.
    auto path = std::filesystem::canonical(file.getFullPathName().toStdString(), error);
    if (error)
        return std::nullopt;
    return path;
}

// Rendered audio comes only from the studio's own render folders: a saved project cannot
// make the studio read any other file on the computer.
bool liesInRenderFolders(const juce::File& file)
{
    const auto path = canonicalPath(file);
    if (!path.has_value())
        return false;
    for (const auto& folder : { paths::instrumentRendersFolder(), paths::neuralTakesFolder() })
    {
        const auto root = canonicalPath(folder);
        // A render folder that does not exist yet is passed over; the other one can still match.
        if (!root.has_value())
            continue;
        const auto relative = path->lexically_relative(*root);
        // Compares whole path components: under root /a/R, /a/R/x.wav gives "x.wav" and passes,
        // while /a/R2/x.wav gives "../R2/x.wav" and fails, though its text starts with the root's.
        // The root itself gives "." and is refused too.
        if (!relative.empty() && *relative.begin() != ".." && relative != ".")
            return true;
    }
    return false;
}
} // namespace

juce::var describeRenderedInstrument(const RenderedInstrument& instrument)
{
    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty("path", instrument.path);
    description->setProperty("name", instrument.name);
    description->setProperty("pluginXml", instrument.pluginXml);
    description->setProperty("pluginState", instrument.pluginState);
    description->setProperty("bpm", treevalues::storable(instrument.bpm, 0.0));
    // The var takes over the released object and frees it by reference count.
    return juce::var(description.release());
}

std::shared_ptr<const RenderedInstrument> loadRenderedInstrument(const juce::var& description)
{
    if (!jsonvalues::isObject(description))
        return nullptr;
    const juce::String path = description["path"].isString() ? description["path"].toString() : juce::String();
    const double bpm = jsonvalues::toDouble(description["bpm"], 0.0);
    if (!isAbsolutePathText(path) || bpm < slowestRenderBpm || !liesInRenderFolders(juce::File(path)))
        return nullptr;

    const auto opened = audiofile::open(juce::File(path), renderFileLimits);
    if (opened.reader == nullptr || opened.reader->lengthInSamples < 1 || opened.reader->sampleRate < lowestRenderRate)
        return nullptr;

    auto instrument = std::make_shared<RenderedInstrument>();
    // The frame cap fits an int, so the cast keeps the length; at that cap the two float channels
    // take about 1.38 GB.
    instrument->audio.setSize(renderChannels, static_cast<int>(opened.reader->lengthInSamples));
    if (!audiofile::decode(*opened.reader, instrument->audio, audiofile::kDecodingTimeBudget,
                           audiofile::NonFiniteSamples::refuse))
        return nullptr;
    instrument->sampleRate = opened.reader->sampleRate;
    instrument->bpm = bpm;
    instrument->path = path;
    instrument->name = description["name"].toString();
    instrument->pluginXml = description["pluginXml"].toString();
    instrument->pluginState = description["pluginState"].toString();
    return instrument;
}
