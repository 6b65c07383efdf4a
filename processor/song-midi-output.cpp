/*
 * Turns the song's notes into raw MIDI messages for one audio block. writeSongMidi places each
 * unmuted note's start and end on the looping song's beat line, keeps those that fall inside the
 * block and converts them to sample offsets. Nothing is remembered between blocks: start and end
 * are tested separately each time, so a note may begin in one block and end in a later one.
 */
#include "processor/song-midi-output.h"

#include "song/arrangement.h"

#include <algorithm>
#include <cmath>

namespace
{
// In beats; at 120 bpm and 44100 Hz this is about two samples, enough to absorb rounding at the
// block start.
constexpr double kBeatTolerance = 0.0001;
constexpr juce::uint8 kDrumNoteOn = 0x99;
constexpr juce::uint8 kDrumNoteOff = 0x89;
constexpr juce::uint8 kNoteOn = 0x90;
constexpr juce::uint8 kNoteOff = 0x80;

bool isDrumTrack(TrackId id)
{
    return id == TrackId::Kick || id == TrackId::Snare || id == TrackId::Hats || id == TrackId::Perc
           || id == TrackId::FxSamples;
}

/** The song beat at or after the block start at which a tick of the looping song sounds. */
double loopedBeat(double tickBeats, double startBeat, double loopBeats)
{
    // With a 32-beat loop and a block starting at beat 70, tick beat 7 lands on 71, while tick
    // beat 3 lands on 67, already past, and moves to 99 in the next pass.
    auto beat = std::fmod(tickBeats, loopBeats) + loopBeats * std::trunc(startBeat / loopBeats);
    if (beat < startBeat - kBeatTolerance)
        beat += loopBeats;
    return beat;
}

int offsetInBlock(double beat, const MidiBlockWindow& window, double beatsPerSample)
{
    // At 120 bpm and 44100 Hz, 0.01 beats past the start is 220.5 samples, so 220. The clamp lifts
    // a beat that the tolerance let in slightly early to sample 0.
    const auto offset = std::trunc((beat - window.startBeat) / beatsPerSample);
    return static_cast<int>(std::clamp(offset, 0.0, static_cast<double>(window.numSamples - 1)));
}
} // namespace

int outgoingMidiNote(int trackId, int pitch)
{
    switch (static_cast<TrackId>(trackId))
    {
        case TrackId::Kick: return 36;
        case TrackId::Snare: return pitch == 37 || pitch == 39 ? pitch : 38;
        case TrackId::Hats: return pitch >= 42 && pitch <= 51 ? pitch : 42;
        case TrackId::Perc: return pitch >= 54 && pitch <= 76 ? pitch : 56;
        default: return pitch;
    }
}

void writeSongMidi(const Arrangement& song, const bool trackMute[kSongTracks],
                   const bool partMute[kSongTracks][kPartsPerSongTrack], const MidiBlockWindow& window,
                   juce::MidiBuffer& midi)
{
    // Songs are kept valid when they are read, but a zero length or rate must never reach
    // the divisions below.
    if (window.numSamples < 1 || window.sampleRate <= 0.0 || window.bpm <= 0.0 || song.bars < 1 || song.ppq < 1)
        return;
    const double beatsPerSample = (window.bpm / 60.0) / window.sampleRate;
    const double endBeat = window.startBeat + beatsPerSample * window.numSamples;
    const double loopBeats = song.bars * 4.0;
    const double ppq = song.ppq;

    for (int trackIndex = 0; trackIndex < kSongTracks; ++trackIndex)
    {
        if (trackMute[trackIndex])
            continue;
        const auto& track = song.tracks[static_cast<size_t>(trackIndex)];
        const bool drums = isDrumTrack(track.id);
        for (const auto& note : track.notes)
        {
            // ch counts parts from 1 and is pulled into range: 0 gives index 0 and 12 gives index
            // 7.
            const int part = std::clamp(note.ch, 1, kPartsPerSongTrack) - 1;
            if (partMute[trackIndex][part])
                continue;
            const auto number = static_cast<juce::uint8>(outgoingMidiNote(static_cast<int>(track.id), note.pitch) & 0x7F);

            const double start = loopedBeat(note.start / ppq, window.startBeat, loopBeats);
            // Stays -1 when the note does not start in this block, so the max below leaves the
            // note-off where it falls.
            int onOffset = -1;
            if (start >= window.startBeat - kBeatTolerance && start < endBeat)
            {
                onOffset = offsetInBlock(start, window, beatsPerSample);
                const auto velocity = static_cast<juce::uint8>(std::clamp(note.vel, 0, 127));
                const juce::uint8 bytes[] { drums ? kDrumNoteOn : kNoteOn, number, velocity };
                midi.addEvent(bytes, 3, onOffset);
            }

            const double end = loopedBeat((static_cast<double>(note.start) + note.dur) / ppq, window.startBeat, loopBeats);
            if (end >= window.startBeat - kBeatTolerance && end < endBeat)
            {
                const int offOffset = std::max(offsetInBlock(end, window, beatsPerSample), onOffset);
                const juce::uint8 bytes[] { drums ? kDrumNoteOff : kNoteOff, number, 0 };
                midi.addEvent(bytes, 3, offOffset);
            }
        }
    }
}
