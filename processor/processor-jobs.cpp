#include "processor/veltor-tromz-processor.h"

#include "account/ad-sync.h"
#include "common/paths.h"
#include "composer/studio-context.h"
#include "genres/genre-folders.h"
#include "style/reference-resolution.h"
#include "style/song-tempo-lookup.h"

// The processor's background work: the folders and kits of a start, the learning run its
// timer posts, the ad sync and the online tempo lookup. Jobs capture copies and the shared
// LookupState, never the processor.

namespace
{
constexpr int kShortestTempoQuery = 3;
} // namespace

void VeltorTromzProcessor::postStartWork()
{
    // What the first song does not wait for. A first start writes every genre's folder and
    // files, each synced to the disk, which takes longer than the whole song; the learning
    // run, which reads them, is posted after this and runs after it. The kit library was
    // loaded before new folders were there, so it reloads when their Kits folders are new,
    // which leaves the song kit as it is. Last, the built-in kits the song did not need.
    auto state = lookupState;
    auto* drumKits = &studio.drumKits;
    jobPool.addJob([state, drumKits] {
        if (!state->alive.load(std::memory_order_acquire))
            return;
        ensureGenreFolders();
        drumKits->reloadKits();
        drumKits->decodePendingBuiltInKits([state] { return !state->alive.load(std::memory_order_acquire); });
    });
}

void VeltorTromzProcessor::timerCallback()
{
    if (!studyCharts)
        return;
    if (lookupState->learningBusy.exchange(true))
        return;

    auto state = lookupState;
    auto* charts = &studio.charts;
    const ReferenceLearningFolders folders { paths::referencesFolder(), paths::learningFolder() };
    jobPool.addJob([state, charts, folders, learn = referenceLearner] {
        runReferenceLearningJob(*state, folders, charts, learn);
    });
}

void VeltorTromzProcessor::ensureAdsSync(bool force)
{
    if (!AdSync::isPushEnabled())
        return;
    const auto now = juce::Time::currentTimeMillis();
    if (!AdSync::isDue(force, lastAdSyncMs, now))
        return;
    bool idle = false;
    if (!adSyncRunning.compare_exchange_strong(idle, true))
        return;
    lastAdSyncMs = now;

    AdSync::syncAsync(jobPool, [this, state = lookupState](const AdSync::Result& result) {
        // The processor is gone once the state is dead: nothing of it may be touched.
        if (!state->alive.load(std::memory_order_acquire))
            return;
        adSyncRunning = false;
        if (result.changed && onAdsUpdated)
            onAdsUpdated(true);
    });
}

void VeltorTromzProcessor::lookupSongBpmOnline(const juce::String& query,
                                               std::function<void(int bpm, juce::String source)> callback)
{
    const auto text = query.trim();
    if (text.length() < kShortestTempoQuery || !callback)
        return;

    const auto offline = resolveReference(text, false, studio.charts);
    if (const auto cached = cachedSongBpm(offline.display); cached.bpm >= 1)
    {
        callback(cached.bpm, cached.source);
        return;
    }

    const int requestNumber = lookupState->requestCounter.fetch_add(1) + 1;
    auto state = lookupState;
    auto* charts = &studio.charts;
    jobPool.addJob([state, charts, text, callback = std::move(callback), requestNumber] {
        if (!state->alive.load(std::memory_order_acquire))
            return;
        const auto resolved = resolveReference(text, true, *charts);
        const auto found = lookupSongBpm(resolved.display.isNotEmpty() ? resolved.display : text);
        juce::MessageManager::callAsync([state, callback, requestNumber, bpm = found.bpm, source = found.source] {
            if (!state->alive.load(std::memory_order_acquire)
                || requestNumber != state->requestCounter.load(std::memory_order_acquire))
                return;
            callback(bpm, source);
        });
    });
}
