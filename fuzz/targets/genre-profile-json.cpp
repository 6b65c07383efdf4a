// A genre profile file, GenreProfiles/<profile id>.json, read over the built-in profile.
#include "genres/genre-profile-files.h"
#include "support/fuzz-files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto folder = fuzzfiles::workFolder(kGenreProfilesFolderName);
    const juce::String genre("trap");
    const auto file = findGenreProfileFile(genre, { folder });
    fuzzfiles::writeInput(file == juce::File() ? folder.getChildFile("trap.json") : file, data, size);
    juce::ignoreUnused(loadGenreProfileFrom(genre, { folder }));
    return 0;
}
