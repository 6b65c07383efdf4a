// The plug-in library's own files: catalog.xml (the descriptions the last discovery pass
// found, also the effect rack's list of installed effects) and scan-cache.json (each plug-in's
// stamp, so a pass probes only what changed). The first byte picks the file; the rest is its
// text. Each is read, used and written back as a discovery pass does.
#include "plugins/library-files.h"
#include "support/fuzz-files.h"

namespace
{
void readCatalog(const uint8_t* data, size_t size)
{
    const auto folder = pluginlibrary::libraryFolder(true);
    const auto file = fuzzfiles::writeInput(folder.getChildFile(pluginlibrary::kCatalogFile), data, size);
    juce::ignoreUnused(pluginlibrary::installedEffectsCatalogue());
    const auto descriptions = pluginlibrary::readDescriptions(file);
    const auto copy = folder.getChildFile("copy.xml");
    if (pluginlibrary::writeCatalog(copy, descriptions))
        juce::ignoreUnused(pluginlibrary::readDescriptionDocument(copy));
}

void readScanCache(const uint8_t* data, size_t size)
{
    const auto folder = pluginlibrary::libraryFolder(false);
    const auto file = fuzzfiles::writeInput(folder.getChildFile(pluginlibrary::kScanCacheFile), data, size);
    auto cache = pluginlibrary::readScanCache(file);
    const auto key = pluginlibrary::pluginKey("VST3", "/usr/lib/vst3/Keys.vst3");
    const auto stamp = juce::String(pluginlibrary::identifierStamp("/usr/lib/vst3/Keys.vst3", 1));
    if (cache[juce::Identifier(key)].toString() != stamp)
        cache.getDynamicObject()->setProperty(key, stamp);
    pluginlibrary::writeScanCache(file, cache);
    juce::ignoreUnused(pluginlibrary::readScanCache(file));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzfiles::readWithPickedReader(data, size, { readCatalog, readScanCache });
    return 0;
}
