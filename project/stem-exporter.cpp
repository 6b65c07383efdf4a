#include "project/stem-exporter.h"

#include "common/atomic-file.h"
#include "common/atomic-wav-file.h"
#include "common/gm-drum-notes.h"
#include "common/rounding.h"
#include "fx/layer-fx-bank.h"
#include "project/export-limits.h"
#include "project/export-names.h"
#include "project/part-mix-tree.h"
#include "project/render-alignment.h"
#include "song/part-tag.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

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
    midi.setTicksPerQuarterNote(song.ppq > 0 ? song.ppq : kTicksPerQuarter);
    auto addTrack = [&](const TrackPattern& pattern, bool drums)
    {
        juce::MidiMessageSequence sequence;
        buildMidiTrack(song.bpm, sequence, pattern, drums);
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
    const auto file = freshExportFile(exporter, song, lane, part, kWavSuffix);
    if (!file)
        return false;
    out = *file;

    const auto* chosen = lane == kWholeSongLane ? nullptr : laneSinglePart(song, lane, part);
    const Arrangement rendered = chosen != nullptr ? songWithOnlyPart(song, lane, part) : song;

    auto& engine = exporter.engine.get();
    engine.layerFx = nullptr;
    engine.stemFx = nullptr;
    auto partBank = std::make_unique<LayerFxBank>();
    auto stemBank = std::make_unique<StemFxBank>();
    if (exporter.useMixFx)
    {
        for (auto& bank : partBank->banks)
            bank.prepare(kBlockSize, sampleRate);
        stemBank->prepare(kBlockSize, sampleRate);
        readPartMixFx(*partBank, exporter.partMixFx);
        stemBank->params = exporter.stemFx;
        stemBank->publishParams();
        for (auto& chain : stemBank->chains)
            chain.setTempo(rendered.tempo());
        engine.layerFx = partBank.get();
        engine.stemFx = stemBank.get();
    }
    engine.hatMix = kDragOutHatMix;
    engine.prepare(kBlockSize, sampleRate);
    engine.reset();

    bool trackMute[kTrackCount] {};
    bool trackSolo[kTrackCount] {};
    bool partMute[kTrackCount][SongRenderEngine::kPartsPerTrack] {};
    if (lane != kWholeSongLane)
        for (const auto& pattern : rendered.tracks)
            trackSolo[trackIndex(pattern.id)] = trackIndex(pattern.id) == lane;

    // The mix's length, so that the lanes of a song and its export are sample for sample alike.
    const int total = std::max(1, (int) offlineSongSamples(rendered.bars, rendered.bpm, sampleRate));
    juce::AudioBuffer<float> whole(exportlimits::kChannels, total);
    whole.clear();
    const auto tempo = rendered.tempo();
    double beat = 0.0;
    for (int start = 0; start < total; start += kBlockSize)
    {
        const int length = std::min(kBlockSize, total - start);
        float* channels[] { whole.getWritePointer(0, start), whole.getWritePointer(1, start) };
        juce::AudioBuffer<float> block(channels, exportlimits::kChannels, length);
        engine.renderBlock(block, rendered, trackMute, trackSolo, partMute, beat, tempo);
        beat += length * tempo.beatsPerSample(sampleRate);
    }
    engine.layerFx = nullptr;
    engine.stemFx = nullptr;

    return atomicfile::replaceWithWav(out, whole, exportlimits::kChannels, sampleRate, exportlimits::kBitsPerSample);
}
