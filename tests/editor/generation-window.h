#pragma once

#include "account/message-loop.h"
#include "editor/veltor-tromz-editor.h"
#include "neural/take-files.h"
#include "processor/processor-test-support.h"

#include <mutex>
#include <vector>

// A studio and its window for the GENERATE tests: an empty renderer folder, no generation
// address in the environment (the tests choose the local renderer themselves), and helpers to install the neural engine's stand-in scripts and
// to tick the window until the engine is done.
namespace generationtest
{
using accounttests::ScopedVariable;

inline constexpr const char* kToken = "tok-1";
inline constexpr const char* kPython = "/usr/bin/python3";

/** The renderer as an installed one looks: the stand-in scripts and runtime.json naming the
    system's Python for rendering and transcription. */
inline void installStandIns(const juce::File& renderer)
{
    const juce::File standIns(VELTOR_NEURAL_STAND_INS);
    for (const char* script : { "render.py", "adjust_audio.py", "transcribe.py", "stand_in_common.py" })
        ASSERT_TRUE(standIns.getChildFile(script).copyFileTo(renderer.getChildFile(script)));
    auto* runtime = new juce::DynamicObject();
    runtime->setProperty("python", kPython);
    runtime->setProperty("transcription_python", kPython);
    ASSERT_TRUE(takefiles::writeObject(renderer.getChildFile(takefiles::kRuntimeFile), juce::var(runtime)));
}

/** A saved take in the renderer's take folders whose result.json names a mix that is no
    audio at all; an invalid File when it could not be written. */
inline juce::File damagedTakeFolder(const juce::File& renderer)
{
    const auto take = takefiles::createTakeFolder(renderer);
    if (take == juce::File())
        return {};
    const auto mix = take.getChildFile("mix.wav");
    const auto result = "{\"success\": true, \"path\": " + juce::JSON::toString(mix.getFullPathName()) + "}";
    if (!mix.replaceWithText("not audio at all") || !take.getChildFile("result.json").replaceWithText(result))
        return {};
    return take;
}

struct Studio
{
    Studio()
    {
        renderer.deleteRecursively();
        renderer.createDirectory();
    }

    ~Studio()
    {
        processor.neuralEngine.cancel();
        processor.neuralEngine.stopThread(-1);
    }

    juce::Array<juce::File> takeFolders() const
    {
        return renderer.getChildFile(takefiles::kTakesFolderName).findChildFiles(juce::File::findDirectories, false);
    }

    /** Runs the message loop and the window's timer until the condition holds. */
    template <typename Condition>
    bool tickUntil(Condition condition)
    {
        return processortest::pumpUntil([&] {
            window.timerCallback();
            return condition();
        });
    }

    bool tickUntilEngineIdle()
    {
        return tickUntil([this] { return !processor.neuralEngine.isThreadRunning(); });
    }

    ScopedVariable noGenerationUrl { "VELTOR_GENERATION_URL", "" };
    VeltorTromzProcessor processor;
    VeltorTromzEditor window { processor };
    const juce::File renderer = processor.neuralEngine.getRendererFolder();
};

/** Every status text the engine set, in order, from whichever thread set it. */
struct StatusLog
{
    explicit StatusLog(NeuralBeatEngine& engine)
    {
        engine.setStatusObserver([this](const juce::String& text) {
            const std::lock_guard lock(mutex);
            lines.push_back(text);
        });
    }

    std::vector<juce::String> seen()
    {
        const std::lock_guard lock(mutex);
        return lines;
    }

    std::mutex mutex;
    std::vector<juce::String> lines;
};
} // namespace generationtest
