/*
 * Runs the writer as a separate process that kills itself before a chosen step, then checks what
 * is left on disk. Single files are compared byte for byte with two reference versions, project
 * folders by what opening them yields. In both tests the references come from undisturbed runs,
 * each round starts from the old content, and the step number rises until a run exits by itself,
 * which shows that the steps were used up. The counts at the end make sure that both outcomes, old
 * and new, really occurred.
 */
#include "common/atomic-file.h"
#include "project/project-folder.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// The kind is the name the child looks up. The file name is not free for plugin-state: the child
// refuses that kind under a name other than plugin-state.txt.
struct KindCase
{
    const char* kind;
    const char* fileName;
};

constexpr KindCase kKinds[] = {
    { "text", "notes.txt" },         { "charts", "charts.json" },           { "user-prefs", "user_prefs.xml" },
    { "soundfont", "slot.sf2" },     { "vocal-take", "vocal_0.wav" },       { "rendered-part", "audio.wav" },
    { "plugin-state", "plugin-state.txt" }, { "plugin-scan", "plugins.xml" },
};

// Far more steps than any of the writes takes; the loop ends when the child finishes.
constexpr int kMostSteps = 200;

struct ChildEnd
{
    bool killed = false;
    int exitCode = -1;
};

ChildEnd runChild(const char* kind, const juce::File& target, const char* version, int step)
{
    // Kept in a named variable because the argument list holds only a pointer into its text, which
    // must stay valid until the spawn.
    const juce::String stepText(step);
    std::vector<const char*> arguments { VELTOR_FILE_WRITER_CHILD, kind, target.getFullPathName().toRawUTF8(), version,
                                         stepText.toRawUTF8(), nullptr };
    // The framework greets on standard output; only the sanitizers' reports matter here.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ChildEnd end;
    const int spawned = ::posix_spawn(&child, VELTOR_FILE_WRITER_CHILD, &actions, nullptr,
                                      const_cast<char* const*>(arguments.data()), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns the defaults, not killed and exit code -1, so a caller that expects 0
    // fails instead of taking it for a finished write.
    if (spawned != 0)
        return end;
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so it is repeated to get the
    // real status.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    // A missing file leaves the block empty, which then differs from a non-empty reference and
    // shows up as a failure.
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// The complete file of a version, as the child writes it over the old version.
juce::MemoryBlock referenceBytes(const juce::File& folder, const KindCase& kind, const char* version)
{
    // The version doubles as a folder name, so the two reference runs and the later target never
    // share a folder.
    const auto file = folder.getChildFile(version).getChildFile(kind.fileName);
    file.getParentDirectory().createDirectory();
    EXPECT_EQ(runChild(kind.kind, file, "old", 0).exitCode, 0);
    if (juce::String(version) == "new")
    {
        EXPECT_EQ(runChild(kind.kind, file, "new", 0).exitCode, 0);
    }
    return bytesOf(file);
}
} // namespace

TEST(KilledWrites, aWriterKilledAtAnyStepLeavesTheOldFileOrTheNewOne)
{
    for (const auto& kind : kKinds)
    {
        SCOPED_TRACE(kind.kind);
        const auto folder = sandbox::freshFolder("killed");
        const auto oldBytes = referenceBytes(folder, kind, "old");
        const auto newBytes = referenceBytes(folder, kind, "new");
        ASSERT_GT(oldBytes.getSize(), 0u);
        // If both versions had the same bytes, a kill after the replacement would still count as
        // the old file and becameNew would stay 0.
        ASSERT_NE(oldBytes, newBytes);

        const auto target = folder.getChildFile("target").getChildFile(kind.fileName);
        ASSERT_TRUE(target.getParentDirectory().createDirectory());
        int keptOld = 0;
        int becameNew = 0;
        bool finished = false;
        // The child dies before the step-th counted call. If a write takes five such calls, steps
        // 1 to 5 are killed and step 6 is never reached, so that run exits with 0 and ends the
        // loop.
        for (int step = 1; step <= kMostSteps && !finished; ++step)
        {
            // Resets only the target and does not empty the folder, so the listing after the loop
            // also catches a temporary file from an earlier kill that no later write removed.
            ASSERT_TRUE(atomicfile::replaceBytes(target, oldBytes.getData(), oldBytes.getSize()));
            const auto end = runChild(kind.kind, target, "new", step);
            const auto now = bytesOf(target);
            if (!end.killed)
            {
                ASSERT_EQ(end.exitCode, 0) << "step " << step;
                EXPECT_EQ(now, newBytes);
                finished = true;
            }
            else if (now == oldBytes)
                ++keptOld;
            else if (now == newBytes)
                ++becameNew;
            else
                ADD_FAILURE() << "killed at step " << step << ", the file holds " << now.getSize()
                              << " bytes: neither the old " << oldBytes.getSize() << " nor the new "
                              << newBytes.getSize();
        }
        EXPECT_TRUE(finished);
        // Killed while the new content was written and synced, and once after the rename.
        EXPECT_GE(keptOld, 2);
        // The kill comes before the chosen call runs, so finding the new file after one needs a
        // counted call that follows the rename.
        EXPECT_GE(becameNew, 1);

        // What a kill leaves behind is a hidden temporary file, never a file a listing shows,
        // and the next write into the folder removes it: after the last, finished write only the
        // target is left.
        for (const auto& file : target.getParentDirectory().findChildFiles(juce::File::findFilesAndDirectories, false))
        {
            // The listing does not ask to ignore hidden files, so hidden temporaries are found
            // too. Each extra entry is a failure; the first check only tells whether it at least
            // had the expected form.
            if (file != target)
            {
                EXPECT_TRUE(file.isHidden() && file.hasFileExtension(".tmp")) << file.getFileName();
                ADD_FAILURE() << "left behind: " << file.getFileName();
            }
        }
    }
}

namespace
{
/** The document's lyrics and the bytes of every take the opened folder offers. */
struct ProjectContent
{
    juce::String lyrics;
    std::vector<juce::MemoryBlock> takes;
    // Compares the lyrics, the number of takes and their bytes in slot order, so new lyrics beside
    // old takes equal neither reference.
    bool operator==(const ProjectContent&) const = default;
};

// Goes through open instead of comparing the folder's files, so a leftover that the opened project
// does not list makes no difference, while a listed take that is missing becomes an empty block.
ProjectContent contentOf(const juce::File& folder)
{
    const auto opened = projectfolder::open(folder);
    ProjectContent content;
    content.lyrics = opened.document.getProperty("lyrics").toString();
    for (int slot = 0; slot < opened.vocalSlots; ++slot)
        content.takes.push_back(bytesOf(opened.takeFiles[static_cast<size_t>(slot)]));
    return content;
}

ProjectContent savedProject(const juce::File& folder, bool newVersion)
{
    EXPECT_EQ(runChild("project", folder, "old", 0).exitCode, 0);
    if (newVersion)
    {
        // Saved over the old project, as in the killed runs, so the reference also covers the
        // change from two takes to eight.
        EXPECT_EQ(runChild("project", folder, "new", 0).exitCode, 0);
    }
    return contentOf(folder);
}
} // namespace

TEST(KilledWrites, aProjectSaveKilledAtAnyStepOpensAsTheOldProjectOrTheNewOne)
{
    const auto root = sandbox::freshFolder("killed-project");
    const auto oldProject = savedProject(root.getChildFile("old"), false);
    const auto newProject = savedProject(root.getChildFile("new"), true);
    ASSERT_EQ(oldProject.takes.size(), 2u);
    ASSERT_EQ(newProject.takes.size(), 8u);
    // An unreadable take would read as empty here and could later match another empty one, so the
    // reference itself must hold data.
    for (const auto& take : newProject.takes)
        ASSERT_GT(take.getSize(), 0u);

    const auto pristine = root.getChildFile("old");
    const auto folder = root.getChildFile("project");
    int kills = 0;
    int keptOld = 0;
    int becameNew = 0;
    int resavesWithLeftovers = 0;
    bool finished = false;
    for (int step = 1; step <= 2000 && !finished; ++step)
    {
        // A save touches several files, so the whole folder is replaced; copying over the remains
        // would keep takes and temporary files from the last killed run.
        folder.deleteRecursively();
        ASSERT_TRUE(pristine.copyDirectoryTo(folder));
        const auto end = runChild("project", folder, "new", step);
        const auto opened = contentOf(folder);
        if (!end.killed)
        {
            ASSERT_EQ(end.exitCode, 0) << "step " << step;
            EXPECT_TRUE(opened == newProject);
            finished = true;
            continue;
        }
        ++kills;
        // The next save into the folder clears what the killed one left behind.
        const auto leftovers = [&folder]
        {
            return folder.findChildFiles(juce::File::findFiles, false, "*.tmp").size();
        };
        // Each of these checks costs a folder copy and a full save, so only the first four kills
        // that leave temporary files get one.
        if (resavesWithLeftovers < 4 && leftovers() > 0)
        {
            // The save runs on a copy because in place it would overwrite the killed state, which
            // the second open below still has to find unchanged.
            const auto copy = root.getChildFile("resaved");
            copy.deleteRecursively();
            ASSERT_TRUE(folder.copyDirectoryTo(copy));
            ASSERT_EQ(runChild("project", copy, "new", 0).exitCode, 0);
            EXPECT_TRUE(copy.findChildFiles(juce::File::findFiles, false, "*.tmp").isEmpty()) << "step " << step;
            ++resavesWithLeftovers;
        }
        if (opened == oldProject)
            ++keptOld;
        else if (opened == newProject)
            ++becameNew;
        else
            ADD_FAILURE() << "killed at step " << step << ": the folder opens as neither project";
        // A second open of the same folder finds the same project.
        EXPECT_TRUE(contentOf(folder) == opened) << "step " << step;
    }
    EXPECT_TRUE(finished);
    // Guards the test's reach: a save with far fewer steps would pass the comparisons while trying
    // few points of interruption.
    EXPECT_GE(kills, 200);
    EXPECT_GE(resavesWithLeftovers, 1);
    EXPECT_GE(keptOld, 1);
    EXPECT_GE(becameNew, 1);
}
