#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** The calibration of one 808 sample: where it sounds and how far it may be moved. */
struct Eight08Profile
{
    juce::String path;
    juce::String name;
    int rootNote = 36;
    float fineTuneCents = 0.0f;
    int usableLow = 24;
    int usableHigh = 48;
    bool prefersGlide = false;
    bool manualOverride = false; // a later entry without this flag never replaces it
    float confidence = 0.0f;
    juce::String source { "default" }; // "default", "cache", "filename", "assumed_c2" or a file's own text
};

/** One studio's 808 calibrations, by path key and by file name. Every member is guarded by
    lock; the functions below take it themselves. */
struct Eight08CalibrationStore
{
    juce::CriticalSection lock; // recursive, priority-inheriting
    std::map<juce::String, Eight08Profile> byPath;
    std::map<juce::String, Eight08Profile> byFileName;
    bool loaded = false;
};

/** Loads the shipped defaults and then the user cache into the store, once per store. Thread-safe. */
void ensureEight08CalibrationLoaded(Eight08CalibrationStore& store);

/** The stored profile of the path (by full path, then by file name), else a guess from a
    note name in the file name, else C2. Never fails. */
Eight08Profile lookupEight08Profile(Eight08CalibrationStore& store, const juce::String& path);

/** The path lower-cased with every backslash turned into a slash. */
juce::String eight08PathKey(const juce::String& path);

/** Adds the entries of one calibration file to the store. isDefaults picks the defaults of
    confidence and source (shipped file or user cache); a relative path in the shipped file
    names a file from the folder that holds its Eight08Calibration folder. */
void loadEight08CalibrationFile(Eight08CalibrationStore& store, const juce::File& file, bool isDefaults);

/** The guess from the file name alone: "filename" with confidence 0.55 when a note name with
    an octave gives a root of 12..60, else "assumed_c2". Never stored. */
Eight08Profile guessEight08ProfileFromFileName(const juce::String& path);

/** Resources/Eight08Calibration/defaults.json of the installed program. */
juce::File shippedEight08CalibrationFile();

/** Documents/VELTOR Tromz/Eight08Calibration/cache.json. */
juce::File userEight08CalibrationCacheFile();
