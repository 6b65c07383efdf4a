#pragma once

#include <juce_core/juce_core.h>

// The fixed addresses, header lines and limits of the ad sync, named once.
namespace adsyncsettings
{
inline constexpr const char* kPushUrlVariable = "VELTOR_ADS_PUSH_URL";
/** The built-in manifest address, used when neither the environment nor push_config.json
    names one. */
inline constexpr const char* kDefaultPushUrl =
    "https://raw.githubusercontent.com/veltor-tromz/veltor-tromz/main/Version%202/Resources/Ads/push.json";
inline constexpr const char* kHeaderBlock = "User-Agent: VELTORTromz/2.0 (ad sync)\r\nAccept: application/json,*/*\r\n";
inline constexpr int kConnectTimeoutMs = 8000;
/** A large video on a slow line may take a while; the pool's other jobs wait no longer. */
inline constexpr int kFileTimeoutMs = 5 * 60 * 1000;
inline constexpr int kRedirects = 4;
inline constexpr int kMaximumManifestBytes = 1024 * 1024;
inline constexpr juce::int64 kMaximumFileBytes = 512LL * 1024 * 1024;
/** What one sync may bring: the first this many manifest entries, and this many bytes. */
inline constexpr int kMostEntriesPerSync = 100;
inline constexpr juce::int64 kMostBytesPerSync = 128LL * 1024 * 1024;
/** What the Ads folder may hold in all, the user's own files included. */
inline constexpr juce::int64 kMostAdsFolderBytes = 512LL * 1024 * 1024;
inline constexpr juce::int64 kSyncIntervalMs = 60LL * 60 * 1000;
} // namespace adsyncsettings
