#pragma once

#include "song/rendered-instrument.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The saved description of a part's rendered instrument: an object with "path", "name",
    "pluginXml", "pluginState" and "bpm". */
juce::var describeRenderedInstrument(const RenderedInstrument& instrument);

/** The instrument a saved description names, with its audio read again from "path"; null
    unless the path is absolute, "bpm" is at least 1, and the file is a regular audio file
    within the studio's caps holding 1..172,800,000 frames at 8,000 Hz or more. The audio is
    read into two channels; samples that are not finite become silence. */
std::shared_ptr<const RenderedInstrument> loadRenderedInstrument(const juce::var& description);
