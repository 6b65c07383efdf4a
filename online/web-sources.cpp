/*
 * Keeps one fixed table that pairs each web source with an environment variable and a public
 * address, and builds base and chart addresses from it. The environment is read on each look-up
 * and nothing is cached here.
 */
#include "online/web-sources.h"

#include <array>

namespace
{
// The chart mirrors' base addresses include their owners' path segment.
constexpr std::array<WebSourceSetting, 8> kWebSources { {
    { WebSource::songBpmSite, "VELTOR_SONGBPM_URL", "https://songbpm.com" },
    { WebSource::bpmDatabaseSite, "VELTOR_BPM_DATABASE_URL", "https://www.bpmdatabase.com" },
    { WebSource::tunebatApi, "VELTOR_TUNEBAT_API_URL", "https://api.tunebat.com" },
    { WebSource::tunebatSite, "VELTOR_TUNEBAT_SITE_URL", "https://tunebat.com" },
    { WebSource::deezerApi, "VELTOR_DEEZER_API_URL", "https://api.deezer.com" },
    { WebSource::chartMirrorA, "VELTOR_CHART_MIRROR_A_URL", "https://raw.githubusercontent.com/mhollingshead" },
    { WebSource::chartMirrorB, "VELTOR_CHART_MIRROR_B_URL", "https://raw.githubusercontent.com/KoreanThinker" },
    { WebSource::mostPlayedFeeds, "VELTOR_MOST_PLAYED_FEEDS_URL", "https://rss.applemarketingtools.com" },
} };
} // namespace

std::span<const WebSourceSetting> webSourceSettings()
{
    return kWebSources;
}

juce::String webSourceBaseUrl(WebSource source)
{
    for (const auto& setting : kWebSources)
    {
        if (setting.source != source)
            continue;
        // Trimming comes before the empty check, so a variable that holds only spaces counts as
        // unset.
        auto value = juce::SystemStats::getEnvironmentVariable(setting.environmentVariable, {}).trim();
        if (value.isEmpty())
            value = setting.publicBaseUrl;
        while (value.endsWithChar('/'))
            value = value.dropLastCharacters(1);
        return value;
    }
    return {};
}

juce::String chartMirrorDocumentUrl(int index)
{
    // An index other than 0 selects mirror B, so values outside the range are not rejected.
    if (index == 0)
        return webSourceBaseUrl(WebSource::chartMirrorA) + "/billboard-hot-100/main/recent.json";
    return webSourceBaseUrl(WebSource::chartMirrorB) + "/billboard-json/main/billboard-hot-100/recent.json";
}
