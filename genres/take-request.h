#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What the current take was asked for, and what the composer made of it. One process-wide
// record, written by the generate action and the composer and read by the editor, all on
// the message thread.
struct TakeRequest
{
    juce::String genre;
    juce::String emotion;
    juce::String reference;
    juce::String refRaw;
    juce::String refSong;
    juce::String refArtist;
    juce::String refSrc;
    bool artistOnly = false;
    uint32_t seed = 0;
    uint32_t lastSeed = 0;
    juce::String lastTakeId;
};

/** The one take request of the process, created empty on first use. */
TakeRequest& currentTakeRequest();
