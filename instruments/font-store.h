#pragma once

#include "instruments/sf2-font.h"

#include <memory>

namespace sf2
{
/** The process's one store of built fonts, and the only state the instruments share between
    players: each file is read, parsed and built once per attenuation rule, and every player
    that asks for it gets the same read-only data. A file whose size or modification time has
    changed since is read again; a file that does not load is not kept, so every caller hears
    why. Safe to call from any thread but the audio thread (the first call for a file reads it). */
std::shared_ptr<const FontData> sharedFontData(const juce::File& file, AttenuationRule rule, juce::String& error);

/** The same for a file that never changes while the program runs (its own fonts): once it has
    loaded, later calls hand out the same font without looking at the file again. */
std::shared_ptr<const FontData> unchangingFontData(const juce::File& file, AttenuationRule rule, juce::String& error);
} // namespace sf2
