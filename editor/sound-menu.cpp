/*
 * Builds the sound menu and translates the id it returns into a choice, and words the sample
 * messages. instrumentMenu and choiceFor must agree on the id ranges: fixed ids first, then
 * built-in rows from 100 and installed rows from 1000. Both get the built-in rows from
 * builtInSlots, so a row means the same slot in each.
 */
#include "editor/sound-menu.h"

#include "fx/stem-fx-params.h"
#include "instruments/instrument-slots.h"
#include "plugins/render-job-files.h"
#include "song/part-tag.h"

namespace soundmenu
{
std::vector<int> builtInSlots()
{
    std::vector<int> slots;
    // Slots without a name are left out, so a menu row is not always its slot number. If only
    // slots 0, 2 and 5 had names, row 1 would be slot 2.
    for (int slot = 0; slot < instrument_slots::kSlotCount; ++slot)
        if (renderjob::builtInInstrumentName(slot).isNotEmpty())
            slots.push_back(slot);
    return slots;
}

juce::PopupMenu instrumentMenu(bool originalSound, const juce::Array<juce::PluginDescription>& installed,
                               bool discoveryRunning, const juce::String& currentSound)
{
    // With the original sound in place nothing else is ticked, even when the caller passes a name.
    const auto isCurrent = [&](const juce::String& name) { return !originalSound && name == currentSound; };
    juce::PopupMenu menu;
    menu.addItem(kOriginalSoundId, "Original sound", true, originalSound);

    juce::PopupMenu builtIn;
    const auto slots = builtInSlots();
    for (size_t row = 0; row < slots.size(); ++row)
    {
        const auto name = renderjob::builtInInstrumentName(slots[row]);
        builtIn.addItem(kFirstBuiltInId + static_cast<int>(row), name, true, isCurrent(name));
    }
    menu.addSubMenu("VELTOR Tromz instruments", builtIn);

    juce::PopupMenu plugins;
    for (int row = 0; row < installed.size(); ++row)
        plugins.addItem(kFirstInstalledId + row, installed[row].name + " (" + installed[row].pluginFormatName + ")", true,
                        isCurrent(installed[row].name));
    // This entry shares its id with the one at the bottom of the menu, so either asks for a
    // rescan.
    if (installed.isEmpty())
        plugins.addItem(kRescanId, discoveryRunning ? "Scanning instruments..." : "Scan for installed instruments");
    menu.addSubMenu("Installed instruments", plugins);

    menu.addItem(kRescanId, "Scan for new plugins");
    return menu;
}

Choice choiceFor(int menuId, int installedCount)
{
    if (menuId == kOriginalSoundId)
        return { Choice::Kind::originalSound, -1 };
    if (menuId == kRescanId)
        return { Choice::Kind::rescan, -1 };
    const auto slots = builtInSlots();
    const int row = menuId - kFirstBuiltInId;
    // Ids outside the built-in rows fall through to the installed range: with 5 installed, id 1003
    // gives index 3. A dismissed menu returns 0, which fits neither range and ends as nothing.
    if (juce::isPositiveAndBelow(row, static_cast<int>(slots.size())))
        return { Choice::Kind::builtIn, slots[static_cast<size_t>(row)] };
    const int plugin = menuId - kFirstInstalledId;
    if (juce::isPositiveAndBelow(plugin, installedCount))
        return { Choice::Kind::installed, plugin };
    return {};
}

juce::String sampleChooserTitle(const Arrangement& song, int track, int part)
{
    const juce::String title = "Load a sample for ";
    const auto stem = stemName(track);
    if (part < 0 || !juce::isPositiveAndBelow(track, kTrackCount))
        return title + stem;
    // The range check above must come first, since track indexes the array here.
    const auto& parts = song.trackParts[static_cast<size_t>(track)];
    if (part < static_cast<int>(parts.size()))
        return title + partTag(static_cast<TrackId>(track), parts[static_cast<size_t>(part)]);
    return title + stem + " " + juce::String(part + 1);
}

juce::String sampleLoadedStatus(const Arrangement& song, int track, int part, const juce::File& sample)
{
    const juce::String title = "Load a sample for ";
    // The title here must match the one in sampleChooserTitle word for word; otherwise the search
    // finds nothing and the target comes out empty.
    const auto target = sampleChooserTitle(song, track, part).fromFirstOccurrenceOf(title, false, false);
    return sample.getFileName() + " loaded for " + target + ". Right-click USER to return to the original.";
}
} // namespace soundmenu
