#pragma once

#include <juce_core/juce_core.h>

#include <span>

// Where the studio's web look-ups go. Every source is reached through a base URL that is a
// setting: an environment variable, else the public address.

enum class WebSource
{
    songBpmSite,
    bpmDatabaseSite,
    tunebatApi,
    tunebatSite,
    deezerApi,
    chartMirrorA,
    chartMirrorB,
    mostPlayedFeeds,
};

struct WebSourceSetting
{
    WebSource source;
    const char* environmentVariable;
    const char* publicBaseUrl;
};

/** Every source with its setting's name and default. */
std::span<const WebSourceSetting> webSourceSettings();

/** The source's base URL without a trailing "/": the setting when set, else the public address. */
juce::String webSourceBaseUrl(WebSource source);

inline constexpr int kChartMirrorCount = 2;

/** The recent-chart document of chart mirror 0 (A) or 1 (B). */
juce::String chartMirrorDocumentUrl(int index);
