// charts.json: what chart study stored, read back on the studio's next start.
#include "online/chart-store.h"
#include "support/fuzz-files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = fuzzfiles::writeInput(fuzzfiles::workFolder("charts").getChildFile(kChartsJsonFileName), data, size);
    ChartStore store(file);
    const juce::ScopedLock lock(store.dataLock());
    store.readChartsJson();
    juce::ignoreUnused(store.usNumberOne(), store.copyHits(), store.fetchedMs());
    return 0;
}
