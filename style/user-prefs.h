#pragma once

#include "song/user-taste.h"

#include <juce_core/juce_core.h>

#include <map>

struct Arrangement;

// What the studio has learned from the songs the user made: word counts and running sums,
// kept in user_prefs.xml and rewritten whole after each song.

struct UserPrefs
{
    std::map<juce::String, int> genres;
    std::map<juce::String, int> emotions;
    std::map<juce::String, int> families;
    std::map<juce::String, int> references;
    float sumEnergy = 0.0f;
    float sumDarkness = 0.0f;
    float sumDensity = 0.0f;
    float sumSwing = 0.0f;
    float sumLeap = 0.0f;
    float sumBpm = 0.0f;
    int minorVotes = 0;
    int majorVotes = 0;
    int samples = 0;
};

inline constexpr int kMaximumPrefsWords = 48;
inline constexpr const char* kUserPrefsFileName = "user_prefs.xml";

/** Documents/VELTOR Tromz/user_prefs.xml; creates the folder. */
juce::File userPrefsPath();

/** The store read from the file; an empty store when the file is missing, unreadable or foreign. */
UserPrefs loadUserPrefs(const juce::File& file = userPrefsPath());

/** The store as the file's XML: root "VeltorUserPrefs", then Genres, Emotions, Families and
    References with one Item per word. */
std::unique_ptr<juce::XmlElement> userPrefsToXml(const UserPrefs& prefs);

/** Rewrites the file whole; false when that failed (the previous file is kept). */
bool saveUserPrefs(const UserPrefs& prefs, const juce::File& file = userPrefsPath());

/** Counts the words of one more song and its plan's mood axes, then rewrites the file.
    A failed write is ignored: the store in memory keeps the new counts. */
void learnUserPrefs(UserPrefs& prefs, const juce::String& genre, const juce::String& emotion,
                    const juce::String& reference, const Arrangement& song, float energy, float darkness,
                    float density, float swing, float leap, const juce::File& file = userPrefsPath());

/** The means and favourites of the store; the neutral taste while it has no samples. */
UserTaste deriveUserTaste(const UserPrefs& prefs);

/** Fills an empty genre or emotion text with the user's favourite, once a song was learned. */
void fillFromUserTaste(const UserPrefs& prefs, juce::String& genre, juce::String& emotion);
