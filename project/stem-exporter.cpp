#include "project/stem-exporter.h"

#include "common/atomic-file.h"
#include "common/atomic-wav-file.h"
#include "common/gm-drum-notes.h"
#include "common/rounding.h"
#include "engine/stem-mixing.h"
#include "fx/layer-fx-bank.h"
#include "project/export-limits.h"
#include "project/export-names.h"
#include "project/lane-pass-writer.h"
#include "project/part-mix-tree.h"
#include "project/render-alignment.h"
#include "song/part-tag.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kBlockSize = 512;
// Drag-out renders play the hats at the engine's own level, not the live hat-mix setting.
constexpr float kDragOutHatMix = 0.7f;
constexpr int kDrumChannel = 10;
constexpr int kLowestChannel = 1;
constexpr int kHighestChannel = 16;
constexpr int kHighestVelocity = 127;
constexpr int kNoteMask = 0x7F;
constexpr double kMicrosecondsPerMinute = 60000000.0;
constexpr int kTrackNameMetaType = 3;
constexpr int kFormatSingleTrack = 0;
constexpr int kFormatMultiTrack = 1;
constexpr const char* kMidiSuffix = "_MIDI.midi";
constexpr const char* kWavSuffix = ".wav";

bool isDrumLane(int lane)
{
    return (lane >= trackIndex(TrackId::Kick) && lane <= trackIndex(TrackId::Perc)) || lane == trackIndex(TrackId::FxSamples);
}

bool isValidLane(int lane)
{
    return lane >= 0 && lane <= kWholeSongLane;
}

const PatternPart* laneSinglePart(const Arrangement& song, int lane, int part)
{
    if (lane < 0 || lane >= kTrackCount)
        return nullptr;
    const auto& parts = song.trackParts[(size_t) lane];
    return part >= 0 && part < (int) parts.size() ? &parts[(size_t) part] : nullptr;
}

const TrackPattern* patternOfLane(const Arrangement& song, int lane)
{
    for (const auto& pattern : song.tracks)
        if (trackIndex(pattern.id) == lane)
            return &pattern;
    return nullptr;
}

int drumKey(TrackId track, int pitch)
{
    switch (track)
    {
        case TrackId::Kick:
            return gmdrum::kKick;
        case TrackId::Snare:
            return pitch == gmdrum::kSideStick || pitch == gmdrum::kClap ? pitch : gmdrum::kSnare;
        case TrackId::Hats:
            return pitch >= gmdrum::kClosedHat && pitch <= gmdrum::kRide ? pitch : gmdrum::kClosedHat;
        case TrackId::Perc:
            return pitch >= 54 && pitch <= 76 ? pitch : 56;
        default:
            return pitch;
    }
}

// The export's file in the exporter's folder; any earlier file of that name goes first, so a
// failed write never leaves an older export under the new name.
std::optional<juce::File> freshExportFile(StemExporter& exporter, const Arrangement& song, int lane, int part,
                                          const char* suffix)
{
    auto file = exportFileInside(exporter.folder, exportBaseName(song, lane, part) + suffix);
    if (!file)
        return std::nullopt;
    exporter.folder.createDirectory();
    if (file->existsAsFile())
        file->deleteFile();
    return file;
}

double laneSeconds(const Arrangement& song)
{
    return song.bars * (double) kBeatsPerBar * 60.0 / song.bpm;
}

// The song with only the chosen part of the lane sounding.
Arrangement songWithOnlyPart(const Arrangement& song, int lane, int chosen)
{
    Arrangement copy = song;
    auto& parts = copy.trackParts[(size_t) lane];
    for (auto& pattern : copy.tracks)
        if (trackIndex(pattern.id) == lane)
            pattern.notes = parts[(size_t) chosen].notes;
    for (size_t index = 0; index < parts.size(); ++index)
        if ((int) index != chosen)
            parts[index].instrument.reset();
    return copy;
}
bool laneHasNotes(const Arrangement& song, int lane)
{
    const auto* pattern = patternOfLane(song, lane);
    return pattern != nullptr && !pattern->notes.empty();
}

// The mix's length, so that the lanes of a song and its export are sample for sample alike.
int songSamples(const Arrangement& song, double sampleRate)
{
    return std::max(1, (int) offlineSongSamples(song.bars, song.bpm, sampleRate));
}

// A part or a lane written under the name of a file of the last pass leaves that pass
// without its file.
void forgetPassWith(StemExporter& exporter, const juce::File& file)
{
    if (exporter.lanePass && std::find(exporter.lanePass->files.begin(), exporter.lanePass->files.end(), file)
                                 != exporter.lanePass->files.end())
        exporter.lanePass.reset();
}

// Every file is written at once, block by block, each as a whole write: writeAudio gets
// one writer per file, in order; when it fails, every file stays as it was. The files take
// their places innermost first, so a file that fails at its very end (its flush or rename)
// can leave the complete files after it in place: the caller then reports the failure and
// records nothing of the pass.
bool writeWavFiles(const std::vector<juce::File>& files, double sampleRate,
                   const std::function<bool(const std::vector<juce::AudioFormatWriter*>&)>& writeAudio,
                   atomicfile::Writeback writeback = atomicfile::Writeback::AtEnd)
{
    std::vector<juce::AudioFormatWriter*> writers(files.size(), nullptr);
    std::function<bool(size_t)> openFrom = [&](size_t index) -> bool
    {
        if (index == files.size())
            return writeAudio(writers);
        return atomicfile::replaceWithWavStream(files[index], sampleRate, exportlimits::kChannels,
                                                exportlimits::kBitsPerSample,
                                                [&](juce::AudioFormatWriter& writer)
                                                {
                                                    writers[index] = &writer;
                                                    return openFrom(index + 1);
                                                },
                                                writeback)
            == atomicfile::WavStreamResult::Written;
    };
    return openFrom(0);
}

// The exporter's engine with the mix snapshot's chains attached (when it is used), prepared
// and reset for a render of song from its start; the chains go with this object.
class PreparedRender
{
public:
    PreparedRender(StemExporter& exporter, const Arrangement& song, double sampleRate)
        : engine(exporter.engine.get())
    {
        engine.layerFx = nullptr;
        engine.stemFx = nullptr;
        if (exporter.useMixFx)
        {
            for (auto& bank : partBank->banks)
                bank.prepare(kBlockSize, sampleRate);
            stemBank->prepare(kBlockSize, sampleRate);
            readPartMixFx(*partBank, exporter.partMixFx);
            stemBank->params = exporter.stemFx;
            stemBank->publishParams();
            for (auto& chain : stemBank->chains)
                chain.setTempo(song.tempo());
            engine.layerFx = partBank.get();
            engine.stemFx = stemBank.get();
        }
        engine.hatMix = kDragOutHatMix;
        engine.prepare(kBlockSize, sampleRate);
        engine.reset();
    }
    ~PreparedRender()
    {
        engine.layerFx = nullptr;
        engine.stemFx = nullptr;
    }
    PreparedRender(const PreparedRender&) = delete;
    PreparedRender& operator=(const PreparedRender&) = delete;

    // Renders the whole song in blocks from beat 0, soloing the tracks trackSolo names, and
    // hands every block to takeBlock; false as soon as takeBlock refuses one.
    bool renderSong(const Arrangement& song, const bool trackSolo[kTrackCount], double sampleRate,
                    const std::function<bool(const juce::AudioBuffer<float>&)>& takeBlock)
    {
        const bool trackMute[kTrackCount] {};
        const bool partMute[kTrackCount][SongRenderEngine::kPartsPerTrack] {};
        const int total = songSamples(song, sampleRate);
        const auto tempo = song.tempo();
        juce::AudioBuffer<float> block(exportlimits::kChannels, kBlockSize);
        double beat = 0.0;
        for (int start = 0; start < total; start += kBlockSize)
        {
            const int length = std::min(kBlockSize, total - start);
            block.setSize(exportlimits::kChannels, length, false, false, true);
            engine.renderBlock(block, song, trackMute, trackSolo, partMute, beat, tempo);
            if (!takeBlock(block))
                return false;
            beat += length * tempo.beatsPerSample(sampleRate);
        }
        return true;
    }

    SongRenderEngine& engine;

private:
    std::unique_ptr<LayerFxBank> partBank = std::make_unique<LayerFxBank>();
    std::unique_ptr<StemFxBank> stemBank = std::make_unique<StemFxBank>();
};

bool writeBlock(juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& block)
{
    return writer.writeFromAudioSampleBuffer(block, 0, block.getNumSamples());
}

bool renderPart(juce::File& out, StemExporter& exporter, const Arrangement& song, int lane, int part, double sampleRate)
{
    const auto file = freshExportFile(exporter, song, lane, part, kWavSuffix);
    if (!file)
        return false;
    out = *file;
    forgetPassWith(exporter, out);

    const Arrangement rendered = songWithOnlyPart(song, lane, part);
    bool trackSolo[kTrackCount] {};
    trackSolo[lane] = true;
    PreparedRender render(exporter, rendered, sampleRate);
    return writeWavFiles({ out }, sampleRate, [&](const std::vector<juce::AudioFormatWriter*>& writers) {
        return render.renderSong(rendered, trackSolo, sampleRate,
                                 [&](const juce::AudioBuffer<float>& block) { return writeBlock(*writers[0], block); });
    });
}

// A file of total frames of silence.
bool writeSilence(const juce::File& file, int total, double sampleRate)
{
    juce::AudioBuffer<float> silence(exportlimits::kChannels, kBlockSize);
    silence.clear();
    return writeWavFiles({ file }, sampleRate, [&](const std::vector<juce::AudioFormatWriter*>& writers) {
        for (int start = 0; start < total; start += kBlockSize)
            if (!writers[0]->writeFromAudioSampleBuffer(silence, 0, std::min(kBlockSize, total - start)))
                return false;
        return true;
    });
}

bool writeSilentLane(juce::File& out, StemExporter& exporter, const Arrangement& song, int lane, double sampleRate)
{
    const auto file = freshExportFile(exporter, song, lane, -1, kWavSuffix);
    if (!file)
        return false;
    out = *file;
    forgetPassWith(exporter, out);
    return writeSilence(out, songSamples(song, sampleRate), sampleRate);
}

// Whether the last pass was made from inputs and the lane's file is still as it wrote it.
bool passServes(const StemExporter& exporter, const LaneRenderInputs& inputs, int lane)
{
    if (!exporter.lanePass || !sameLaneRenderInputs(exporter.lanePass->inputs, inputs))
        return false;
    const auto& file = exporter.lanePass->files[(size_t) lane];
    return file != juce::File() && file.existsAsFile() && file.getSize() == exporter.lanePass->sizes[(size_t) lane]
        && file.getLastModificationTime() == exporter.lanePass->modified[(size_t) lane];
}

// One render of the whole song into the mix's file and the file of every lane with notes:
// a lane's file holds its stem as the mix plays it, on its own.
bool renderLanePass(StemExporter& exporter, const Arrangement& song, double sampleRate, LaneRenderInputs inputs)
{
    exporter.lanePass.reset();
    StemExporter::LanePass pass;
    pass.inputs = std::move(inputs);
    std::vector<int> lanes, silentLanes;
    std::vector<juce::File> files, silentFiles;
    for (int lane = 0; lane <= kWholeSongLane; ++lane)
    {
        const auto file = freshExportFile(exporter, song, lane, -1, kWavSuffix);
        if (!file)
            return false;
        const bool silent = lane != kWholeSongLane && !laneHasNotes(song, lane);
        (silent ? silentLanes : lanes).push_back(lane);
        (silent ? silentFiles : files).push_back(*file);
    }
    // The lanes without notes are written as silence beside the render, which keeps this
    // thread busy while their files mostly wait on the disk.
    std::vector<char> silenceWritten(silentFiles.size(), 0);
    std::jthread silenceWriter([&silentFiles, &silenceWritten, total = songSamples(song, sampleRate), sampleRate] {
        for (size_t index = 0; index < silentFiles.size(); ++index)
            silenceWritten[index] = writeSilence(silentFiles[index], total, sampleRate) ? 1 : 0;
    });

    const bool noSolo[kTrackCount] {};
    PreparedRender render(exporter, song, sampleRate);
    const bool written = writeWavFiles(files, sampleRate, [&](const std::vector<juce::AudioFormatWriter*>& writers) {
        // This thread renders and sums the stems; another clips, converts and writes them.
        std::vector<LanePassWriter::Target> targets;
        for (size_t index = 0; index < lanes.size(); ++index)
            targets.push_back({ writers[index], lanes[index] != kWholeSongLane });
        LanePassWriter writer(std::move(targets), exportlimits::kChannels, kBlockSize);
        const bool rendered = render.renderSong(song, noSolo, sampleRate, [&](const juce::AudioBuffer<float>& mix) {
            const int length = mix.getNumSamples();
            if (!writer.beginBlock(length))
                return false;
            for (size_t index = 0; index < lanes.size(); ++index)
            {
                auto audio = writer.audioOf(index);
                const int lane = lanes[index];
                if (lane == kWholeSongLane)
                {
                    for (int channel = 0; channel < exportlimits::kChannels; ++channel)
                        audio.copyFrom(channel, 0, mix.getReadPointer(channel), length);
                    continue;
                }
                // As a render with the lane soloed sums it (the writer clips it).
                audio.clear();
                if (render.engine.stemSounded(lane))
                    addStemToMix(audio, render.engine.stems[(size_t) lane], length);
            }
            writer.endBlock();
            return true;
        });
        return rendered && writer.finish();
    }, atomicfile::Writeback::AsWritten);
    silenceWriter.join();
    ++exporter.lanePassesRendered;
    if (!written)
        return false;

    for (size_t index = 0; index < silentLanes.size(); ++index)
        if (silenceWritten[index] != 0)
        {
            lanes.push_back(silentLanes[index]);
            files.push_back(silentFiles[index]);
        }

    for (size_t index = 0; index < lanes.size(); ++index)
    {
        const auto lane = (size_t) lanes[index];
        pass.files[lane] = files[index];
        pass.sizes[lane] = files[index].getSize();
        pass.modified[lane] = files[index].getLastModificationTime();
    }
    exporter.lanePass = std::move(pass);
    return true;
}

} // namespace

StemExporter::StemExporter(const juce::File& folderToUse)
    : folder(folderToUse)
{
    folder.createDirectory();
}

StemExporter::StemExporter(const juce::File& folderToUse, juce::Array<juce::File> instrumentFolders)
    : folder(folderToUse)
{
    engine.instrumentFolders = std::move(instrumentFolders);
    folder.createDirectory();
}

SongRenderEngine& StemExporter::RenderEngine::get()
{
    if (built == nullptr)
        built = instrumentFolders ? std::make_unique<SongRenderEngine>(*instrumentFolders)
                                  : std::make_unique<SongRenderEngine>();
    built->sampleBank = sampleBank;
    built->drumKits = drumKits;
    return *built;
}

void buildMidiTrack(int bpm, juce::MidiMessageSequence& sequence, const TrackPattern& track, bool drums)
{
    const int microsecondsPerQuarter = rounding::toIntHalfEven(kMicrosecondsPerMinute / std::max(bpm, 1));
    sequence.addEvent(juce::MidiMessage::tempoMetaEvent(microsecondsPerQuarter), 0.0);
    sequence.addEvent(juce::MidiMessage::timeSignatureMetaEvent(4, 4), 0.0);
    sequence.addEvent(juce::MidiMessage::textMetaEvent(kTrackNameMetaType, track.name), 0.0);
    for (const auto& note : track.notes)
    {
        const int channel = drums ? kDrumChannel : std::clamp(note.ch, kLowestChannel, kHighestChannel);
        const int key = (drums ? drumKey(track.id, note.pitch) : note.pitch) & kNoteMask;
        const auto velocity = (juce::uint8) std::clamp(note.vel, 0, kHighestVelocity);
        const double start = note.start;
        sequence.addEvent(juce::MidiMessage::noteOn(channel, key, velocity), start);
        sequence.addEvent(juce::MidiMessage::noteOff(channel, key, (juce::uint8) 0), start + note.dur);
    }
    sequence.updateMatchedPairs();
    sequence.sort();
}

bool exportMidiFile(juce::File& out, StemExporter& exporter, const Arrangement& song, int lane, int part)
{
    if (!isValidLane(lane) || song.bpm < 1)
        return false;
    const auto file = freshExportFile(exporter, song, lane, part, kMidiSuffix);
    if (!file)
        return false;
    out = *file;

    juce::MidiFile midi;
    const int ticksPerQuarter = song.ppq > 0 ? song.ppq : kTicksPerQuarter;
    midi.setTicksPerQuarterNote(ticksPerQuarter);
    // The file's writer ends a track at its last event; a lane whose notes stop before the
    // song does (an outro without drums) would then be shorter than its WAV in a DAW.
    const double songEndTick = song.bars > 0 && laneSeconds(song) <= exportlimits::kLongestSeconds
                                   ? (double) song.bars * kBeatsPerBar * ticksPerQuarter
                                   : 0.0;
    auto addTrack = [&](const TrackPattern& pattern, bool drums)
    {
        juce::MidiMessageSequence sequence;
        buildMidiTrack(song.bpm, sequence, pattern, drums);
        sequence.addEvent(juce::MidiMessage::endOfTrack(), std::max(songEndTick, sequence.getEndTime()));
        midi.addTrack(sequence);
    };
    if (lane == kWholeSongLane)
    {
        for (const auto& pattern : song.tracks)
            if (!pattern.notes.empty())
                addTrack(pattern, isDrumLane(trackIndex(pattern.id)));
    }
    else if (const auto* chosen = laneSinglePart(song, lane, part))
    {
        TrackPattern pattern;
        pattern.id = static_cast<TrackId>(lane);
        pattern.name = partTag(pattern.id, *chosen);
        pattern.notes = chosen->notes;
        addTrack(pattern, isDrumLane(lane));
    }
    else if (const auto* pattern = patternOfLane(song, lane))
    {
        addTrack(*pattern, isDrumLane(lane));
    }

    const int format = lane == kWholeSongLane ? kFormatMultiTrack : kFormatSingleTrack;
    return atomicfile::replaceWith(out, [&](juce::OutputStream& stream) { return midi.writeTo(stream, format); });
}

bool renderStemOffline(juce::File& out, StemExporter& exporter, const Arrangement& song, int lane, int part,
                       double sampleRate)
{
    if (!isValidLane(lane) || song.bpm < 1 || song.bars < 1 || !(sampleRate > 0.0) || !std::isfinite(sampleRate)
        || laneSeconds(song) > exportlimits::kLongestSeconds
        || sampleRate * laneSeconds(song) >= (double) std::numeric_limits<int>::max())
        return false;
    if (laneSinglePart(song, lane, part) != nullptr)
        return renderPart(out, exporter, song, lane, part, sampleRate);
    auto inputs = laneRenderInputs(song, exporter.partMixFx, exporter.stemFx, exporter.useMixFx,
                                   exporter.engine.sampleBank, sampleRate);
    inputs.mutes = exporter.mutes;
    if (lane != kWholeSongLane && !laneHasNotes(song, lane))
    {
        if (passServes(exporter, inputs, lane))
        {
            out = exporter.lanePass->files[(size_t) lane];
            return true;
        }
        if (!writeSilentLane(out, exporter, song, lane, sampleRate))
            return false;
        // The pass of this song keeps the silence too, so the lane's next drag-out takes it.
        if (exporter.lanePass && sameLaneRenderInputs(exporter.lanePass->inputs, inputs))
        {
            exporter.lanePass->files[(size_t) lane] = out;
            exporter.lanePass->sizes[(size_t) lane] = out.getSize();
            exporter.lanePass->modified[(size_t) lane] = out.getLastModificationTime();
        }
        return true;
    }
    if (!passServes(exporter, inputs, lane) && !renderLanePass(exporter, song, sampleRate, std::move(inputs)))
        return false;
    out = exporter.lanePass->files[(size_t) lane];
    return true;
}
