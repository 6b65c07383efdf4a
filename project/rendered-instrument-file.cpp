#include "project/rendered-instrument-file.h"

#include "common/audio-file-reader.h"
#include "common/json-values.h"
#include "project/tree-values.h"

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
    return path.startsWithChar('/') || path.startsWithChar('~');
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
    return juce::var(description.release());
}

std::shared_ptr<const RenderedInstrument> loadRenderedInstrument(const juce::var& description)
{
    if (!jsonvalues::isObject(description))
        return nullptr;
    const juce::String path = description["path"].isString() ? description["path"].toString() : juce::String();
    const double bpm = jsonvalues::toDouble(description["bpm"], 0.0);
    if (!isAbsolutePathText(path) || bpm < slowestRenderBpm)
        return nullptr;

    const auto opened = audiofile::open(juce::File(path), renderFileLimits);
    if (opened.reader == nullptr || opened.reader->lengthInSamples < 1 || opened.reader->sampleRate < lowestRenderRate)
        return nullptr;

    auto instrument = std::make_shared<RenderedInstrument>();
    instrument->audio.setSize(renderChannels, static_cast<int>(opened.reader->lengthInSamples));
    if (!audiofile::decode(*opened.reader, instrument->audio))
        return nullptr;
    instrument->sampleRate = opened.reader->sampleRate;
    instrument->bpm = bpm;
    instrument->path = path;
    instrument->name = description["name"].toString();
    instrument->pluginXml = description["pluginXml"].toString();
    instrument->pluginState = description["pluginState"].toString();
    return instrument;
}
