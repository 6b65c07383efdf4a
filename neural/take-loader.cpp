/*
 * Turns a finished render into a playable take: the audio is read whole, its key estimated, stems
 * cut into parts, mix settings applied and a producer tag built, before a single publish hands
 * everything to the engine. The take's length and rate are the reference throughout, since each
 * stem is resampled to them so that parts can be subtracted from the take sample by sample. One
 * take record, filled step by step, feeds the arrangement and the stem lookup. Failures return
 * before the publish, having touched only the engine's status.
 */
#include "neural/take-loader.h"

#include "common/audio-file-reader.h"
#include "common/json-values.h"
#include "fx/stem-fx-params.h"
#include "neural/instrument-mix.h"
#include "neural/lane-stems.h"
#include "neural/take-arrangement.h"
#include "neural/take-files.h"
#include "neural/take-key.h"

#include <cmath>
#include <memory>
#include <optional>

namespace
{
// Fits an int, so the length cast in readWholeFile loses nothing once this limit has been checked.
constexpr int kLongestTakeSamples = 172800000;
// The first factor is 64-bit so that the whole product is; 4 GiB would overflow an int.
constexpr juce::int64 kLargestTakeFileBytes = juce::int64 { 4 } * 1024 * 1024 * 1024;
// In milliseconds: 300000 is five minutes for each file, not for the whole load.
constexpr std::chrono::milliseconds kTakeDecodingBudget { 300000 };

struct ReadAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

enum class ReadProblem
{
    none,
    unopenable,
    unreadable
};

/** The file's samples as two channels (a mono file on both). Unopenable when the file does
    not open as audio, holds fewer than fewestSamples or more than a take may, or has no
    positive rate; unreadable when its samples do not read whole. */
ReadProblem readWholeFile(const juce::File& file, int fewestSamples, ReadAudio& into)
{
    const audiofile::Limits limits { .largestFileBytes = kLargestTakeFileBytes, .mostFrames = kLongestTakeSamples };
    const auto opened = audiofile::open(file, limits);
    // The null check must come first, as the rest reads through the reader. The rate test is
    // written as a negation so that a NaN rate is refused too.
    if (opened.reader == nullptr || opened.reader->lengthInSamples < fewestSamples
        || opened.reader->lengthInSamples > kLongestTakeSamples || ! (opened.reader->sampleRate > 0.0))
        return ReadProblem::unopenable;

    const int length = static_cast<int>(opened.reader->lengthInSamples);
    into.samples.setSize(2, length);
    into.samples.clear();
    if (! audiofile::decode(*opened.reader, into.samples, kTakeDecodingBudget))
        return ReadProblem::unreadable;
    if (opened.reader->numChannels == 1)
        into.samples.copyFrom(1, 0, into.samples, 0, 0, length);
    into.sampleRate = opened.reader->sampleRate;
    return ReadProblem::none;
}

/** The stem at the take's rate and exactly the take's length; past the stem's end silent. */
SharedTakeAudio resampledToTake(const ReadAudio& stem, int takeLength, double takeRate)
{
    // Linear interpolation between neighbouring stem samples. With a stem at 22050 Hz and a take
    // at 44100 Hz the step is 0.5, so target sample 3 sits at position 1.5 and becomes the
    // midpoint of source samples 1 and 2.
    auto audio = std::make_shared<juce::AudioBuffer<float>>(2, takeLength);
    audio->clear();
    const int stemLength = stem.samples.getNumSamples();
    const double step = stem.sampleRate / takeRate;
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* source = stem.samples.getReadPointer(channel);
        float* target = audio->getWritePointer(channel);
        for (int i = 0; i < takeLength; ++i)
        {
            // Multiplied out afresh for each sample instead of summed up, so rounding errors do
            // not build up over a long take.
            const double position = step * i;
            const auto j = static_cast<juce::int64>(std::floor(position));
            // The buffer was cleared above, so leaving early keeps the remainder silent.
            if (j >= stemLength)
                break;
            // At the last stem sample there is no right neighbour; clamping makes it its own
            // neighbour and keeps the read inside the buffer.
            const auto k = std::min<juce::int64>(j + 1, stemLength - 1);
            const double value = source[j] + (position - static_cast<double>(j)) * (source[k] - source[j]);
            // A NaN or infinity in a stem would otherwise spread into the residual through the
            // subtraction.
            target[i] = std::isfinite(value) ? static_cast<float>(value) : 0.0f;
        }
    }
    return audio;
}

/** The part that takes what the other parts leave of the take. */
bool takesTheRest(const InstrumentPart& part, const PatternPart& source)
{
    // A "transcribed" part counts as the rest unless its role is "counter"; then it is an ordinary
    // part and gets subtracted like the others.
    return part.id == "other" || (part.id == "transcribed" && source.role != "counter");
}

/** One part per transcribed part of each track (or the whole track's stem when it has notes
    but no parts) whose stem reads; residual is the index of the part that takes the rest. */
std::vector<InstrumentPart> partsFromStems(const juce::var& takeRecord, const Arrangement& song, int takeLength,
                                           double takeRate, const juce::File& takeFolder, int& residual)
{
    std::vector<InstrumentPart> parts;
    residual = -1;
    for (int track = 0; track < kTrackCount; ++track)
    {
        const auto& trackParts = song.trackParts[static_cast<size_t>(track)];
        std::vector<int> entries;
        for (int index = 0; index < static_cast<int>(trackParts.size()); ++index)
            entries.push_back(index);
        // The index -1 stands for the track as a whole and is carried into the part's own index.
        if (entries.empty() && ! song.tracks[static_cast<size_t>(track)].notes.empty())
            entries.push_back(-1);

        for (const int index : entries)
        {
            const auto path = stemFileForLane(takeRecord, song, track, index, takeFolder);
            if (path.isEmpty())
                continue;
            ReadAudio stem;
            // A stem that fails to read costs only its part, not the load. Its sound then stays in
            // the residual, because only parts in the list are subtracted.
            if (readWholeFile(juce::File(path), 2, stem) != ReadProblem::none)
                continue;

            InstrumentPart part;
            part.track = track;
            part.part = index;
            part.audio = resampledToTake(stem, takeLength, takeRate);
            if (index < 0)
            {
                part.name = part.id = stemName(track);
            }
            else
            {
                const auto& source = trackParts[static_cast<size_t>(index)];
                part.name = source.name;
                part.id = source.instId;
                part.notes = source.notes;
                // Taken before the push below, so the current size is the index this part is about
                // to get. If several parts qualify the last one wins, and a whole-track part never
                // does.
                if (takesTheRest(part, source))
                    residual = static_cast<int>(parts.size());
            }
            parts.push_back(std::move(part));
        }
    }
    return parts;
}

/** The residual becomes the take minus every other part, so the parts add up to the take. */
void fillResidual(std::vector<InstrumentPart>& parts, int residual, const juce::AudioBuffer<float>& take)
{
    // Starts from a copy of the take and removes the others: a take sample of 0.8 with other parts
    // at 0.3 and 0.1 leaves 0.4. The residual's own stem audio is discarded. Needs a valid
    // residual index and parts as long as the take, which resampledToTake gives them.
    auto rest = std::make_shared<juce::AudioBuffer<float>>(take);
    for (int index = 0; index < static_cast<int>(parts.size()); ++index)
        if (index != residual)
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::subtract(rest->getWritePointer(channel),
                                                      parts[static_cast<size_t>(index)].audio->getReadPointer(channel),
                                                      take.getNumSamples());
    parts[static_cast<size_t>(residual)].audio = std::move(rest);
}

juce::String textOf(const juce::var& value)
{
    // Values that are not strings count as empty, so a number or object in the JSON is never taken
    // for a path or a name.
    return value.isString() ? value.toString() : juce::String();
}

/** Levels, mutes and replacements from the settings; a replacement that no longer fits or
    lies outside the take folder leaves the generated audio. */
void applyInstrumentMix(NeuralResult& result, const juce::var& settings, const juce::File& takeFolder)
{
    for (size_t index = 0; index < result.parts.size(); ++index)
    {
        const auto entry = instrumentmix::entryFor(settings, result.parts, index);
        const auto replacement = textOf(entry["replacement"]);
        auto& part = result.parts[index];
        // Both an empty name and a path that the folder check turns down skip the replacement,
        // while the levels below still apply.
        if (replacement.isNotEmpty())
            if (const auto file = takefiles::fileInsideTakeFolder(takeFolder, replacement); file != juce::File())
                result.replacePartAudio(part.track, part.part, file.getFullPathName(), textOf(entry["instrument"]),
                                        textOf(entry["pluginXml"]), textOf(entry["pluginState"]));

        const auto group = instrumentmix::groupFor(settings, part.track);
        part.db = clampDb(entry);
        part.mute = jsonvalues::toBool(entry["mute"]).value_or(false);
        part.groupDb = clampDb(group);
        part.groupMute = jsonvalues::toBool(group["mute"]).value_or(false);
        // Decibels add up where gains would multiply: a part at -6 dB in a group at -6 dB gives
        // -12 dB, a gain of about 0.25. Either mute forces zero.
        part.smoothedGain = part.mute || part.groupMute ? 0.0f : std::pow(10.0f, 0.05f * (part.db + part.groupDb));
    }
}

juce::var mixSettings(NeuralBeatEngine& engine, const juce::File& takeFolder, bool secondPass)
{
    if (secondPass)
        return engine.instrumentMixVar();
    // A carried mix that is not an object counts as absent, and the take folder is read instead.
    if (jsonvalues::isObject(engine.carriedInstrumentMix))
        return engine.carriedInstrumentMix;
    return instrumentmix::readInstrumentMix(takeFolder);
}
} // namespace

void loadNeuralResult(NeuralBeatEngine& engine, const juce::File& takeFolder, const juce::var& render,
                      const juce::var& transcription, bool secondPass)
{
    const auto path = textOf(render["path"]);
    if (path.isEmpty())
    {
        engine.setStatus("Renderer returned no audio.");
        return;
    }
    const auto audioFile = takefiles::fileInsideTakeFolder(takeFolder, path);
    ReadAudio take;
    // One sample is enough for a take, while stems need two. An empty File means the path was
    // refused, so it is not opened at all.
    const auto problem = audioFile == juce::File() ? ReadProblem::unopenable : readWholeFile(audioFile, 1, take);
    if (problem != ReadProblem::none)
    {
        engine.setStatus(problem == ReadProblem::unopenable ? "Could not read rendered audio." : "Audio read failed.");
        return;
    }
    const int length = take.samples.getNumSamples();

    auto* record = new juce::DynamicObject();
    // The var shares ownership of the object, so the raw pointer stays valid for as long as
    // takeRecord lives, and properties set through it show up in the var.
    juce::var takeRecord(record);
    record->setProperty("render", render);
    record->setProperty("request", takefiles::readObject(engine.getJobFile()));
    record->setProperty("transcription", transcription);
    record->setProperty("seconds", length / take.sampleRate);

    const auto key = estimateTakeKey(take.samples, take.sampleRate, [&engine] { return engine.threadShouldExit(); });
    // No value means the engine thread was asked to stop. A take without a recognisable key still
    // returns a value, with a negative key, and loading goes on.
    if (! key.has_value())
    {
        engine.setStatus("Cancelled");
        return;
    }
    if (key->key >= 0)
    {
        record->setProperty("estimatedKey", keyName(*key));
        record->setProperty("keyConfidence", key->confidence);
    }
    // Has to follow the estimate, because it overwrites the same property when the renderer names
    // a key itself.
    if (const auto editKey = textOf(render["edit_key"]); editKey.isNotEmpty())
        record->setProperty("estimatedKey", editKey);

    NeuralResult result;
    result.sampleRate = take.sampleRate;
    const auto song = arrangementFromNeuralTake(takeRecord);
    result.bpm = song.bpm;
    result.ppq = song.ppq;

    int residual = -1;
    result.parts = partsFromStems(takeRecord, song, length, take.sampleRate, takeFolder, residual);
    // Without a residual the parts would not add up to the take, and a single part leaves nothing
    // to balance. In both cases the result keeps neither parts nor a mix.
    if (residual < 0 || result.parts.size() < 2)
    {
        result.parts.clear();
    }
    else
    {
        result.mix = std::make_shared<juce::AudioBuffer<float>>(take.samples);
        // Must run before the instrument mix: the residual is what the generated stems leave over,
        // and a replacement swapped in earlier would be subtracted from a take that never
        // contained it.
        fillResidual(result.parts, residual, take.samples);
        applyInstrumentMix(result, mixSettings(engine, takeFolder, secondPass), takeFolder);
    }

    // Built before publishing, so that a failed tag still leaves the engine's current take alone.
    auto tag = buildProducerTag(take.samples, take.sampleRate, song.bpm);
    if (! tag.isValid())
    {
        engine.setStatus("Could not prepare producer tag; beat not loaded.");
        return;
    }

    // A missing or unreadable flag counts as failure, but this only picks the status text; the
    // audio is published either way.
    const bool success = jsonvalues::toBool(transcription["success"]).value_or(false);
    const double rate = take.sampleRate;
    // Comes last because it moves the result, samples and tag away; none of them may be read
    // afterwards.
    engine.publishTake(std::move(result), audioFile, takeRecord,
                       success ? "100% complete | Ready - press Play"
                               : "AUDIO | MIDI unavailable - see transcription.log | Press Play",
                       NeuralBeatEngine::LoadedTakeAudio { std::move(take.samples), rate, ! secondPass, std::move(tag) });
}
