#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The time estimate of one fresh local render: five stages (setup, planning, render,
    transcription, finishing) and how far the current one has come. Times in seconds. */
struct RenderEstimate
{
    std::array<double, 5> stageSeconds {};
    double total = 1.0;
    double phaseStart = 0.0;
    double lastLogRead = -1.0;
    double fraction = -1.0;
    int phase = 0; // 0 setup, 1 planning, 2 render; only ever moves forward
    int lastPercent = 0;
};

/** What earlier takes of the same duration and planner setting measured, newest first. */
struct RenderHistory
{
    std::vector<double> renderSeconds;
    std::vector<double> transcriptionSeconds;
};

/** The default stages for a request, adjusted by the medians of the history. */
RenderEstimate estimateStages(int durationSeconds, bool planner, const RenderHistory& history, double now);

/** Reads the request (duration, planner) and the history of <renderer>/Takes, then estimates. */
RenderEstimate estimateRenderStages(const juce::File& jobFile, const juce::File& renderer, double now);

/** The status line, e.g. "~42% complete  |  ETA ~3m 5s"; the shown percentage never drops. */
juce::String formatProgressEta(RenderEstimate& estimate, double now, double fraction);

/** The larger of `fraction` and every counter "x/y [" of the text with 0 < x/y ≤ 1. */
double progressFromLogText(const juce::String& text, double fraction);

/** progressFromLogText over the last 4,096 bytes of the take's render.log. */
double readRenderProgress(const juce::File& takeFolder, double fraction);

/** Advances the phase from a status message, reads render.log when due, and returns the
    status line. */
juce::String updateRenderProgress(RenderEstimate& estimate, const juce::String& message, const juce::File& takeFolder,
                                  double now);

/** Seconds of the high-resolution millisecond counter. */
double secondsNow();
