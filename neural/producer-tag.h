#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

// Every loaded neural beat carries a producer tag: one of four short spoken clips, fitted to
// the beat's tempo, levelled against the beat, given a short echo and placed so that it
// ends just before the beat's first strong entrance (the drop). The tag is kept beside the
// take and added by playback; the take audio itself is never changed.

struct ProducerTag
{
    juce::AudioBuffer<float> audio; // one channel: stretched clip, gain, echo, fade
    int start = 0;                  // take sample at which the tag begins
    int clip = -1;                  // which clip, -1 = no tag
    int drop = 0;                   // take sample by which the tag has ended
    bool dropFound = false;         // the drop came from the energy search, not the fallback
    double sampleRate = 44100.0;
    double beats = 0.0;   // 1.0 .. 8.0 in half beats
    double stretch = 1.0; // tag length / trimmed clip length

    bool isValid() const { return clip >= 0 && audio.getNumSamples() > 0; }
};

/** One clip as decoded; an empty buffer is a clip that did not decode. */
struct TagClip
{
    juce::AudioBuffer<float> samples; // one channel
    double sampleRate = 44100.0;
};

inline constexpr int kProducerTagClipCount = 4;
inline constexpr const char* kProducerTagsFolderName = "ProducerTags";

/** The four clips of the Resources folder, in their tie-breaking order; a missing or
    damaged file gives an empty clip. */
std::vector<TagClip> loadProducerTagClips();

/** A tag length that counts: T samples for that many beats and its stretch against the
    trimmed clip; nothing when the stretch is outside 0.82..1.2 or the tag would leave less
    than a quarter second of the take after it. */
struct TagLength
{
    int samples = 0;
    double stretch = 1.0;
};
std::optional<TagLength> fitTagLength(double beats, double samplesPerBeat, int clipLength, int takeLength,
                                      double sampleRate);

/** The gain that levels a stretched tag against the beat's RMS where it lands: three
    quarters of it, held to 0.045..0.11, with the tag's peak kept at or below 0.32. */
float tagGain(const std::vector<float>& stretched, double beatRms);

/** The tag of a take (two channels at `sampleRate`, tempo `bpm`) from the given clips; an
    invalid tag when the tempo is outside 30..300, the rate below 8 kHz, the take shorter
    than two seconds, or no clip fits 1 to 8 beats. */
ProducerTag buildProducerTag(const juce::AudioBuffer<float>& take, double sampleRate, int bpm,
                             const std::vector<TagClip>& clips);

/** The same from the built-in clips. */
ProducerTag buildProducerTag(const juce::AudioBuffer<float>& take, double sampleRate, int bpm);
