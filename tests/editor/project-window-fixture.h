#pragma once

#include "editor/veltor-tromz-editor.h"
#include "processor/processor-test-support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The window over a real processor, with its file dialogs, EXPORT's menu and the file manager
// answered by the test: each request is recorded with the callback that takes the answer.
namespace projectwindow
{
struct Dialog
{
    FileDialogRequest request;
    std::function<void(const juce::File&)> answer;
};

/** What the file manager was asked to show, and the status line at that moment (the window's
    timer may rewrite the line soon after). */
struct Reveal
{
    juce::File target;
    juce::String status;

    bool operator==(const Reveal& other) const { return target == other.target && status == other.status; }
};

struct Menu
{
    juce::PopupMenu menu;
    std::function<void(int)> choose;
};

class ProjectWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        studio = std::make_unique<VeltorTromzProcessor>();
        processortest::drainPool(*studio);
    }

    static void TearDownTestSuite()
    {
        processortest::drainPool(*studio);
        studio.reset();
    }

    void SetUp() override { window = openWindow(*studio); }

    void TearDown() override { window.reset(); }

    std::unique_ptr<VeltorTromzEditor> openWindow(VeltorTromzProcessor& processor)
    {
        auto opened = std::make_unique<VeltorTromzEditor>(processor);
        opened->showFileDialog = [this](const FileDialogRequest& request, std::function<void(const juce::File&)> answer) {
            dialogs.push_back({ request, std::move(answer) });
        };
        opened->showExportMenuAt = [this](const juce::PopupMenu& menu, std::function<void(int)> choose) {
            menus.push_back({ menu, std::move(choose) });
        };
        opened->revealExport = [this, window = opened.get()](const juce::File& target) {
            revealed.push_back({ target, window->statusLabel.getText() });
        };
        return opened;
    }

    juce::String status() const { return window->statusLabel.getText(); }

    static inline std::unique_ptr<VeltorTromzProcessor> studio;
    std::unique_ptr<VeltorTromzEditor> window;
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::vector<Reveal> revealed;
};
} // namespace projectwindow
