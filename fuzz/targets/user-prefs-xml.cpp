// user_prefs.xml: what the studio learned from the user's songs, read at start and rewritten.
#include "style/user-prefs.h"
#include "support/fuzz-files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = fuzzfiles::writeInput(fuzzfiles::workFolder("prefs").getChildFile(kUserPrefsFileName), data, size);
    auto prefs = loadUserPrefs(file);
    juce::ignoreUnused(deriveUserTaste(prefs), userPrefsToXml(prefs));
    juce::String genre, emotion;
    fillFromUserTaste(prefs, genre, emotion);
    return 0;
}
