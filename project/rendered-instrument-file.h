#pragma once

#include "song/rendered-instrument.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The saved description of a part's rendered instrument: an object with "path", "name",
    "pluginXml", "pluginState" and "bpm". */
juce::var describeRenderedInstrument(const RenderedInstrument& instrument);

/** The instrument a saved description names, with its audio read again from "path"; null
    unless the path is absolute and, with every link and ".." resolved, lies inside the
    instrument library's Renders folder or the neural takes folder, "bpm" is at least 1, and
    the file is a regular audio file within the studio's caps holding 1..172,800,000 frames
    at 8,000 Hz or more, every sample finite. The audio is read into two channels. */
std::shared_ptr<const RenderedInstrument> loadRenderedInstrument(const juce::var& description);
