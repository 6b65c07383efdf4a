#pragma once

#include <juce_core/juce_core.h>

// What GENERATE sends: the request a new take folder holds, and the checks that decide
// whether a take may be requested from the chosen endpoint at all.
namespace generationrequest
{
inline constexpr const char* kDefaultFamily = "trap";
inline constexpr int kTakeSeconds = 180;
inline constexpr int kHighestSeed = 2147483646;

inline constexpr const char* kSignInFirst = "Please sign in to generate.";
inline constexpr const char* kCloudNeedsHttps = "Cloud generation needs HTTPS and account sign-in.";
inline constexpr const char* kLocalNotInstalled = "Local renderer is not installed on this computer.";
inline constexpr const char* kNoTakeFolder = "Cannot create render folder.";
inline constexpr const char* kNoCloudReference
    = "Cloud audio-reference upload is not available yet. Clear Learn Audio to use text generation.";
inline constexpr const char* kReferenceMissing = "Reference audio is missing. Choose or clear it in Learn Audio.";

/** The genre id of the GENRE text; "trap" when it names no genre. */
juce::String familyFor(const juce::String& genreText);

/** EMOTION and SONG / ARTIST joined by ". ", even when either is empty. */
juce::String directionFor(const juce::String& emotionText, const juce::String& referenceText);

/** A fresh seed, 0..2147483646, from this thread's own generator. */
int drawSeed();

/** The request object in its written order. It never asks for a key or a tempo: the
    renderer chooses both, and the take reports what it chose. referenceAudio (empty: none)
    is only for the local renderer. */
juce::var makeRequest(const juce::String& family, const juce::String& direction, int seed,
                      const juce::String& referenceAudio);

/** Why the endpoint cannot take a request now, or empty when it can. A cloud endpoint
    needs an allowed address and the account's header, and the header may go only to the
    account service's own origin; the local renderer needs runtime.json's interpreter and
    render.py of the renderer folder, each resolved to a usable file. */
juce::String endpointRefusal(const juce::String& generationUrl, const juce::String& authHeader,
                             const juce::File& rendererFolder);

/** Why the genre's stored reference audio stops this request, or empty. A cloud request
    never carries one; a local one needs the file to exist. */
juce::String referenceRefusal(bool cloud, const juce::String& referenceAudio);
} // namespace generationrequest
