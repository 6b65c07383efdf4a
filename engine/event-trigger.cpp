/*
 * Turns one gathered note into a sounding voice. triggerEvent first cuts or fades what the note
 * replaces on its track, then takes the next slot in rotation, fills in the pitch, preset, gain
 * and pan, and looks for a sound source in a fixed order: the user's sample, a kit sample, then
 * synthesis. The first source that accepts the note sets the voice's rate, gate and end times, and
 * rendering later works from these fields alone. SoundFont notes are the exception: they are also
 * started in the shared instruments and need a note-off when their voice is cut.
 */
#include "engine/song-render-engine.h"

#include "engine/kit-hat-level.h"
#include "engine/trigger-rules.h"
#include "sounds/drum-kit-library.h"
#include "sounds/kit-sample-choice.h"
#include "sounds/kit-styles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace trigger_rules;

namespace
{
constexpr int kFxSamplesTrack = 7;
constexpr int kHatsTrack = 2;
constexpr int kMiddleC = 60;
constexpr double kMiddleCHz = 261.6255653005986;
constexpr double kSampleFadeSeconds = 0.012;
constexpr double kSynthFadeSeconds = 0.014;
constexpr double kLowGateSeconds = 0.012;
constexpr double kMelodicGateSeconds = 0.045;
constexpr double kLowSampleReleaseSeconds = 0.018;
constexpr double kClosedHatSeconds = 0.1;
constexpr double kOpenHatSeconds = 0.24;

bool isDrumTrack(int track)
{
    return (track >= 0 && track <= 3) || track == kFxSamplesTrack;
}

bool isLowKind(int kind)
{
    return kind == voicekind::eight08 || kind == voicekind::bass;
}

bool textEquals(const char* text, const char* word)
{
    return text != nullptr && std::strcmp(text, word) == 0;
}

// The SoundFont slots that hold guitars: a plucked string under them would double the pluck.
bool isGuitarSlot(int slot)
{
    return slot == 1 || slot == 5 || slot == 6;
}

void setLowSampleTimes(EngineVoice& voice, const NoteEvent& note, const Arrangement& song, double length)
{
    voice.gateTime = noteSeconds(note.dur, song.tempo(), kLowGateSeconds);
    voice.releaseTime = kLowSampleReleaseSeconds;
    voice.endTime = std::min(voice.gateTime + kLowSampleReleaseSeconds, length);
}

// A one-shot tone runs through its envelope even when the note is shorter. With attack 0.01, decay
// 0.3, release 0.25, no delay or hold and a multiple of 3.5, that is 0.01 + 1.05 + 0.25 = 1.31 s,
// against 0.45 s for a 0.2 s gate. A gate of 2 s still wins, with 2.25 s.
double toneEndTime(const PresetTone& tone, double gateTime, double decayMultiple)
{
    const double end = gateTime + tone.ampRelease;
    if (!tone.oneShot)
        return end;
    return std::max(end, (double) tone.ampDelay + tone.ampAttack + tone.ampHold + decayMultiple * tone.ampDecay
                             + tone.ampRelease);
}
} // namespace

void SongRenderEngine::triggerEvent(int kind, int track, const NoteEvent& note, const Arrangement& song, double velocity)
{
    // Must come before the new voice is set up: that voice is active on the same track, so a later
    // cut would silence it too.
    cutTrackVoices(track, note);

    // The slot is taken even if its old note still sounds, hence the reset before anything is
    // written. nextVoice now points past this voice, and startSynth uses that value for its drift.
    EngineVoice& voice = voices[(size_t) nextVoice];
    nextVoice = (nextVoice + 1) % kVoiceCount;
    resetVoice(voice);
    voice.active = true;

    const int part = partIndexOfChannel(note.ch);
    voice.kind = kind;
    voice.track = track;
    voice.part = part;
    voice.note = note.pitch;
    voice.freq = noteFrequency(note.pitch);
    // A negative slide means no glide; otherwise slide is the pitch to glide to.
    voice.glide = note.slide >= 0.0f;
    voice.glideTarget = voice.glide ? noteFrequency(note.slide) : voice.freq;
    voice.kitStyle = kitStyleOrDefault(song.kitId);

    // Drum kinds also land on the bass patch, but their cases in startSynth return before reading
    // a preset.
    const juce::String& presetId = kind == voicekind::eight08 ? song.eight08PatchId
                                   : kind == voicekind::melodic
                                       ? (note.patchId.isEmpty() ? song.melodyPatchId : note.patchId)
                                       : song.bassPatchId;
    const InstSpec* preset = findPresetRecord(presetId);
    voice.preset = *preset;
    voice.fmBass = textEquals(voice.preset.id, "bass-log");

    const bool onTrack = track >= 0 && track < kTrackCount;
    // The track's volume is not the voice's: it is applied to the whole stem after its
    // effects (processStems), as a fader is.
    const double level = onTrack && track == kHatsTrack ? hatMix : 1.0;
    voice.gain = voiceGain(velocity, note.gain, level);
    voice.pan = voicePan(kind, note.ch);

    // Both sample starters return false before they change the voice, so the next source begins
    // from the same state.
    if (startUserSample(voice, kind, track, part, note, song))
        return;
    if ((kind == voicekind::eight08 || isDrumTrack(track)) && startKitSample(voice, kind, track, note, song))
        return;
    if (track == kFxSamplesTrack)
    {
        // An FX sample without its file has nothing to play.
        voice.active = false;
        return;
    }
    // The bus number is track * 8 + part, so track 6, part 2 gives bus 50; a track outside the
    // song counts as track 0.
    startSynth(voice, *preset, kind, (onTrack ? track : 0) * kPartsPerTrack + part, note, song, velocity, level);
}

void SongRenderEngine::cutTrackVoices(int track, const NoteEvent& note)
{
    // Choking ignores the part, so a snare on one channel stops snares on the others. Tracks 6 and
    // 7 neither choke nor fade, which lets their notes overlap.
    const bool chokes = track == 0 || track == 1 || track == 3 || (track == kHatsTrack && hatNoteChokes(note.patchId));
    const bool fades = track == 4 || track == 5;
    if (!chokes && !fades)
        return;
    for (auto& voice : voices)
    {
        if (!voice.active || voice.track != track)
            continue;
        if (chokes)
        {
            resetVoice(voice);
            continue;
        }
        // A new low note takes over: the old one fades out quickly underneath it.
        voice.endTime = std::min(voice.endTime, voice.age + (voice.isSample ? kSampleFadeSeconds : kSynthFadeSeconds));
        // Closing the gate at the current age starts the release now. As with the end time, the
        // minimum keeps a voice that was due to stop sooner from being prolonged: a sample voice
        // at age 0.3 s closes there and ends by 0.312 s.
        voice.gateTime = std::min(voice.gateTime, voice.age);
        // The instruments hold this note separately from the voice, so the shortened times need a
        // note-off beside them. Releasing also clears the reference, so a second cut sends
        // nothing.
        if (voice.soundFont && voice.voiceRef.valid())
            releaseSoundFontNote(voice, &instruments);
    }
}

bool SongRenderEngine::startUserSample(EngineVoice& voice, int kind, int track, int part, const NoteEvent& note,
                                       const Arrangement& song)
{
    if (sampleBank == nullptr)
        return false;
    // A bank busy with loading counts as empty for this note.
    LoadedSample sample;
    if (!sampleBank->tryGetSlot(track, part, sample))
        return false;
    if (sampleFrames(sample) == 0 && !sampleBank->tryGetSlot(track, -1, sample))
        return false;
    if (sampleFrames(sample) == 0)
        return false;

    double ratio = 1.0;
    double root = kMiddleC;
    if (isDrumTrack(track))
    {
        ratio = drumSampleRatio(sample, song.rootNote);
    }
    else
    {
        // An untuned melodic sample is taken to sound at middle C; low kinds and tuned samples use
        // their own pitch. A note one octave above the root gives a ratio of 2.
        root = (kind == voicekind::melodic && !sample.tuned) ? (double) kMiddleC : samplePitch(sample);
        ratio = voice.freq / noteFrequency(root);
    }
    // Converts the file's rate to the engine's: a 44100 Hz sample in a 48000 Hz engine advances
    // 0.91875 frames per output sample at ratio 1. The ratio stays separate because the length in
    // seconds needs it alone.
    const double rateScale = sample.sampleRate / sampleRate;
    voice.rate = voice.targetRate = ratio * rateScale;
    // Only the target moves; the rate still starts at the note's own pitch.
    if (voice.glide && isLowKind(kind) && (track == 4 || track == 5))
        voice.targetRate = rateScale * voice.glideTarget / noteFrequency(root);

    const double length = sampleSeconds(sample, ratio);
    if (isLowKind(kind))
        setLowSampleTimes(voice, note, song, length);
    else
        voice.endTime = length;
    // A gain of 0.5 becomes 0.45, and 1.0 is held at 0.88.
    if (isDrumTrack(track))
        voice.gain = std::min(voice.gain * 0.9, 0.88);
    voice.sample = sample;
    voice.isSample = true;
    return true;
}

bool SongRenderEngine::startKitSample(EngineVoice& voice, int kind, int track, const NoteEvent& note,
                                      const Arrangement& song)
{
    if (drumKits == nullptr)
        return false;
    // Playback never waits on the library: while another thread holds it, the song plays the
    // kit this engine kept from it.
    const DrumKitLibrary::PlaybackReader reader(*drumKits);
    // Family, kit and seed must all match before playingKit follows the library, or the kept kit
    // could be replaced by one belonging to another song.
    const bool kitIsCurrent = reader.isReady() && reader.songKit().family == song.family
                              && reader.songKit().kitId == song.kitId && reader.songKit().seed == song.seed;
    if (kitIsCurrent)
        playingKit.follow(reader);

    const LoadedSample* chosen = nullptr;
    if (track == kFxSamplesTrack)
    {
        chosen = reader.songKitSample(note.patchId);
        if (chosen == nullptr)
            chosen = playingKit.fxSample(note.patchId);
    }
    else if (const char* role = drumRoleFor(track, note.pitch, note.patchId, song.kitId))
    {
        if (kitIsCurrent)
            chosen = reader.songKitSample(role);
        // The song's own kit, kept from when it was current, comes before any other pick.
        if (chosen == nullptr)
            chosen = playingKit.roleSample(song.family, song.kitId, song.seed, role);
        if (chosen == nullptr)
            chosen = userKitSampleWithFallbackForPlayback(reader, song.family, role, song.seed);
        if (chosen == nullptr)
            chosen = builtInKitSampleForPlayback(reader, song.kitId, role, song.seed);
    }
    // Also reached when the note has no drum role. The caller then falls back to synthesis, or to
    // silence on the FX track.
    if (chosen == nullptr || sampleFrames(*chosen) == 0)
        return false;

    // The voice receives its own LoadedSample at the end, while the reader is still in scope.
    const LoadedSample& sample = *chosen;
    const bool kitFolder = isKitFolderSample(sample.path);
    double ratio = 1.0;
    // An 808 is tuned to the note, an FX sample plays unshifted at middle C, and other drums
    // follow the song's root note instead of the note's pitch.
    if (kind == voicekind::eight08)
        ratio = eight08SampleRatio(voice.freq, sample);
    else if (track == kFxSamplesTrack)
        ratio = voice.freq / kMiddleCHz;
    else
        ratio = drumSampleRatio(sample, song.rootNote);

    const double rateScale = sample.sampleRate / sampleRate;
    voice.rate = voice.targetRate = ratio * rateScale;
    if (kind == voicekind::eight08 && voice.glide)
        voice.targetRate = rateScale * eight08SampleRatio(voice.glideTarget, sample);

    const double length = sampleSeconds(sample, ratio);
    if (kind == voicekind::eight08)
        setLowSampleTimes(voice, note, song, length);
    else
        voice.endTime = length;

    if (track == kHatsTrack)
    {
        // These are upper limits, so a closed hat lasting 0.06 s keeps its own end. Other hat
        // patches play to the end of the sample.
        if (note.patchId == "hat_closed" || note.patchId == "hat_tick" || note.patchId == "hat_roll")
            voice.endTime = std::min(voice.endTime, kClosedHatSeconds);
        else if (note.patchId == "hat_open")
            voice.endTime = std::min(voice.endTime, kOpenHatSeconds);
        const double levelProduct = voice.gain * voice.kitStyle.hatLevel * (kitFolder ? 0.72 : 0.64);
        voice.gain = kithat::voiceGain(levelProduct, kithat::attackRms(*sample.audio, sample.sampleRate));
    }
    else
    {
        // At gain 1.0 a kit folder sample is capped at 0.88, while any other gets 0.86. Hats
        // bypass this cap.
        voice.gain = std::clamp(voice.gain * (kitFolder ? 0.92 : 0.86), 0.0, 0.88);
    }
    voice.sample = sample;
    voice.isSample = true;
    return true;
}

void SongRenderEngine::startSynth(EngineVoice& voice, const InstSpec& preset, int kind, int bus, const NoteEvent& note, const Arrangement& song,
                                  double velocity, double level)
{
    const double velocityNorm = velocity / 127.0;
    const KitStyle& kit = voice.kitStyle;
    // Synthesised drums need only an end time from the kit style, held in range: a kickDecay of
    // 1.2 gives 0.7 s. They return before any tone or instrument is set up.
    switch (kind)
    {
        case voicekind::kick: voice.endTime = std::clamp((double) kit.kickDecay, 0.18, 0.7); return;
        case voicekind::snare: voice.endTime = std::clamp((double) kit.snareDecay, 0.1, 0.4); return;
        case voicekind::hat: voice.endTime = synthHatSeconds(note.patchId, note.pitch, kit.hatTone); return;
        case voicekind::percussion: voice.endTime = std::clamp((double) kit.percDecay, 0.06, 0.28); return;
        default: break;
    }

    voice.accent = std::clamp(velocityNorm, 0.18, 1.0);
    // Has to precede the release and end times, which are read from the voice's tone.
    presetToneParams(voice.tone, voice.preset);
    voice.ampEnv = 0.0;
    voice.filterEnv = 0.0;
    voice.releaseTime = voice.tone.ampRelease;
    if (kind == voicekind::melodic)
    {
        // Each voice gets its own slight drift, so stacked notes never phase-lock.
        voice.lfoPhase = (note.pitch % 12) * 0.37 + nextVoice * 0.13;
        // Stays within ±0.0014. Pitch 60 with nextVoice 5 gives 1075 % 21 = 4, so -6 * 0.00014 =
        // -0.00084.
        voice.detune = ((note.pitch * 17 + nextVoice * 11) % 21 - 10) * 0.00014;
        voice.gateTime = noteSeconds(note.dur, song.tempo(), kMelodicGateSeconds);
        voice.endTime = toneEndTime(voice.tone, voice.gateTime, 3.5);
        const int model = modalModelForPreset(voice.preset.id);
        // A modal voice returns here, so it never also starts a SoundFont note or a plucked
        // string.
        if (model >= 0)
        {
            voice.modal = true;
            startModalVoice(voice.modalVoice, model, sampleRate, voice.freq, (float) voice.accent);
            return;
        }
    }
    else
    {
        voice.gateTime = noteSeconds(note.dur, song.tempo(), kLowGateSeconds);
        voice.endTime = toneEndTime(voice.tone, voice.gateTime, 3.2);
    }
    startInstrument(voice, preset, bus, note, velocityNorm, level);
}

void SongRenderEngine::startInstrument(EngineVoice& voice, const InstSpec& preset, int bus, const NoteEvent& note,
                                       double velocityNorm, double level)
{
    const auto ref = voiceRefFor(&preset);
    // Without a usable font the voice simply stays a synth voice, and may still be plucked below.
    if (instruments.isReady() && ref.valid() && instruments.hasFont(ref.font))
    {
        voice.soundFont = true;
        voice.voiceRef = ref;
        instruments.noteOn(ref, note.pitch, (float) std::clamp(velocityNorm, 0.0, 1.0), bus,
                           (float) (std::clamp(note.gain, 0.12f, 1.0f) * level));
        busWritten[(size_t) bus] = true;
        busHasFontNotes[(size_t) bus] = true;
    }

    const bool pluckCapable = preset.voiceKind == 6 || preset.voiceKind == 10 || textEquals(preset.category, "guitar")
                              || textEquals(preset.category, "arp");
    // A playing font narrows the choice: guitar slots and the "strings" category get no pluck over
    // it. Without a font, every capable preset is plucked.
    const bool pluck = voice.soundFont
                           ? !isGuitarSlot(ref.font) && pluckCapable && !textEquals(preset.category, "strings")
                           : pluckCapable;
    if (!pluck)
        return;
    voice.pluck = true;
    // A voice reset keeps the string's previous rate, so it is set again before the string is
    // excited.
    voice.string.sampleRate = std::max(sampleRate, PluckString::kMinimumSampleRate);
    voice.string.excite(voice.freq, (float) std::clamp(velocityNorm, 0.15, 1.0),
                        std::clamp(preset.brightness, 0.2f, 1.0f));
}
