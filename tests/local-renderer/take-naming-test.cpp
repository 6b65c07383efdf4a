#include "common/atomic-file.h"
#include "local-renderer/take-naming.h"
#include "local-renderer/unnamed-file.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// A render killed while its take's files take their names: the process is stopped before each
// step of the naming in turn, and what it leaves is what the studio and the scripts would find.
namespace
{
constexpr size_t kFileCount = 4;
constexpr size_t kFileBytes = 256 * 1024;
constexpr int kKilledCode = -1;

juce::MemoryBlock contentOf(size_t file)
{
    juce::MemoryBlock bytes(kFileBytes);
    for (size_t at = 0; at < kFileBytes; ++at)
        static_cast<char*>(bytes.getData())[at] = (char) ('a' + (at * 7 + file * 13) % 26);
    return bytes;
}

juce::File targetOf(const juce::File& take, size_t file)
{
    // The mix beside the stems folder's files, as a take holds them.
    return file == 0 ? take.getChildFile("mix.wav") : take.getChildFile("stems/stem " + juce::String((int) file) + ".wav");
}

/** In a child process: writes the files unnamed and names them, killed before the step
    numbered killAt (never when it is past the last). The child's exit: 0 when named,
    kKilledCode when killed, else a failure. */
int nameInChild(const juce::File& take, int killAt)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        std::vector<std::unique_ptr<UnnamedFile>> files;
        std::vector<UnnamedFile*> unnamed;
        for (size_t index = 0; index < kFileCount; ++index)
        {
            files.push_back(std::make_unique<UnnamedFile>(targetOf(take, index)));
            const auto bytes = contentOf(index);
            auto stream = files.back()->createStream();
            if (!files.back()->openedOk() || !stream->write(bytes.getData(), bytes.getSize()))
                ::_exit(3);
            unnamed.push_back(files.back().get());
        }
        int step = 0;
        const auto failure = takenaming::nameTake(
            unnamed,
            [&take] { return atomicfile::replaceBytes(take.getChildFile("composition.json"), "{}", 2); },
            [&step, killAt](takenaming::Step, size_t) {
                if (step++ == killAt)
                    ::raise(SIGKILL);
            });
        ::_exit(failure == takenaming::Failure::none ? 0 : 4);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return 5;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return kKilledCode;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 6;
}
} // namespace

TEST(TakeNaming, aRenderKilledWhileItsFilesTakeTheirNamesLeavesNoIncompleteTake)
{
    // Steps: a sync and a name per file, then composition.json; one kill point more runs it through.
    const int steps = (int) kFileCount * 2 + 1;
    for (int killAt = 0; killAt <= steps; ++killAt)
    {
        SCOPED_TRACE("killed before step " + std::to_string(killAt));
        const auto take = sandbox::freshFolder("killed take " + juce::String(killAt));
        ASSERT_TRUE(take.getChildFile("stems").createDirectory());
        const int outcome = nameInChild(take, killAt);
        ASSERT_EQ(outcome, killAt < steps ? kKilledCode : 0);

        size_t named = 0;
        for (size_t index = 0; index < kFileCount; ++index)
        {
            const auto target = targetOf(take, index);
            if (!target.existsAsFile())
                continue;
            ++named;
            juce::MemoryBlock found;
            ASSERT_TRUE(target.loadFileAsData(found));
            EXPECT_TRUE(found == contentOf(index)) << target.getFileName() << " is under its name but not complete";
        }
        // The slow part of finishing the files comes before any of them takes its name.
        if (killAt < (int) kFileCount)
        {
            EXPECT_EQ(named, 0u) << "a file took its name while others were still being finished";
        }
        // composition.json says the take is whole: only once every file has its name.
        if (take.getChildFile("composition.json").exists())
        {
            EXPECT_EQ(named, kFileCount);
        }
        EXPECT_EQ(take.getChildFile("composition.json").exists(), killAt == steps);
    }
}

TEST(TakeNaming, aNewTakeReplacesOldFilesOfItsNamesAndLeavesNoHiddenFileBehind)
{
    const auto take = sandbox::freshFolder("replaced take");
    ASSERT_TRUE(take.getChildFile("stems").createDirectory());
    for (size_t index = 0; index < kFileCount; ++index)
        ASSERT_TRUE(targetOf(take, index).replaceWithText("an older render"));
    ASSERT_EQ(nameInChild(take, (int) kFileCount * 2 + 1), 0);
    for (size_t index = 0; index < kFileCount; ++index)
    {
        juce::MemoryBlock found;
        ASSERT_TRUE(targetOf(take, index).loadFileAsData(found));
        EXPECT_TRUE(found == contentOf(index)) << targetOf(take, index).getFileName();
    }
    juce::StringArray leftOver;
    for (const auto& entry : juce::RangedDirectoryIterator(take, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        if (entry.isHidden())
            leftOver.add(entry.getFile().getFileName());
    EXPECT_TRUE(leftOver.isEmpty()) << leftOver.joinIntoString(", ");
}
