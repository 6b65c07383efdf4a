/*
 * Runs one learning pass on the calling thread, importing each genre's files just before learning
 * from them.
 */
#include "processor/background-jobs.h"

#include "genres/genre-vocabulary.h"
#include "online/chart-refresh.h"
#include "processor/reference-import.h"

void runReferenceLearningJob(LookupState& state, const ReferenceLearningFolders& folders, ChartStore* charts,
                             const ReferenceLearner& learn)
{
    if (charts != nullptr && state.alive.load(std::memory_order_acquire))
        refreshCharts(*charts);

    for (const auto& genre : GenreTable)
    {
        // Tested once per genre: the one under way finishes, the remaining ones are skipped.
        if (!state.alive.load(std::memory_order_acquire))
            break;
        const juce::String id(genre.id);
        if (isPlainGenreFolderName(id))
            importReferenceWavs(folders.downloadedReferences.getChildFile(id), folders.learning.getChildFile(id));
        if (learn)
            learn(folders.learning.getChildFile(id), id, juce::Time::currentTimeMillis());
    }
    // Also reached after the early break, so a run cut short still clears the flag.
    state.learningBusy.store(false, std::memory_order_release);
}
