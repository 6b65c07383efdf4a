#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// What the learning pass measures in one reference file: tempo and how sure it is, level,
// note onsets per second, brightness and key. One channel of at most 90 seconds is cut into
// 10 ms frames; the tempo is the best autocorrelation lag of the onset envelope within a
// range chosen by genre family, so a trap reference is never read at half its tempo.

struct ReferenceFeatures
{
    int key = -1; // tonic pitch class 0..11, -1 = no key
    bool minor = false;
    double keyConfidence = 0.0;
    std::array<double, 12> chroma {};
    bool valid = false; // decoded and measured
    double bpm = 0.0;   // 0 = no tempo
    double confidence = 0.0;
    double rms = 0.0;
    double onsetRate = 0.0; // per second
    double brightness = 0.0;
};

/** Asked between blocks of work; true when the caller wants the work abandoned. */
using ShouldStop = std::function<bool()>;

/** Reference files above this size are never read. */
inline constexpr juce::int64 kLargestReferenceBytes = 64 * 1024 * 1024;

/** Measures the file; tempo range by family ("trap", "drill", "phonk", "dnb" or any other).
    Every failure gives features that are not valid. */
ReferenceFeatures analyseReferenceAudio(const juce::File& file, const juce::String& family);

/** The same, asking shouldStop before every block it reads; nothing once it says stop. */
std::optional<ReferenceFeatures> analyseReferenceAudioUnlessStopped(const juce::File& file, const juce::String& family,
                                                                    const ShouldStop& shouldStop);

/** The features as the learning files store them. */
juce::var featuresToVar(const ReferenceFeatures& features);

/** Whether 50 ms levels of consecutive 10 ms frames vary enough (6 %) to carry a rhythm. */
bool hasEnoughDynamics(const std::vector<double>& frameLevels);
