// An Ads folder's ads.json, hand-edited, tool-written or shared: read into the banner's ads as
// the catalogue reads it (every file it names must lie in the folder), then made into the
// banner's weighted, shuffled playlist for a song, with each ad's time on screen.
#include "account-ui/ad-catalog-entries.h"
#include "account-ui/ad-playlist.h"
#include "support/fuzz-files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto adsFolder = fuzzfiles::workFolder("Ads");
    static const bool mediaPresent = [&adsFolder]
    {
        for (const char* path : { "Pictures/a.png", "Pictures/b.jpg", "Videos/promo.mp4", "Priority/launch.gif" })
            adsFolder.getChildFile(path).create();
        // A link inside the folder that leads out of it.
        juce::File("/etc").createSymbolicLink(adsFolder.getChildFile("Pictures").getChildFile("outside"), true);
        return true;
    }();
    juce::ignoreUnused(mediaPresent);

    fuzzfiles::writeInput(adsFolder.getChildFile(ads::kCatalogFileName), data, size);
    const auto entries = ads::readCatalogJson(adsFolder);
    if (!entries)
        return 0;
    uint64_t randomState = ads::kShuffleSeed;
    const auto playlist = ads::buildPlaylist(*entries, AdContext {}, randomState);
    for (const auto& entry : playlist)
        juce::ignoreUnused(entry.isVideo ? ads::videoStandInDurationMs(entry) : ads::pictureDurationMs(entry));
    return 0;
}
