/*
 * Renders a song one block at a time. Note events start voices, which sound into one bus per part
 * of a track; the buses pass through part chains, gains and plug-ins and are summed into one stem
 * per track. The stems get their own chains, plug-ins and track gain, then ducking and offset
 * removal, before the audible ones are mixed and soft clipped. Flags for each bus and stem record
 * whether it holds sound, so that silent ones skip work. Voices, tails, gains and filter state
 * carry over from block to block until reset, and prepare has to set the rate and filters before
 * rendering.
 */
#include "engine/song-render-engine.h"

#include "engine/band-limited-read.h"
#include "engine/rendered-part-audio.h"
#include "engine/stem-mixing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Below this a chain's output counts as silence (-100 dBFS).
constexpr float kSilenceFloor = 1.0e-5f;
constexpr float kMutedPartGainDb = -100.0f;
// Notes a track may hold and still be gathered through the note index; a longer track is
// scanned whole every block. A full-length song holds a few hundred per track.
constexpr int kIndexedNotesPerTrack = 8192;

// At or below the floor the gain is exactly 0, where the formula would still give 0.00001 for -100
// dB. -6 dB gives about 0.5, and 0 dB gives exactly 1, which lets processBuses skip the
// multiplication.
float partGainFromDb(float gainDb)
{
    return gainDb <= kMutedPartGainDb ? 0.0f : std::pow(10.0f, gainDb / 20.0f);
}
} // namespace

SongRenderEngine::SongRenderEngine()
{
    buildPresetVoiceRefs();
    // Unity until processBuses first gets the part bank's lock; a block that fails to get it uses
    // whatever is stored here.
    for (auto& row : partGain)
        std::fill(std::begin(row), std::end(row), 1.0f);
}

SongRenderEngine::SongRenderEngine(juce::Array<juce::File> instrumentFolders)
    : instruments(std::move(instrumentFolders))
{
    buildPresetVoiceRefs();
    for (auto& row : partGain)
        std::fill(std::begin(row), std::end(row), 1.0f);
}

SongRenderEngine::~SongRenderEngine() = default;

void SongRenderEngine::buildPresetVoiceRefs()
{
    // A row's slot depends only on the fixed catalogue and the fixed rules, so the process
    // looks the rows up once and every later engine copies the answer.
    using Refs = std::vector<OpenInstruments::VoiceRef>;
    // The lambda runs for the first engine only, so the captured this is not used by later ones.
    // The language guards the initialisation of a local static against two engines being built at
    // once.
    static const std::pair<Refs, Refs> rowRefs = [this] {
        std::pair<Refs, Refs> refs;
        for (const auto& row : specialPresetRows())
            refs.first.push_back(instruments.voiceFor(row));
        for (const auto& row : mainPresetRows())
            refs.second.push_back(instruments.voiceFor(row));
        return refs;
    }();
    specialRowRefs = rowRefs.first;
    mainRowRefs = rowRefs.second;
}

// Recognises a catalogue row by its address, not its content: a pointer into either table becomes
// an index into the stored refs. A copy of a row, or a record from elsewhere, goes through the
// full lookup. The record must not be null, as that lookup dereferences it.
OpenInstruments::VoiceRef SongRenderEngine::voiceRefFor(const InstSpec* record) const
{
    const auto special = specialPresetRows();
    const auto main = mainPresetRows();
    if (record >= special.data() && record < special.data() + special.size())
        return specialRowRefs[(size_t) (record - special.data())];
    if (record >= main.data() && record < main.data() + main.size())
        return mainRowRefs[(size_t) (record - main.data())];
    return instruments.voiceFor(*record);
}

// Sets up what depends on block size or rate, then resets, so sounding notes and tails are
// dropped. The block size is a reservation and not a limit: renderBlock fits the buffers to each
// block, and they reallocate only when a block is larger than what they hold.
void SongRenderEngine::prepare(int blockSize, double rate)
{
    bandlimited::prepareKernel();
    ensureScratchBuffers(blockSize);
    loadInstruments(rate);
    for (auto& bus : buses)
        bus.setSize(2, std::max(1, blockSize), false, true, true);
    for (auto& voice : voices)
        voice.string.prepare(rate);
    tailHoldSamples = (int) std::ceil(kTailHoldSeconds * rate);
    for (auto& filters : stemOffsetFilters)
        for (auto& filter : filters)
            filter.prepare(rate, kStemOffsetCutoffHz);
    gatherIndex.reserve(kIndexedNotesPerTrack);
    reset();
}

void SongRenderEngine::loadInstruments(double rate)
{
    sampleRate = rate;
    instruments.prepare(rate);
}

void SongRenderEngine::reset()
{
    duckLevel = 0.0f;
    for (auto& voice : voices)
        resetVoice(voice);
    instruments.reset();
    if (layerFx != nullptr)
        layerFx->reset();
    gathered = {};
    busTails.fill({});
    stemTails.fill({});
    // Makes the next block start directly at the current track gains instead of ramping from those
    // of the last block before the reset.
    trackGainApplied = false;
    for (auto& filters : stemOffsetFilters)
        for (auto& filter : filters)
            filter.reset();
    // The buses may still hold the last block's audio, so each one is cleared at the next render.
    busNeedsClearing.fill(true);
    busHasFontNotes.fill(false);
}

void SongRenderEngine::resetVoice(EngineVoice& voice)
{
    resetEngineVoice(voice, &instruments);
}

void SongRenderEngine::ensureScratchBuffers(int numSamples)
{
    const int n = std::max(1, numSamples);
    for (auto& stem : stems)
        if (stem.getNumChannels() < 2 || stem.getNumSamples() < n)
            stem.setSize(2, n, false, true, true);
}

bool SongRenderEngine::anySoundFontActive(int bus) const
{
    for (int slot = 0; slot < OpenInstruments::kSlotCount; ++slot)
        if (instruments.isBusActive(bus, slot))
            return true;
    return false;
}

void SongRenderEngine::renderBlock(juce::AudioBuffer<float>& out, const Arrangement& song,
                                   const bool trackMute[kTrackCount], const bool trackSolo[kTrackCount],
                                   const bool partMute[kTrackCount][kPartsPerTrack], double startBeat, Tempo tempo)
{
    const int n = out.getNumSamples();
    out.clear();
    // Leaves out silent and keeps voices, tails and gains as they were. The negated comparison
    // also turns away a tempo that is not a number.
    if (n < 1 || !(tempo.bpm() > 1.0) || (double) song.bars * song.ppq * 4.0 < 1.0)
        return;

    ensureScratchBuffers(n);
    for (auto& stem : stems)
    {
        // Chains and plug-ins process whole buffers, so every buffer spans exactly this block;
        // the memory reserved by prepare stays.
        stem.setSize(2, n, false, false, true);
        stem.clear();
    }
    for (int b = 0; b < kBusCount; ++b)
    {
        auto& bus = buses[(size_t) b];
        const bool resized = bus.getNumSamples() != n || bus.getNumChannels() != 2;
        if (resized)
            bus.setSize(2, n, false, false, true);
        // A bus is cleared only if the previous block left something in it, which processBuses
        // records. A resized bus is cleared regardless, because setSize is told not to clear or
        // keep its contents.
        if (resized || busNeedsClearing[(size_t) b])
            bus.clear();
        busNeedsClearing[(size_t) b] = false;
        busWritten[(size_t) b] = false;
    }
    // Only buses that received a SoundFont note since they were last quiet can still sound.
    for (int b = 0; b < kBusCount; ++b)
    {
        if (!busHasFontNotes[(size_t) b])
            continue;
        // While the font still sounds, the bus counts as written even without a new note, so
        // release tails reach the chains and the mix.
        busHasFontNotes[(size_t) b] = anySoundFontActive(b);
        busWritten[(size_t) b] = busHasFontNotes[(size_t) b];
    }
    stemWritten.fill(false);

    TrackFlags mutes {}, solos {};
    PartFlags partMutes {};
    for (int t = 0; t < kTrackCount; ++t)
    {
        mutes[(size_t) t] = trackMute[t];
        solos[(size_t) t] = trackSolo[t];
        for (int p = 0; p < kPartsPerTrack; ++p)
            partMutes[(size_t) t][(size_t) p] = partMute[t][p];
    }
    const TrackFlags audible = audibleTracks(mutes, solos);
    const double beatsPerSample = tempo.beatsPerSample(sampleRate);

    gatherBlockEvents(events, song, audible, partMutes, { startBeat, beatsPerSample, n }, gathered, gatherIndex);
    // renderVoices walks the events once, front to back, and relies on ascending offsets.
    sortBlockEvents(events);

    renderVoices(song, n);
    processBuses(song, audible, partMutes, startBeat, beatsPerSample, tempo, n);
    processStems(audible, tempo, n);

    // Works on the stems after their chains and track gains. duckLevel is a member, so a duck can
    // run across a block edge.
    duckUnderKicks(stems[4], stems[5], events.kickOffsets.data(), events.kickCount, n, sampleRate, duckLevel);
    removeStemOffsets(audible, n);
    // removeStemOffsets may have marked a stem as written just for its filter's tail, so the flags
    // are read only after it.
    for (int t = 0; t < kTrackCount; ++t)
        if (audible[(size_t) t] && stemWritten[(size_t) t])
            addStemToMix(out, stems[(size_t) t], n);
    softClip(out, n);
}

// Cuts the block into segments in which no event starts, so that notes begin on their exact
// sample. In a block of 512 with events at 100 and 300 the segments are 0-100, 100-300 and
// 300-512, with further cuts where SoundFont gates end.
void SongRenderEngine::renderVoices(const Arrangement& song, int numSamples)
{
    const VoiceRenderContext context { sampleRate, &noiseState, &instruments, &kernelCache };
    int pos = 0;
    int next = 0;
    while (pos < numSamples)
    {
        // Takes all events due at this position, so notes of a chord start in the same segment.
        // Afterwards the next offset lies beyond pos and the segment cannot be empty.
        while (next < events.count && events.events[(size_t) next].offset <= pos)
        {
            const auto& event = events.events[(size_t) next];
            triggerEvent(voiceKindOfTrack(event.track), event.track, *event.note, song, event.note->vel);
            ++next;
        }
        int segmentEnd = next < events.count ? events.events[(size_t) next].offset : numSamples;
        // SoundFont note-offs fall on a segment boundary, so the font releases on time.
        for (const auto& voice : voices)
            if (voice.active && voice.soundFont && voice.voiceRef.valid() && voice.gateTime > voice.age)
                segmentEnd = std::min(segmentEnd,
                                      pos + std::max(1, (int) std::ceil((voice.gateTime - voice.age) * sampleRate - 1e-8)));
        const int length = std::max(1, segmentEnd - pos);

        for (int b = 0; b < kBusCount; ++b)
            if (busHasFontNotes[(size_t) b])
                instruments.renderBus(b, buses[(size_t) b], pos, length);
        for (auto& voice : voices)
        {
            if (!voice.active || voice.track < 0 || voice.track >= kTrackCount)
                continue;
            const int bus = voice.track * kPartsPerTrack + voice.part;
            busWritten[(size_t) bus] = true;
            renderVoice(voice, buses[(size_t) bus], pos, length, context);
        }
        pos += length;
    }
}

// Keeps a chain running after its input stops, until its output has been quiet for tailHoldSamples
// in a row. One block above the floor restarts the count, so gaps between echoes shorter than the
// hold do not cut the tail. With a hold of 24000 and blocks of 512, ringing ends on the 47th quiet
// block. The count stops at the hold, so it cannot overflow.
void SongRenderEngine::noteChainOutput(TailState& tail, const juce::AudioBuffer<float>& buffer, int numSamples) const
{
    if (peakLevel(buffer, numSamples) > kSilenceFloor)
        tail.quietSamples = 0;
    else
        tail.quietSamples = std::min(tail.quietSamples + numSamples, tailHoldSamples);
    tail.ringing = tail.quietSamples < tailHoldSamples;
}

void SongRenderEngine::processBuses(const Arrangement& song, const TrackFlags& audible, const PartFlags& partMutes,
                                    double startBeat, double beatsPerSample, Tempo tempo, int numSamples)
{
    // Another thread holds the part bank only while it resets or reloads the part chains;
    // then this block's buses pass without their chains, at the gains last read.
    const bool layerLocked = layerFx != nullptr && layerFx->lock.tryEnter();
    if (layerLocked)
    {
        for (auto& bank : layerFx->banks)
        {
            for (auto& chain : bank.chains)
                chain.setTempo(tempo);
            bank.applyPendingParams();
        }
        for (int p = 0; p < kPartsPerTrack; ++p)
            for (int t = 0; t < kTrackCount; ++t)
                partGain[p][t] = partGainFromDb(layerFx->partGainDb[p][t]);
    }

    // A bar counts as four beats here, so 8 bars wrap at beat 32.
    const SongPositionSpan span { startBeat, beatsPerSample, song.bars * 4.0, numSamples };
    for (int t = 0; t < kTrackCount; ++t)
    {
        for (int p = 0; p < kPartsPerTrack; ++p)
        {
            const int b = t * kPartsPerTrack + p;
            auto& bus = buses[(size_t) b];
            auto& tail = busTails[(size_t) b];
            if (partPlaysRenderedAudio(song, t, p))
            {
                // Replaces anything the voices put in this bus. The gain passed is 1 because the
                // part gain is applied further down, after the chain.
                writeRenderedPartAudio(bus, *song.trackParts[(size_t) t][(size_t) p].instrument, span, 1.0f);
                busWritten[(size_t) b] = true;
            }
            bool hasSound = busWritten[(size_t) b];
            if (layerLocked)
            {
                auto& bank = layerFx->banks[(size_t) p];
                auto& chain = bank.chains[(size_t) t];
                // A chain also runs on a silent bus while its tail rings. Its output then counts
                // as sound, so it reaches the stem and the bus is cleared before the next block.
                if (chain.enabled && !bank.bypassAll && (hasSound || tail.ringing))
                {
                    chain.process(bus);
                    noteChainOutput(tail, bus, numSamples);
                    hasSound = true;
                }
                else if (!hasSound)
                {
                    // No input, and the chain is off, bypassed or finished: the tail returns to
                    // its starting state, as after reset. When the lock was not obtained, the tail
                    // is left alone and can go on in a later block.
                    tail = {};
                }
            }
            if (layerFx != nullptr && hasSound)
            {
                const float gain = partGain[p][t];
                if (gain != 1.0f)
                    bus.applyGain(0, numSamples, gain);
            }
            if (pluginFx != nullptr)
            {
                // Runs even on a silent bus, since a plug-in can sound without input; the peak
                // check finds that out. The bus is marked for clearing either way, because the
                // plug-in may have written to it.
                pluginFx->process(t, p, bus);
                hasSound = hasSound || peakLevel(bus, numSamples) > 0.0f;
                busNeedsClearing[(size_t) b] = true;
            }
            if (hasSound)
            {
                busNeedsClearing[(size_t) b] = true;
                // Mutes act only here, after chains and plug-ins have run, so effect tails keep
                // moving behind a mute.
                if (audible[(size_t) t] && !partMutes[(size_t) t][(size_t) p])
                {
                    for (int c = 0; c < 2; ++c)
                        juce::FloatVectorOperations::add(stems[(size_t) t].getWritePointer(c), bus.getReadPointer(c),
                                                         numSamples);
                    stemWritten[(size_t) t] = true;
                }
            }
        }
    }
    if (layerLocked)
        layerFx->lock.exit();
}

// Collects the two channel filters of each stem that holds sound or whose filters still ring, then
// runs them in one call. The arrays have room for two channels of every track, so used cannot pass
// their end.
void SongRenderEngine::removeStemOffsets(const TrackFlags& audible, int numSamples)
{
    // Last, after the ducking: a duck that starts with every low note would leave an offset.
    std::array<DcBlocker*, 2 * kTrackCount> filters {};
    std::array<float*, 2 * kTrackCount> channels {};
    int used = 0;
    for (int t = 0; t < kTrackCount; ++t)
    {
        auto& pair = stemOffsetFilters[(size_t) t];
        if (!stemWritten[(size_t) t] && !pair[0].ringing() && !pair[1].ringing())
            continue;
        for (int c = 0; c < 2; ++c)
        {
            filters[(size_t) used] = &pair[(size_t) c];
            channels[(size_t) used] = stems[(size_t) t].getWritePointer(c);
            ++used;
        }
        // A silent stem whose filter still rings now carries that filter's tail and has to be
        // mixed; an inaudible track stays out, though its filters run on.
        stemWritten[(size_t) t] = audible[(size_t) t];
    }
    removeOffsets(filters.data(), channels.data(), used, numSamples);
}

void SongRenderEngine::processStems(const TrackFlags& audible, Tempo tempo, int numSamples)
{
    // The tempo goes first, so that newly applied synced settings start at the song's tempo.
    if (stemFx != nullptr)
    {
        for (auto& chain : stemFx->chains)
            chain.setTempo(tempo);
        stemFx->applyPendingParams();
    }
    for (int t = 0; t < kTrackCount; ++t)
    {
        auto& stem = stems[(size_t) t];
        auto& tail = stemTails[(size_t) t];
        bool hasSound = stemWritten[(size_t) t];
        if (stemFx != nullptr && !stemFx->bypassAll)
        {
            auto& chain = stemFx->chains[(size_t) t];
            // Same rule as for the buses: run on sound or a ringing tail, otherwise forget the
            // tail.
            if (chain.enabled && (hasSound || tail.ringing))
            {
                chain.process(stem);
                noteChainOutput(tail, stem, numSamples);
                hasSound = true;
            }
            else if (!hasSound)
            {
                tail = {};
            }
        }
        if (pluginFx != nullptr)
        {
            // -1 takes the place of a part number, as this is the whole track's stem.
            pluginFx->process(t, -1, stem);
            hasSound = hasSound || peakLevel(stem, numSamples) > 0.0f;
        }
        const float to = trackGain[(size_t) t];
        // A changed gain is ramped across the block to avoid a click: going from 1.0 to 0.5, the
        // stem is at about 0.75 halfway through. The first block after a reset has no earlier gain
        // and starts at the target.
        const float from = trackGainApplied ? appliedTrackGain[(size_t) t] : to;
        if (hasSound && from != to)
            stem.applyGainRamp(0, numSamples, from, to);
        else if (hasSound && to != 1.0f)
            stem.applyGain(0, numSamples, to);
        // Stored for silent stems too, so a gain moved during silence is already in place when
        // sound returns.
        appliedTrackGain[(size_t) t] = to;
        stemWritten[(size_t) t] = hasSound && audible[(size_t) t];
    }
    // Set after the loop, so that all tracks of the first block take the same branch above.
    trackGainApplied = true;
}
