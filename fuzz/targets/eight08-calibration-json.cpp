// The 808 calibration cache (Eight08Calibration/cache.json) and what a lookup makes of it.
#include "sounds/eight08-calibration.h"
#include "support/fuzz-files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = fuzzfiles::writeInput(fuzzfiles::workFolder("eight08").getChildFile("cache.json"), data, size);
    Eight08CalibrationStore store;
    // Both loads fill the same store, so the second, with the flag true, meets whatever the first
    // left there.
    loadEight08CalibrationFile(store, file, false);
    loadEight08CalibrationFile(store, file, true);
    // Covers an absolute path, a bare name and a Windows path with a sharp note.
    for (const char* path : { "/kits/808 Boom C1.wav", "808 Boom C1.wav", "C:\\Kits\\808 Long F#0.wav" })
        juce::ignoreUnused(lookupEight08Profile(store, path));
    return 0;
}
