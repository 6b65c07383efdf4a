/*
 * Checks how a window settings file is judged and moved out of the way. A readable or absent file
 * is left alone; a damaged one, or a FIFO or folder in its place, is renamed beside itself with
 * its contents kept. setAsideWhenDamaged returns true when nothing damaged is left at the path,
 * and false when the damage had to stay. Tests that write files use a fresh sandbox folder, so
 * leftovers of other cases do not change the names they expect.
 */
#include "processor/window-settings.h"

#include "genres/take-logs.h"
#include "settings-fixtures.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
juce::PropertiesFile::Options optionsIn(const juce::File& folder)
{
    auto options = windowsettings::storageOptions("VELTOR Tromz");
    // JUCE takes an absolute path as it stands instead of placing it under the usual folder, so
    // only the location changes and the file name stays.
    options.folderName = folder.getFullPathName();
    return options;
}

juce::MemoryBlock bytesOf(const std::string& text)
{
    // The length is passed along, so zero bytes inside the binary fixture are compared too.
    return juce::MemoryBlock(text.data(), text.size());
}
} // namespace

TEST(WindowSettings, theWrappersFileLivesInTheConfigFolder)
{
    const auto file = windowsettings::storageOptions("VELTOR Tromz").getDefaultFile();
    EXPECT_EQ(file, sandbox::root().getChildFile(".config").getChildFile("VELTOR Tromz.settings"));
}

TEST(WindowSettings, aFileTheFrameworkWroteOrNoFileIsLeftAlone)
{
    const auto folder = sandbox::freshFolder("settings-good");
    const auto options = optionsIn(folder);
    const auto file = options.getDefaultFile();
    // Nothing has been written yet: an absent file counts as success.
    EXPECT_TRUE(windowsettings::setAsideWhenDamaged(file));

    {
        // The block destroys the PropertiesFile before the checks, so it cannot write the file
        // again behind them.
        juce::PropertiesFile settings(options);
        juce::XmlElement setup("DEVICESETUP");
        // An accented letter, angle brackets and XML nested in a value are legitimate, and a check
        // that is too strict would refuse them.
        setup.setAttribute("audioOutputDeviceName", juce::String::fromUTF8("Caf\xc3\xa9 <Out>"));
        settings.setValue("audioSetup", &setup);
        settings.setValue("windowX", 120);
        settings.setValue("filterState", juce::MemoryBlock("state", 5).toBase64Encoding());
        ASSERT_TRUE(settings.save());
    }
    EXPECT_EQ(windowsettings::findDamage(file), juce::String());
    EXPECT_TRUE(windowsettings::setAsideWhenDamaged(file));
    EXPECT_TRUE(file.existsAsFile());
    // A count of 1 shows that no second file was left beside the good one.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST(WindowSettings, aDamagedFileIsSetAsideWholeWithALineInTheLog)
{
    auto cases = settingsfixture::damagedSettingsFiles();
    cases.push_back({ "another program's XML", "<OTHER/>" });
    cases.push_back({ "cut short inside a quoted value", "<PROPERTIES><VALUE name=\"windowX\" val=\"1" });
    // C0 80 is an overlong form of zero, and F0 opens a four-byte sequence that the closing quote
    // cuts short.
    cases.push_back({ "a value that is not UTF-8", "<PROPERTIES><VALUE name=\"lastStateFile\" val=\"/x/\xc0\x80\xf0\"/></PROPERTIES>" });
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without an empty folder, the second case would find the .damaged name taken and get a
        // numbered one.
        const auto folder = sandbox::freshFolder("settings-damaged");
        const auto file = optionsIn(folder).getDefaultFile();
        ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()));

        EXPECT_TRUE(windowsettings::findDamage(file).isNotEmpty());
        EXPECT_TRUE(windowsettings::setAsideWhenDamaged(file));
        EXPECT_FALSE(file.exists());
        juce::MemoryBlock kept;
        ASSERT_TRUE(file.getSiblingFile("VELTOR Tromz.settings.damaged").loadFileAsData(kept));
        EXPECT_EQ(kept, bytesOf(c.bytes));
        const auto log = compositionTraceFile().loadFileAsString();
        EXPECT_TRUE(log.contains(file.getFullPathName() + " could not be read")) << log.getLastCharacters(300);
    }
}

TEST(WindowSettings, anEarlierDamagedFileIsKeptToo)
{
    const auto folder = sandbox::freshFolder("settings-twice");
    const auto file = optionsIn(folder).getDefaultFile();
    // Both texts are tags cut short. The second finds the first one's name taken and must get "
    // (2)" instead of replacing it.
    for (const char* text : { "<first", "<second" })
    {
        ASSERT_TRUE(file.replaceWithText(text));
        EXPECT_TRUE(windowsettings::setAsideWhenDamaged(file));
    }
    EXPECT_EQ(file.getSiblingFile("VELTOR Tromz.settings.damaged").loadFileAsString(), "<first");
    EXPECT_EQ(file.getSiblingFile("VELTOR Tromz.settings.damaged (2)").loadFileAsString(), "<second");
}

TEST(WindowSettings, aFifoOrAFolderInPlaceOfTheFileIsSetAsideWithoutBlocking)
{
    const auto fifoFolder = sandbox::freshFolder("settings-fifo");
    const auto fifo = optionsIn(fifoFolder).getDefaultFile();
    // A plain open for reading blocks until somebody opens the FIFO for writing, which nobody does
    // here, so the test would hang.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE(windowsettings::setAsideWhenDamaged(fifo));
    EXPECT_FALSE(fifo.exists());

    const auto folderFolder = sandbox::freshFolder("settings-folder");
    const auto folder = optionsIn(folderFolder).getDefaultFile();
    ASSERT_TRUE(folder.createDirectory());
    EXPECT_TRUE(windowsettings::setAsideWhenDamaged(folder));
    EXPECT_TRUE(folder.getSiblingFile("VELTOR Tromz.settings.damaged").isDirectory());
}

TEST(WindowSettings, aDamagedFileThatCannotBeMovedIsNotToBeRead)
{
    const auto folder = sandbox::freshFolder("settings-locked");
    const auto file = optionsIn(folder).getDefaultFile();
    ASSERT_TRUE(file.replaceWithText("<PROPERTIES><?\?>x</PROPERTIES>"));
    // A rename needs write permission on the folder, not on the file, so the file stays readable
    // but cannot be moved.
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0500), 0);
    if (folder.getChildFile("probe").create().wasOk())
    {
        ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
        GTEST_SKIP() << "running as root: a read-only folder still takes new files";
    }
    EXPECT_FALSE(windowsettings::setAsideWhenDamaged(file));
    EXPECT_TRUE(file.existsAsFile());
    ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
}
