/*
 * Checks that temporary files carry the id of the process that wrote them, and that those of ended
 * processes are cleared away later. The tests need real processes in both states, so they spawn
 * one that ends at once and one that sleeps. Names go through nameFor and ownerOf, and removal is
 * tried directly and through an atomic write in the same folder. Since ownership rests on the name
 * alone, names that nearly fit the pattern matter as much as those that do.
 */
#include "common/atomic-file.h"
#include "common/process-temporaries.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Returns the child's id, or 0 if it could not be started. The list is taken by value, so adding
// the null that ends an argument array does not change the caller's.
pid_t spawn(std::vector<const char*> arguments)
{
    arguments.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, arguments[0], nullptr, nullptr, const_cast<char* const*>(arguments.data()), environ) != 0)
        return 0;
    return child;
}

void reap(pid_t child)
{
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so it is tried again. Until it
    // is reaped, an ended child keeps its id and would still look like an existing process.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
}

// The id of a process that has ended and been reaped.
int endedProcessId()
{
    const auto child = spawn({ "true" });
    reap(child);
    return static_cast<int>(child);
}

// Builds the expected name by hand, apart from nameFor, so the two check each other: process 4321,
// target "Beat.wav" and unique part "0f3a" give ".Beat.wav.4321-0f3a.tmp".
juce::String temporaryOf(int processId, const juce::String& target, const juce::String& unique = "0")
{
    return "." + target + "." + juce::String(processId) + "-" + unique + ".tmp";
}
} // namespace

TEST(ProcessTemporaries, aNameCarriesThisProcessAndOnlyTemporaryNamesHaveAnOwner)
{
    const auto own = static_cast<int>(::getpid());
    const auto name = processtemporaries::nameFor("project.xml", "7");
    EXPECT_EQ(name, temporaryOf(own, "project.xml", "7"));
    EXPECT_EQ(processtemporaries::ownerOf(name), own);
    EXPECT_EQ(processtemporaries::ownerOf(".Beat.wav.4321-0f3a.tmp"), 4321);
    // 0 stands for no owner. The names each break one part of the pattern: no leading dot, another
    // ending, a letter in the id, an empty unique part, an empty id, no target, or an id of ten
    // digits.
    for (const char* other : { "project.xml", ".project.xml.pending", "project.xml.12-1.tmp", ".x.12a-1.tmp",
                               ".x.12-.tmp", ".x.-1.tmp", ".12-1.tmp", ".x.1234567890-1.tmp", ".x.12-1.wav", "" })
        EXPECT_EQ(processtemporaries::ownerOf(other), 0) << other;
}

TEST(ProcessTemporaries, onlyTheTemporariesOfEndedProcessesAreRemoved)
{
    const auto folder = sandbox::freshFolder("temporaries");
    const auto ended = endedProcessId();
    // The sleeper stands for another program that is still writing; it has to be alive until
    // removeLeftoversIn has run.
    const auto running = spawn({ "sleep", "60" });
    ASSERT_GT(running, 0);

    const juce::StringArray removed { temporaryOf(ended, "project.xml"), temporaryOf(ended, "Beat.wav", "9f0c") };
    // The last name holds an ended process's id but lacks the leading dot, so it is taken for a
    // user's own file.
    const juce::StringArray kept { temporaryOf(static_cast<int>(::getpid()), "project.xml", "1"),
                                   temporaryOf(static_cast<int>(running), "project.xml", "2"),
                                   "project.xml", ".vocal_0.wav.pending", "notes." + juce::String(ended) + "-1.tmp" };
    for (const auto& name : removed)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("left by a killed write"));
    for (const auto& name : kept)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("still wanted"));
    // A killed export's hidden folder goes with what it holds; a link in it is not followed.
    const auto exportFolder = folder.getChildFile(temporaryOf(ended, "veltor-download", "5e1d"));
    ASSERT_TRUE(exportFolder.createDirectory());
    ASSERT_TRUE(exportFolder.getChildFile("AI Beat.wav").replaceWithText("copied half"));
    const auto outside = sandbox::freshFolder("temporaries-outside").getChildFile("kept.txt");
    ASSERT_TRUE(outside.replaceWithText("not the export's"));
    // The link points to a folder outside, so a removal that went through it would delete
    // kept.txt, which is checked at the end.
    ASSERT_TRUE(outside.getParentDirectory().createSymbolicLink(exportFolder.getChildFile("link"), true));

    processtemporaries::removeLeftoversIn(folder);
    ::kill(running, SIGKILL);
    reap(running);

    for (const auto& name : removed)
        EXPECT_FALSE(folder.getChildFile(name).exists()) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(folder.getChildFile(name).existsAsFile()) << name;
    EXPECT_FALSE(exportFolder.exists());
    EXPECT_TRUE(outside.existsAsFile());
}

TEST(ProcessTemporaries, aWholeFileWriteRemovesWhatKilledWritesLeftInItsFolder)
{
    const auto folder = sandbox::freshFolder("temporaries-write");
    const auto leftover = folder.getChildFile(temporaryOf(endedProcessId(), "project.xml"));
    ASSERT_TRUE(leftover.replaceWithText("half a project"));
    const auto target = folder.getChildFile("other.txt");
    // The write is to another target than the leftover's, so the cleaning covers the folder and
    // not just the file being replaced.
    ASSERT_TRUE(atomicfile::replaceBytes(target, "new", 3));
    EXPECT_FALSE(leftover.exists());
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
}
