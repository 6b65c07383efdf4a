/*
 * Walks the genre table and, for each genre id that passes the folder check, copies new audio in
 * and then runs the learning pass on that folder. Copying comes first so that the pass can measure
 * the new files in the same round.
 */
#include "neural/reference-learning-round.h"

#include "common/paths.h"
#include "genres/genre-vocabulary.h"
#include "neural/learned-files.h"
#include "neural/reference-import.h"
#include "neural/reference-learning.h"

namespace referencelearning
{
void learnFromReferenceFolders(const ShouldStop& shouldStop, const Clock& now)
{
    for (const auto& genre : GenreTable)
    {
        if (shouldStop && shouldStop())
            return;
        const juce::String family(genre.id);
        if (!learnedfiles::namesOneLearningFolder(family))
            continue;
        const auto originals = paths::referencesFolder().getChildFile(family);
        const auto familyFolder = learnedfiles::familyLearningFolder(family);
        referenceimport::copyNewReferences(originals, familyFolder, shouldStop);
        runReferenceLearning(familyFolder, family, now(), originals, shouldStop);
    }
}
} // namespace referencelearning
