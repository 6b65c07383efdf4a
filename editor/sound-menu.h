#pragma once

#include "song/arrangement.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The SOUND chip's menu and the sample chooser's name: which sounds a MELODY part is offered,
// and what a chosen item asks for.
namespace soundmenu
{
inline constexpr int kDismissedId = 0;
inline constexpr int kOriginalSoundId = 1;
inline constexpr int kRescanId = 2;
inline constexpr int kFirstBuiltInId = 100;
inline constexpr int kFirstInstalledId = 1000;
/** The menu's width against the right end of the lane. */
inline constexpr int kMenuTargetWidth = 220;

/** The built-in SoundFont slots offered, in menu order (row r has id 100 + r). */
std::vector<int> builtInSlots();

/** "Original sound" (ticked when the part has no replacement), the built-in instruments, the
    installed ones (or one rescan item while the list is empty), and "Scan for new plugins". The
    sound that replaces the part's original, when one does, is ticked by its name. */
juce::PopupMenu instrumentMenu(bool originalSound, const juce::Array<juce::PluginDescription>& installed,
                               bool discoveryRunning, const juce::String& currentSound = {});

/** What a chosen menu id asks for. */
struct Choice
{
    enum class Kind
    {
        nothing,
        originalSound,
        rescan,
        builtIn,   // index: the SoundFont slot
        installed, // index: the row of the captured list
    };
    Kind kind = Kind::nothing;
    int index = -1;
};

Choice choiceFor(int menuId, int installedCount);

/** The sample chooser's title: "Load a sample for " and the part's tag, or the stem name and
    the part number for a part the song does not have, or the stem name for the whole lane. */
juce::String sampleChooserTitle(const Arrangement& song, int track, int part);

/** The status line once a sample plays on a lane or a part: its file and where it plays. */
juce::String sampleLoadedStatus(const Arrangement& song, int track, int part, const juce::File& sample);
} // namespace soundmenu
