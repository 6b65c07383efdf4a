/*
 * Checks the naming and path rules behind the project dialogs with tables of inputs and expected
 * results: the proposed folder name, and the folder a chosen path stands for when saving and when
 * opening. The paths are made up.
 */
#include "editor/project-dialogs.h"

#include <gtest/gtest.h>

TEST(ProjectDialogs, theProposedNameIsTheLocalDateAndTime)
{
    // Months count from 0, so 2 is March, 11 is December and 0 is January. Single digits are
    // padded with a zero.
    const std::pair<juce::Time, const char*> cases[] {
        { juce::Time(2026, 2, 3, 14, 5, 9), "Project_2026-03-03_140509" },
        { juce::Time(2025, 11, 31, 23, 59, 59), "Project_2025-12-31_235959" },
        { juce::Time(2027, 0, 1, 0, 0, 0), "Project_2027-01-01_000000" },
    };
    for (const auto& [time, expected] : cases)
        EXPECT_EQ(projectdialogs::defaultProjectName(time), expected);
}

TEST(ProjectDialogs, aChosenProjectFileStandsForItsFolder)
{
    const juce::File folder("/projects/Night Drive");
    struct Case
    {
        const char* chosen;
        juce::File saved;
        juce::File opened;
    };
    // Saving takes the parent of a chosen .xml whatever its name or case. Opening does so only for
    // project.xml in lower case, and a .wav is left as chosen by both.
    const Case cases[] {
        { "/projects/Night Drive", folder, folder },
        { "/projects/Night Drive/project.xml", folder, folder },
        { "/projects/Night Drive/Project.XML", folder, folder.getChildFile("Project.XML") },
        { "/projects/Night Drive/notes.xml", folder, folder.getChildFile("notes.xml") },
        { "/projects/Night Drive/beat.wav", folder.getChildFile("beat.wav"), folder.getChildFile("beat.wav") },
    };
    for (const auto& testCase : cases)
    {
        EXPECT_EQ(projectdialogs::folderToSave(juce::File(testCase.chosen)), testCase.saved) << testCase.chosen;
        EXPECT_EQ(projectdialogs::folderToOpen(juce::File(testCase.chosen)), testCase.opened) << testCase.chosen;
    }
}
