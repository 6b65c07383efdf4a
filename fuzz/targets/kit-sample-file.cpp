// A drum sample from a user kit, as the kit index and the sample loader open it. The first
// byte picks the file's extension and drum role (the role sets the length cap and the tuning
// path); the rest is the file.
#include "common/audio-file-reader.h"
#include "sounds/drum-kit-library.h"
#include "support/fuzz-files.h"

#include <array>

namespace
{
struct KitFileName
{
    const char* folder;
    const char* name;
};

constexpr std::array<KitFileName, 4> kNames { { { "Kits/Trap Kit", "Kick Hard" },
                                                { "Kits/Trap Kit", "808 Boom C1" },
                                                { "Kits/Trap Kit", "Closed Hat" },
                                                { "Kits/FX Samples", "Riser" } } };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto& extensions = userKitFileExtensions();
    const auto& name = kNames[data[0] % kNames.size()];
    const auto extension = extensions[(data[0] / static_cast<int>(kNames.size())) % extensions.size()];
    const auto file = fuzzfiles::writeInput(
        fuzzfiles::workFolder("kit-sample").getChildFile(name.folder).getChildFile(name.name + extension),
        data + 1, size - 1);

    static Eight08CalibrationStore calibration;
    static DrumKitLibrary library { calibration };
    const juce::ScopedLock guard(library.lock);

    // What the kit index asks of every file: that it opens through the checked reader.
    juce::ignoreUnused(audiofile::open(file, {.largestFileBytes = static_cast<juce::int64>(size), .longestSeconds = 12.0}));

    library.sampleCache.clear();
    juce::ignoreUnused(library.loadKitSample(file.getFullPathName()));
    return 0;
}
