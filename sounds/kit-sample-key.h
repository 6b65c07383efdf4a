#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** A map key written as up to four pieces that read as one text ("trap-modern", "|",
    "hat_closed", "_2"). Lets the playback side look up kit samples without building a
    String, so no allocation happens on the audio thread. */
struct KitKeyPieces
{
    juce::StringRef first, second, third, fourth;
};

/** Orders keys by Unicode code point, the same order for Strings and for key pieces. */
struct KitKeyLess
{
    using is_transparent = void;

    bool operator()(const juce::String& a, const juce::String& b) const { return a.compare(b) < 0; }
    bool operator()(const juce::String& a, const KitKeyPieces& b) const { return compare(a, b) < 0; }
    bool operator()(const KitKeyPieces& a, const juce::String& b) const { return compare(b, a) > 0; }

    /** Negative, zero or positive as text is before, equal to or after the joined pieces. */
    static int compare(const juce::String& text, const KitKeyPieces& pieces);
};

template <typename Value>
using KitKeyMap = std::map<juce::String, Value, KitKeyLess>;
