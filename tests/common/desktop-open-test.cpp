#include "common/desktop-open.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// A stand-in for the desktop's opener, first on PATH: it writes how many arguments it got and
// each of them to the file OPENER_LOG names, whole (written aside, then renamed).
juce::File installFakeOpener()
{
    const auto bin = sandbox::freshFolder("opener-bin");
    const auto opener = bin.getChildFile("xdg-open");
    opener.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$OPENER_LOG.part\" && mv \"$OPENER_LOG.part\" \"$OPENER_LOG\"\n",
                           false, false, "\n");
    opener.setExecutePermission(true);
    return bin;
}

/** PATH with the fake opener first and OPENER_LOG set, for one test. */
class FakeOpener
{
public:
    FakeOpener() : oldPath(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin")
    {
        log = sandbox::freshFolder("opener-log").getChildFile("opened.txt");
        setenv("PATH", (installFakeOpener().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
        setenv("OPENER_LOG", log.getFullPathName().toRawUTF8(), 1);
    }
    ~FakeOpener()
    {
        setenv("PATH", oldPath.toRawUTF8(), 1);
        unsetenv("OPENER_LOG");
    }

    /** What the opener was given, once it has written it (an empty list if it never ran). */
    juce::StringArray opened() const
    {
        // The opener is a detached grandchild: the log appears when it has run.
        for (int wait = 0; wait < 1000 && !log.existsAsFile(); ++wait)
            juce::Thread::sleep(20);
        juce::StringArray lines;
        lines.addLines(log.loadFileAsString());
        lines.removeEmptyStrings(false);
        return lines;
    }

private:
    juce::String oldPath;
    juce::File log;
};
} // namespace

TEST(DesktopOpen, aRevealOpensTheFolderThatHoldsTheTarget)
{
    const auto root = sandbox::freshFolder("reveal");
    const auto folder = root.getChildFile("Exports");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("beat.wav");
    ASSERT_TRUE(file.replaceWithText("RIFF"));
    const std::pair<juce::File, juce::File> rows[] = {
        { folder, folder },
        { file, folder },
        { folder.getChildFile("missing.wav"), folder },
        { folder.getChildFile("gone/deeper/beat.wav"), folder },
    };
    for (const auto& [target, expected] : rows)
        EXPECT_EQ(folderToReveal(target), expected) << target.getFullPathName();
}

TEST(DesktopOpen, aFolderNameThatAShellWouldRunReachesTheOpenerAsItStands)
{
    const FakeOpener opener;
    const auto root = sandbox::freshFolder("hostile-names");
    const auto marker = root.getChildFile("ran");
    const juce::String name = "beats \"$(touch '" + marker.getFullPathName() + "')\" `touch '" + marker.getFullPathName() + "'`";
    const auto folder = root.getChildFile(name);
    ASSERT_TRUE(folder.createDirectory());

    ASSERT_TRUE(revealInFileManager(folder.getChildFile("VELTOR Beat.wav")));
    EXPECT_EQ(opener.opened().joinIntoString("\n"), "1\n" + folder.getFullPathName());
    EXPECT_FALSE(marker.exists());
}

TEST(DesktopOpen, anOpenerThatCannotStartIsReported)
{
    EXPECT_FALSE(launchDetached({ sandbox::freshFolder("no-opener").getChildFile("xdg-open").getFullPathName().toStdString() }));
    EXPECT_FALSE(launchDetached({}));
    EXPECT_FALSE(revealInFileManager(juce::File()));
}
