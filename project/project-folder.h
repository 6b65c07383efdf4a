#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>
#include <vector>

// A project is a folder holding project.xml and one WAV file per recorded vocal take. Saving
// is all or nothing, even when the program dies half-way: the takes are written first under
// hidden pending names, then project.xml, which records each take's checksum, replaces the
// old one in one rename (the commit), and only then do the takes move into place. Opening a
// folder finishes a save that died after its commit: a take whose file does not match the
// checksum the document names, while its pending file does, moves into place first, so a
// folder always opens as the old project or the new one. Saves and opens of one folder take
// turns, across processes, so an open never finishes or removes the pending takes of a save
// still running in another studio.
namespace projectfolder
{
inline constexpr const char* kDocumentFileName = "project.xml";
inline constexpr const char* kRootType = "VELTORProject";
inline constexpr int kMostVocalSlots = 8;

/** Documents/VELTOR Tromz Projects, created when missing. */
juce::File defaultProjectsFolder();

/** "vocal_<slot>.wav". */
juce::String vocalFileName(int slot);

/** Writes one take into the file it is given; false when it could not. */
using TakeWriter = std::function<bool(const juce::File&)>;

struct TakeToSave
{
    int slot = 0;
    TakeWriter write;
};

/**
    Saves the document and the takes into the folder (created when missing). Take files of
    slots that hold no take now are left as they are. False when any step failed, or another
    studio kept the folder busy: before the commit nothing of the folder has changed.
*/
bool save(const juce::File& folder, juce::ValueTree document, const std::vector<TakeToSave>& takes);

/** What an open found in the folder. */
struct OpenedProject
{
    /** The "VELTORProject" document; invalid when the folder holds none that can be read. */
    juce::ValueTree document;
    /** The vocal slots the project has. */
    int vocalSlots = 0;
    /** The take file of each slot, or an invalid File when the slot has no take. */
    std::array<juce::File, kMostVocalSlots> takeFiles;
};

/** Reads project.xml (refusing any other root) and finishes an interrupted save; opens
    nothing while another studio keeps the folder busy. The slots are the document's
    "numVocals" (at most 8); a count of 0 or less, or none, gives as many as the highest take
    file found. Every slot whose take file is there gets it, also a file changed since the save. */
OpenedProject open(const juce::File& folder);

/** A document's value of a property as text, and the name of the checksum property of a slot. */
juce::String takeChecksumProperty(int slot);
} // namespace projectfolder
