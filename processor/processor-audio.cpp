/*
 * Renders the processor's audio one block at a time and prepares what rendering needs.
 * prepareToPlay comes first: it sizes the engines and effects and hands the live engine its
 * pointers to the rack, the layer and stem effects and the sample bank. In each block processBlock
 * sets the rack's clock, then passes the buffer to the take path or the composed path; both add
 * the vocals and run the rack's whole-mix channel after them. The song, mutes, solo and master EQ
 * are shared under stateLock and the finished take under resultLock, while play positions pass
 * between blocks as stored values.
 */
#include "processor/veltor-tromz-processor.h"

#include "composer/studio-context.h"
#include "processor/composed-position.h"
#include "processor/neural-stem-mixer.h"
#include "processor/neural-take-playback.h"
#include "processor/song-midi-output.h"
#include "sounds/kit-sample-choice.h"

#include <cmath>

// The audio-thread face of the processor: device start and stop, the layouts it plays, and
// every block in one of two modes, the neural take or the composed song.

namespace
{
/** The rack's channel of the whole mix. */
constexpr int kRackMasterTrack = -1;
// Room reserved in the MIDI buffer for each block, so events written within it need no allocation
// on the audio thread.
constexpr int kMidiBytesPerBlock = 8192;
} // namespace

void VeltorTromzProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    fxRack.prepare(samplesPerBlock, sampleRate);
    liveEngine.pluginFx = &fxRack;
    liveEngine.prepare(samplesPerBlock, sampleRate);
    masterFx.prepare(samplesPerBlock, sampleRate);
    for (auto& bank : layerFx->banks)
        bank.prepare(samplesPerBlock, sampleRate);
    liveEngine.layerFx = layerFx.get();
    stemFx.prepare(samplesPerBlock, sampleRate);
    liveEngine.stemFx = &stemFx;
    vocals.prepare(sampleRate, std::max(1, samplesPerBlock));

    // The kits must be loaded before one is chosen for the song, and both steps come before the
    // copy into renderSong below, so that the copy starts from the song as it stands after the
    // choice.
    studio.drumKits.ensureKitsLoaded();
    chooseSongKit(song, studio.drumKits);
    liveEngine.sampleBank = &sampleBank;
    // Preparing the device rewinds the composed song to its first beat.
    positionBeats = 0.0;

    // A mask of 0 is not applied, so the master chain then keeps the bypass state it has.
    if (const int mask = masterBypassMaskFromEnvironment(); mask != 0)
        masterFx.setBypassMask(mask);
    // The song's copies are sized here, off the audio thread, so the first blocks reuse them.
    const juce::ScopedLock hold(stateLock);
    renderSong = song;
    renderSongEdits = songEdits;
}

void VeltorTromzProcessor::releaseResources()
{
    vocals.commitTake();
    liveEngine.reset();
    masterFx.reset();
    for (auto& chain : stemFx.chains)
        chain.reset();
}

// The output must be mono or stereo, so a disabled or 5.1 output is refused. The input is
// optional: no input, mono and stereo are all accepted, whatever the output is.
bool VeltorTromzProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    const auto input = layouts.getMainInputChannelSet();
    return input.isDisabled() || input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono();
}

void VeltorTromzProcessor::updateMasterEq()
{
    // Tested once without the lock, so that blocks after the first skip it, and again under the
    // lock in case the curve was filled in meanwhile. While the flag is set, masterEq is kept as
    // it is and not read from masterChain again.
    if (masterEqParametric)
        return;
    const juce::ScopedLock hold(stateLock);
    if (masterEqParametric)
        return;
    masterEq = masterChain.masterEq();
    masterEqParametric = true;
}

void VeltorTromzProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Incoming MIDI is dropped; the buffer carries only what writeSongMidi adds in the composed
    // path.
    midi.clear();
    midi.ensureSize(kMidiBytesPerBlock);

    int headBpm = 0;
    {
        const juce::ScopedLock hold(stateLock);
        headBpm = song.bpm;
    }
    // Read once, so the clock and the path chosen below agree for the whole block. A take counts
    // in seconds, which become beats here: 3 s at 120 BPM is 3 * 120 / 60 = 6 beats.
    const bool takeMode = neuralEngine.takeReady.load();
    const double clockBeats = takeMode ? neuralEngine.playSeconds.load() * headBpm / 60.0 : playheadBeats.load();
    fxRack.setTransport(playing.load() || neuralEngine.neuralPlaying.load(), std::max(headBpm, 1), clockBeats);

    // Kept from before rendering, because the take path clears neuralPlaying in the block where
    // the take ends, and that block still needs its vocals and master effects.
    const bool takeWasPlaying = neuralEngine.neuralPlaying.load();
    // The vocals of a take block start where the take starts in this block, so they are read
    // at the position before the take advances.
    const double takeBlockBeats = neuralEngine.playSeconds.load() * headBpm / 60.0;
    const float gain = masterChain.gain();
    if (takeMode)
        processNeuralTake(buffer, takeWasPlaying, takeBlockBeats, gain);
    else
        processComposedSong(buffer, midi, gain);
}

void VeltorTromzProcessor::processNeuralTake(juce::AudioBuffer<float>& buffer, bool takeWasPlaying,
                                             double blockBeats, float gain)
{
    buffer.clear();
    {
        // If the lock is held elsewhere, the audio thread does not wait: the block stays silent at
        // this point and the take's position does not move.
        const juce::ScopedTryLock tryHold(neuralEngine.resultLock);
        if (tryHold.isLocked() && neuralEngine.neuralPlaying.load() && currentSampleRate > 0.0
            && neuralEngine.takeAudio.getNumSamples() >= 2)
        {
            auto& take = neuralEngine.lockedResult();
            // Take samples consumed per output sample. A 44100 Hz take on a 48000 Hz device gives
            // 0.91875, so a block of 512 samples moves the position by 470.4.
            const double step = neuralEngine.takeSampleRate / currentSampleRate;
            const int lastSample = neuralEngine.takeAudio.getNumSamples() - 1;
            if (take.mix != nullptr && fxRack.hasAnyActiveFx())
            {
                // Stem path: every part and track through its rack channel.
                mixStemBuses(take, buffer, true, fxRack, neuralEngine.playPosition, step);
                buffer.applyGain(gain);
                addProducerTag(neuralEngine.producerTag.audio, neuralEngine.producerTag.start, neuralEngine.playPosition,
                               step, gain, buffer, buffer.getNumSamples());
                // Advanced only after the stems and the producer tag have both been read from the
                // block's starting position.
                neuralEngine.playPosition += step * buffer.getNumSamples();
                if (neuralEngine.playPosition >= lastSample)
                    neuralEngine.neuralPlaying.store(false, std::memory_order_release);
                // The position moves by whole blocks here and can pass the end of the take, so the
                // published time is capped at the take's length.
                neuralEngine.playSeconds.store(std::min(neuralEngine.playPosition / neuralEngine.takeSampleRate,
                                                        neuralEngine.takeSeconds.load()),
                                               std::memory_order_release);
            }
            else
            {
                const TakeBlock block { step, takeGainSmoothing(currentSampleRate), gain };
                // playTakeDirect moves playPosition itself, so the start is saved for the tag and
                // for counting what was played.
                const double firstPosition = neuralEngine.playPosition;
                if (!playTakeDirect(take, neuralEngine.takeAudio, neuralEngine.playPosition, block, buffer))
                    neuralEngine.neuralPlaying.store(false, std::memory_order_release);
                // Turns the distance moved back into output samples, so the tag covers only the
                // part that was played when the take ends inside the block. From 1000.0 to 1470.4
                // at step 0.91875 gives 512.
                const auto played = static_cast<int>(std::lround((neuralEngine.playPosition - firstPosition) / step));
                addProducerTag(neuralEngine.producerTag.audio, neuralEngine.producerTag.start, firstPosition, step, gain,
                               buffer, played);
                neuralEngine.playSeconds.store(neuralEngine.playPosition / neuralEngine.takeSampleRate,
                                               std::memory_order_release);
            }
        }
    }
    if (!takeWasPlaying)
        return;

    SoloState soloCopy;
    double bpm = 0.0;
    {
        const juce::ScopedLock hold(stateLock);
        soloCopy = mix.solo;
        bpm = song.bpm;
    }
    vocals.mixInto(buffer, soloCopy, &fxRack, blockBeats, Tempo(bpm), currentSampleRate);
    // Runs last so that the whole-mix effects also cover the vocals just added.
    fxRack.process(kRackMasterTrack, -1, buffer);
}

void VeltorTromzProcessor::processComposedSong(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, float gain)
{
    // Output channels without a matching input can hold leftover data, so they are silenced first.
    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear(channel, 0, buffer.getNumSamples());

    {
        const juce::ScopedLock hold(stateLock);
        if (!songReady)
        {
            buffer.clear();
            return;
        }
        // The song is copied only when its edit count has changed, and the rest of the block reads
        // the copy without the lock. A change to the song that leaves songEdits alone is therefore
        // not picked up here.
        if (renderSongEdits != songEdits)
        {
            renderSong = song;
            renderSongEdits = songEdits;
        }
    }

    double bpm = renderSong.bpm;
    // The exchange takes each seek request exactly once. Negative means no request, so a seek to
    // beat 0 still counts; the engine is reset because what it was sounding belongs to the old
    // position.
    if (const double seek = pendingSeekBeats.exchange(-1.0); seek >= 0.0)
    {
        positionBeats = seek;
        liveEngine.reset();
    }
    double startBeat = positionBeats.load();

    bool renders = playing.load();
    bool hostDriven = false;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            // The host's tempo is used only when following is switched on, but a playing host sets
            // the start beat and starts rendering either way.
            if (masterChain.followHost())
                if (const auto hostBpm = position->getBpm())
                    bpm = *hostBpm;
            if (position->getIsPlaying())
            {
                if (const auto hostBeat = position->getPpqPosition())
                    startBeat = *hostBeat;
                renders = true;
                hostDriven = true;
            }
        }
    // Recording keeps the block going with the transport stopped: the output is silenced, yet the
    // position still advances at the end.
    const bool recording = vocals.getRecordingSlot() >= 0;
    if (!renders && !recording)
    {
        buffer.clear();
        return;
    }

    bool trackMute[kSongTracks] {};
    bool partMute[kSongTracks][kPartsPerSongTrack] {};
    SoloState soloCopy;
    {
        const juce::ScopedLock hold(stateLock);
        std::copy(std::begin(mix.trackMuted), std::end(mix.trackMuted), trackMute);
        for (int track = 0; track < kSongTracks; ++track)
            std::copy(std::begin(mix.partMuted[track]), std::end(mix.partMuted[track]), partMute[track]);
        soloCopy = mix.solo;
    }
    // Solo is folded into the mutes here, which is why renderBlock below gets an all-false solo
    // array and the MIDI output needs only the mutes.
    applySoloToMutes(soloCopy, trackMute, partMute);

    if (!renders)
        buffer.clear();
    else
    {
        liveEngine.sampleBank = &sampleBank;
        liveEngine.stemFx = &stemFx;
        liveEngine.hatMix = masterChain.hatMix(liveEngine.hatMix);
        for (int track = 0; track < kSongTracks; ++track)
        {
            const float db = mix.stemGainDb[static_cast<size_t>(track)].load(std::memory_order_relaxed);
            liveEngine.trackGain[static_cast<size_t>(track)] = stemGainLinear(db);
        }
        playheadBeats.store(startBeat, std::memory_order_release);
        // Replaces the clock set in processBlock, which could not yet know of a seek or of the
        // host's tempo and position in this block.
        fxRack.setTransport(true, std::max(bpm, 1.0), startBeat);

        const bool noTrackSolo[kSongTracks] {};
        liveEngine.renderBlock(buffer, renderSong, trackMute, noTrackSolo, partMute, startBeat, Tempo(bpm));
        writeSongMidi(renderSong, trackMute, partMute,
                      { startBeat, bpm, currentSampleRate, buffer.getNumSamples() }, midi);
        vocals.mixInto(buffer, soloCopy, &fxRack, startBeat, Tempo(bpm), currentSampleRate);

        applyMasterChainSettings(bpm);
        masterFx.process(buffer);
        fxRack.process(kRackMasterTrack, -1, buffer);
        buffer.applyGain(gain);
    }

    // While the host drives playback its position is read afresh in each block, so the processor's
    // own position moves only for its own playback or a recording. The length is passed in beats
    // at four per bar: 8 bars are 32.
    if ((!hostDriven && playing.load()) || recording)
    {
        const auto next = advanceComposedPosition(positionBeats.load(), bpm, buffer.getNumSamples(), currentSampleRate,
                                                  renderSong.bars * 4.0, renderSong.fullSong, recording);
        positionBeats = next.positionBeats;
        if (next.stopped)
        {
            playing = false;
            liveEngine.reset();
        }
        playheadBeats.store(next.positionBeats, std::memory_order_release);
    }
}

void VeltorTromzProcessor::applyMasterChainSettings(double bpm)
{
    // Must come before the EQ is handed over, since the first call fills masterEq.
    updateMasterEq();
    {
        const juce::ScopedLock hold(stateLock);
        masterFx.setEq(masterEq);
    }
    configureMasterChain(masterFx, masterChain.chainSettings(), Tempo(bpm));
    for (auto& chain : stemFx.chains)
        chain.setTempo(Tempo(bpm));

    // A negative tone means none is set. Otherwise the EQ is handed over a second time, but only
    // when the tone changed it.
    if (const float tone = masterChain.tone(); tone >= 0.0f)
    {
        const juce::ScopedLock hold(stateLock);
        if (applyToneToMasterEq(masterEq, tone))
            masterFx.setEq(masterEq);
    }
}
