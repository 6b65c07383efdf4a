#pragma once

#include "instrument-service/lv2-plugin-kind.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What the bundles on the LV2 search path (LV2_PATH when it is set, else the usual
    folders) say of the plug-in with that URI; nothing when none of them holds it. */
std::optional<Lv2PluginFacts> readLv2PluginFacts(const juce::String& uri);
