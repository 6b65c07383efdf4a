#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// Every folder the studio reads or writes comes from here, so that pointing HOME and
// TMPDIR somewhere else moves all of them (the tests rely on that).
namespace paths
{
inline constexpr const char* kProductName = "VELTOR Tromz";
inline constexpr const char* kProjectsFolderName = "VELTOR Tromz Projects";
inline constexpr const char* kReferencesFolderName = "VELTOR Tromz References";
inline constexpr const char* kLearningFolderName = "AudioLearning";
inline constexpr const char* kResourcesFolderName = "Resources";
inline constexpr const char* kInstrumentServiceName = "VELTOR Instrument Service";
inline constexpr const char* kInstrumentLibraryFolderName = "InstrumentLibrary";
inline constexpr const char* kRendersFolderName = "Renders";
inline constexpr const char* kNeuralRendererFolderName = "NeuralRenderer";
inline constexpr const char* kTakesFolderName = "Takes";

/** The user's documents folder (XDG documents folder, else ~/Documents). */
juce::File documentsFolder();

/**
    While one lives on a thread, that thread's lookups of the folders named in user-dirs.dirs
    (documents, downloads, configuration) check the file and HOME only the first time: later
    lookups give the same folders. For one piece of work, such as a start or a composition,
    that asks for the documents folder many times and should see one set of folders
    throughout. Nested snapshots keep the outermost one's folders.
*/
class FolderSnapshot
{
public:
    FolderSnapshot();
    ~FolderSnapshot();

    FolderSnapshot(const FolderSnapshot&) = delete;
    FolderSnapshot& operator=(const FolderSnapshot&) = delete;

    struct Kept
    {
        // The documents and the configuration folder.
        std::array<std::optional<juce::File>, 2> folders;
        std::optional<std::optional<juce::String>> userDirsText;
    };

    /** What the outermost snapshot of this thread keeps; nullptr outside every snapshot. */
    static Kept* keptOnThisThread();

private:
    FolderSnapshot* outer = nullptr;
    Kept kept;
};

/** ~/Documents/VELTOR Tromz: logs, genres, profiles, learning, 808 data, preferences, ads. */
juce::File studioDocumentsFolder();

/** ~/Documents/VELTOR Tromz/AudioLearning: one folder per genre of imported reference audio
    and what the learning pass measured there. Not created here. */
juce::File learningFolder();

/** ~/Documents/VELTOR Tromz Projects: the user's project folders. */
juce::File projectsFolder();

/** The user's downloads folder: XDG_DOWNLOAD_DIR from ~/.config/user-dirs.dirs, else ~/Downloads. */
juce::File downloadsFolder();

/** Downloads/VELTOR Tromz References: reference audio, one sub-folder per genre. */
juce::File referencesFolder();

/** $XDG_DATA_HOME/VELTOR Tromz (default ~/.local/share/VELTOR Tromz): renderer, instrument library. */
juce::File applicationSupportFolder();

/** The application support folder's InstrumentLibrary: plug-in catalogues and part renders. */
juce::File instrumentLibraryFolder();

/** The instrument library's Renders: one job folder per part rendered for a composed beat. */
juce::File instrumentRendersFolder();

/** The application support folder's NeuralRenderer: runtime files and the take folders. */
juce::File neuralRendererFolder();

/** The neural renderer's Takes: one folder per generated take. */
juce::File neuralTakesFolder();

/** ~/.config/VELTOR Tromz: charts.json, artist_top_songs.json, user_kits_path.txt, Tools. */
juce::File userApplicationDataFolder();

/** $TMPDIR, else /tmp. */
juce::File temporaryFolder();

/** The Resources folder next to the running executable (or the one it runs from). */
juce::File resourcesFolder();

/**
 * The Resources folder for a program in the given folder: its "Resources" child, or the
 * folder itself when the program lives inside Resources (as the instrument service does).
 */
juce::File resourcesFolderFor(const juce::File& executableFolder);

/** The instrument service program inside the Resources folder. */
juce::File instrumentServiceExecutable();
} // namespace paths
