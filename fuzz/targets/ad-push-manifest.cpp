// The ad sync's push manifest, as a server sends it: read as a sync reads it, then its listed
// files fetched into the user's Ads folder within the ad limits (the studio's own, or small
// ones that the manifest soon reaches), each download writing what the server would. The
// first byte picks the limits; the rest is the manifest's text.
#include "account/ad-sync.h"
#include "support/fuzz-files.h"

namespace
{
constexpr const char* kManifestUrl = "https://ads.veltor.example/push/push.json";
// A fake download writes the listed size, or this much when the manifest lists none.
constexpr juce::int64 kUnlistedBytes = 16;
constexpr juce::int64 kLargestWrittenBytes = 4096;

bool fakeDownload(const juce::String& url, const juce::File& target, juce::int64 listedSize, juce::int64 mostBytes)
{
    const auto bytes = listedSize >= 1 ? listedSize : kUnlistedBytes;
    if (url.isEmpty() || bytes > mostBytes || bytes > kLargestWrittenBytes)
        return false;
    juce::MemoryBlock body((size_t) bytes, true);
    return target.replaceWithData(body.getData(), body.getSize());
}

void syncWith(const AdSync::Limits& limits, const uint8_t* data, size_t size)
{
    const auto folder = AdSync::adsFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    // One file that a manifest may name again, so replacing is reached.
    folder.getChildFile("Pictures").getChildFile("a.png").replaceWithText("png");

    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), (int) size);
    const auto reading = AdSync::readManifest(text, kManifestUrl, limits.mostEntries);
    if (reading.problem.isNotEmpty())
        return;
    juce::ignoreUnused(AdSync::fetchListedFiles(reading.manifest, folder, 0, limits, fakeDownload));
    juce::ignoreUnused(AdSync::fetchListedFiles(reading.manifest, folder, reading.manifest.adsVersion, limits,
                                                fakeDownload));
}

void syncWithStandardLimits(const uint8_t* data, size_t size)
{
    syncWith(AdSync::standardLimits(), data, size);
}

void syncWithSmallLimits(const uint8_t* data, size_t size)
{
    syncWith({ 3, 64, 96 }, data, size);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzfiles::readWithPickedReader(data, size, { syncWithStandardLimits, syncWithSmallLimits });
    return 0;
}
