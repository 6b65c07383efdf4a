/*
 * Publishes a set of written files in three passes: sync them all, name them in list order, then
 * write the last file. A sync failure leaves nothing to undo, while a later failure deletes the
 * targets named so far.
 */
#include "local-renderer/take-naming.h"

namespace takenaming
{
namespace
{
void takeBackNames(const std::vector<UnnamedFile*>& files, size_t named)
{
    for (size_t index = 0; index < named; ++index)
        files[index]->target.deleteFile();
}
} // namespace

Failure nameTake(const std::vector<UnnamedFile*>& files, const std::function<bool()>& writeLast,
                 const StepObserver& beforeStep)
{
    const auto tell = [&beforeStep](Step step, size_t index) {
        if (beforeStep)
            beforeStep(step, index);
    };
    for (size_t index = 0; index < files.size(); ++index)
    {
        tell(Step::syncing, index);
        if (!files[index]->sync())
            return Failure::audioFiles;
    }
    // Every file is whole on the disk: the names follow one another with nothing slow between.
    for (size_t index = 0; index < files.size(); ++index)
    {
        tell(Step::naming, index);
        if (!files[index]->giveName())
        {
            // The file at index did not get its name, so only those before it are removed: a
            // failure at index 3 deletes 0, 1 and 2.
            takeBackNames(files, index);
            return Failure::audioFiles;
        }
    }
    tell(Step::writingLast, 0);
    if (!writeLast())
    {
        takeBackNames(files, files.size());
        return Failure::lastFile;
    }
    return Failure::none;
}
} // namespace takenaming
