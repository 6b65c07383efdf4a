#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The window settings file of the framework's standalone wrapper (audio set-up, window
// position, saved state). The framework reads it before the studio's own code runs, and its
// reader hangs on some damaged XML, overflows the stack on deep nesting and trusts the text of
// its binary form; so the program checks the file first and sets a damaged one aside.
namespace windowsettings
{
/** Where and how the wrapper keeps its settings: on Linux ~/.config/<application name>.settings. */
juce::PropertiesFile::Options storageOptions(const juce::String& applicationName);

/** Empty when the framework may read the file (it is missing, or a settings document in the
    XML form the wrapper writes, safe to parse); otherwise why it may not, in one line. */
juce::String findDamage(const juce::File& settingsFile);

/**
    When the file is damaged, renames it to "<name>.damaged" beside it (or the first free
    "<name>.damaged (2)", ...), so its bytes stay for the user and the framework starts from its
    defaults, and writes a line saying so to the studio's log and to standard error. True when
    the framework may read the file now (it was fine, missing, or set aside); false when a
    damaged file could not be moved, so the settings must not be read from it this time.
*/
bool setAsideWhenDamaged(const juce::File& settingsFile);
} // namespace windowsettings
