/*
 * Carries out two export jobs: rendering an edited mix with its vocals to a WAV file, and copying
 * a list of files into a new folder. The render takes its beat from a mix in memory or from a
 * decoded audio file, settles one length that covers beat and vocals, then streams block after
 * block through tag, gain, vocals and rack to the writer. The copy fills a temporary folder and
 * renames it into place once every file has arrived. Both jobs report by returning a message for
 * the user.
 */
#include "project/take-exports.h"

#include "common/atomic-wav-file.h"
#include "common/process-temporaries.h"
#include "common/regular-file.h"
#include "project/export-block-checks.h"
#include "project/export-limits.h"
#include "project/vocal-take-mix.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace
{
// Also the size the rack is prepared for, so no block handed to it may be longer.
constexpr int kBlockSize = 4096;
// Stays well below the largest int, which lets decodeTake cast the length for the audio buffer.
constexpr juce::int64 kLongestDecodableSamples = 172800000;
// Large enough for the longest decodable take in any format the reader opens.
constexpr juce::int64 kLargestTakeFileBytes = juce::int64(8) << 30;
constexpr const char* kTemporaryFolderName = "veltor-download";

constexpr const char* kCouldNotReadBeat = "Could not read the beat. Use RECOVER first.";
constexpr const char* kInvalidSettings = "Invalid export settings.";
constexpr const char* kTooLong = "Export exceeds the 30-minute limit.";
constexpr const char* kCouldNotCreate = "Could not create the export file.";
constexpr const char* kInvalidAudio = "An effect produced invalid audio. Bypass it and retry.";
constexpr const char* kCouldNotWrite = "Could not write export; check available disk space.";
constexpr const char* kCouldNotFinish = "Could not finish saving the export.";
constexpr WavExportMessages kMessages { kCouldNotCreate, kInvalidAudio, kCouldNotWrite, kCouldNotFinish };
constexpr const char* kCannotCreateFolder = "Cannot create export folder.";
constexpr const char* kCouldNotCopy = "Could not copy download.";
constexpr const char* kCouldNotFinishFolder = "Could not finish export.";

// Holds the whole take in memory, with two channels whatever the file had.
struct DecodedTake
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

std::optional<DecodedTake> decodeTake(const juce::File& file)
{
    // Only a plain file is opened: a pipe in its place would stall the job for ever.
    if (!regularfile::isRegularFileWithin(file, kLargestTakeFileBytes))
        return std::nullopt;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    // Written as a negated comparison so that a NaN rate is refused too. The length is checked
    // before it is cast to int and used to allocate.
    if (reader == nullptr || !(reader->sampleRate > 0.0) || reader->lengthInSamples < 1
        || reader->lengthInSamples > kLongestDecodableSamples)
        return std::nullopt;
    DecodedTake take;
    take.sampleRate = reader->sampleRate;
    take.audio.setSize(2, (int) reader->lengthInSamples);
    take.audio.clear();
    // With both channel flags set, a mono file ends up in both channels.
    if (!reader->read(&take.audio, 0, (int) reader->lengthInSamples, 0, true, true))
        return std::nullopt;
    return take;
}

// Mixes the clip's first channel equally into both sides. The tag does not lengthen the export, so
// whatever lies past the end of beat and vocals is not heard.
void addProducerTag(juce::AudioBuffer<float>& block, juce::int64 blockStart, const ProducerTagCopy& tag)
{
    // An empty clip gets length 0, which makes the loop skip every sample before the clip is read.
    const int clipLength = tag.clip.getNumChannels() > 0 ? tag.clip.getNumSamples() : 0;
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        // Position inside the clip: with the block at 4096 and the tag at 5000, sample 904 of the
        // block is clip sample 0.
        const juce::int64 k = blockStart + i - tag.startSample;
        if (k < 0 || k >= clipLength - 1)
            continue;
        const float value = tag.clip.getSample(0, (int) k);
        block.addSample(0, i, value);
        block.addSample(1, i, value);
    }
}

// Stops at the take's end and leaves the rest of the block as it was, which is the silence that
// vocals running past the beat are mixed over.
void readDecodedBlock(juce::AudioBuffer<float>& block, juce::int64 start, const juce::AudioBuffer<float>& take)
{
    const auto length = (juce::int64) take.getNumSamples();
    const int rightChannel = take.getNumChannels() > 1 ? 1 : 0;
    for (int i = 0; i < block.getNumSamples() && start + i < length; ++i)
    {
        block.setSample(0, i, take.getSample(0, (int) (start + i)));
        block.setSample(1, i, take.getSample(rightChannel, (int) (start + i)));
    }
}

// The callback takes a channel and a position counted from the start of the mix, not of the block.
void readEditedBlock(juce::AudioBuffer<float>& block, juce::int64 start, juce::int64 length,
                     const std::function<float(int, juce::int64)>& read)
{
    for (int i = 0; i < block.getNumSamples() && start + i < length; ++i)
    {
        block.setSample(0, i, read(0, start + i));
        block.setSample(1, i, read(1, start + i));
    }
}
} // namespace

juce::String runEditedMixExport(EditedMixInputs& inputs, const juce::File& destination)
{
    double rate = inputs.takeSampleRate;
    // A mix in memory takes precedence; the audio file is opened only without one, and then its
    // own rate and length replace these.
    juce::int64 length = inputs.takeMix != nullptr ? inputs.takeMix->getNumSamples() : 0;
    std::optional<DecodedTake> decoded;
    if (inputs.takeMix == nullptr)
    {
        decoded = decodeTake(inputs.takeAudioFile);
        if (!decoded || decoded->audio.getNumSamples() <= 1)
            return kCouldNotReadBeat;
        rate = decoded->sampleRate;
        length = decoded->audio.getNumSamples();
    }
    // The rate divides and multiplies lengths below, so zero, NaN and infinity have to be refused
    // first.
    if (!std::isfinite(inputs.gain) || !(rate > 0.0) || !std::isfinite(rate))
        return kInvalidSettings;

    // Placements are checked before the vocals' end is worked out from them, as that end decides
    // the length of the export.
    if (const auto problem = vocalPlacementProblem(inputs.vocals); problem.isNotEmpty())
        return problem;
    const double vocalEnd = vocalTakesEndSeconds(inputs.vocals);
    if (std::max((double) length / rate, vocalEnd) > exportlimits::kLongestSeconds)
        return kTooLong;
    // Counted in samples, so that a take's own length never gains a sample by rounding.
    const auto total = std::max(length, (juce::int64) std::ceil(vocalEnd * rate));

    auto* rack = inputs.rack.get();
    // Covers only how the beat is produced. A rack that fails this test still receives the
    // transport, is passed to the vocal mix and processes the master.
    const bool throughRack = inputs.takeMix != nullptr && rack != nullptr && rack->hasAnyActiveFx()
                             && inputs.mixThroughRack != nullptr;
    juce::String failure;
    const auto result = atomicfile::replaceWithWavStream(
        destination, rate, exportlimits::kChannels, exportlimits::kBitsPerSample, [&](juce::AudioFormatWriter& writer) {
            // Prepared at the export's rate and reset before the first block, so the render does
            // not start from the state of earlier playback.
            if (rack != nullptr)
            {
                rack->prepare(rate, kBlockSize);
                rack->reset();
            }
            juce::AudioBuffer<float> block(exportlimits::kChannels, kBlockSize);
            // A total of 10000 samples gives blocks at 0, 4096 and 8192, the last with 1808
            // samples.
            for (juce::int64 start = 0; start < total; start += kBlockSize)
            {
                const int n = (int) std::min<juce::int64>(kBlockSize, total - start);
                block.setSize(exportlimits::kChannels, n, false, false, true);
                // The buffer is reused and the readers may fill only part of it, so old samples
                // would otherwise remain.
                block.clear();
                // The position is in quarter notes: sample 1536000 at 48000 Hz is 32 seconds,
                // which at 120 bpm is 64.
                if (rack != nullptr)
                    rack->setTransport(true, inputs.tempoBpm, (double) start / rate * inputs.tempoBpm / 60.0);
                if (throughRack)
                    inputs.mixThroughRack(block, *rack, start);
                else if (decoded)
                    readDecodedBlock(block, start, decoded->audio);
                else if (inputs.readEditedMix != nullptr)
                    readEditedBlock(block, start, length, inputs.readEditedMix);
                // The order matters: the gain scales beat and tag but not the vocals added after
                // it, and the rack's master stage then processes them all.
                addProducerTag(block, start, inputs.producerTag);
                block.applyGain(inputs.gain);
                mixVocalTakes(block, start, inputs.vocals, rack, rate);
                if (rack != nullptr)
                    rack->process(kRackMasterTrack, -1, block);
                if (!writeCheckedBlock(writer, block, kMessages, failure))
                    return false;
            }
            return true;
        });
    return wavExportMessage(result, failure, kMessages);
}

juce::String runCloudCopy(const juce::Array<juce::File>& files, const juce::File& destination)
{
    // Named as this process's temporary: what a killed copy left beside the destination goes
    // first, and the next export clears this one should the copy be killed.
    processtemporaries::removeLeftoversIn(destination.getParentDirectory());
    // A sibling shares the destination's parent directory, so the final rename need not move data
    // between volumes.
    const auto temporary = destination.getSiblingFile(
        processtemporaries::nameFor(kTemporaryFolderName, juce::Uuid().toString()));
    if (!temporary.createDirectory())
        return kCannotCreateFolder;

    juce::String message;
    // The first failed copy ends the loop, and its message keeps the rename from running on an
    // incomplete folder.
    for (const auto& file : files)
        if (!file.copyFileTo(temporary.getChildFile(file.getFileName())))
        {
            message = kCouldNotCopy;
            break;
        }
    // A rename never replaces a folder that appeared meanwhile with files in it.
    if (message.isEmpty()
        && std::rename(temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
        message = kCouldNotFinishFolder;
    // After a successful rename nothing is left under the temporary name, so this removes the
    // folder only when a step failed.
    if (temporary.exists())
        temporary.deleteRecursively();
    return message;
}
