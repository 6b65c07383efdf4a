/*
 * Answers one question per control from a snapshot of the activity; a loaded neural take is the
 * only thing that keeps play usable during an engine run.
 */
#include "editor/generation-controls.h"

namespace generationcontrols
{
bool isEnabled(Rule rule, const Activity& activity)
{
    const bool idle = !activity.engineRunning;
    switch (rule)
    {
        case Rule::play: return idle || activity.neuralTake;
        case Rule::idle: return idle;
        case Rule::idleNotExporting: return idle && !activity.exporting;
        case Rule::idleWithoutTake: return idle && !activity.neuralTake;
        case Rule::idleNotRecording: return idle && !activity.recording;
    }
    // Reached only by a value outside the enum, which then follows the plain idle rule.
    return idle;
}
} // namespace generationcontrols
