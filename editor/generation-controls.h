#pragma once

// Which top-bar controls may be used while the engine works, an export runs or a vocal take
// is recorded: a running engine job owns the song, so nothing may change it underneath.
namespace generationcontrols
{
/** What the controls depend on, read once per timer tick. */
struct Activity
{
    bool engineRunning = false;
    bool neuralTake = false;
    bool exporting = false;
    bool recording = false;
};

enum class Rule
{
    play,              // while the engine runs, only a loaded take can be played
    idle,              // not while the engine runs
    idleNotExporting,  // nor while an export runs
    idleWithoutTake,   // nor while a neural take is loaded (the history and FX of a composed song)
    idleNotRecording,  // nor while a vocal take is recorded
};

bool isEnabled(Rule rule, const Activity& activity);
} // namespace generationcontrols
