#include "genres/genre-folders.h"

#include "common/atomic-text-file.h"
#include "common/folder-listing.h"
#include "common/paths.h"
#include "genres/genre-vocabulary.h"
#include "genres/safe-file-names.h"

namespace
{
constexpr const char* kFallbackFolderName = "Trap";
constexpr const char* kFallbackGenreName = "trap";
// Besides letters and digits, the marks a genre name may keep in its folder name.
constexpr const char* kFolderNameMarks = " -_&+'(),.!";
constexpr const char* kGenreNote = "Stylistic climate learning only. Does not store or copy melodies.";

struct GenreFolderGuard
{
    juce::CriticalSection lock;
    bool foldersEnsured = false;
};

GenreFolderGuard& guard()
{
    static GenreFolderGuard instance;
    return instance;
}

// The folder name for a genre name, or empty when the name cannot be a safe folder name.
juce::String safeFolderNameFor(const juce::String& genre)
{
    if (const auto* row = findGenreEntry(genre))
        return row->folder;
    // "~name" and ".." name places outside the genres folder: refuse them before the
    // character filter could turn them into harmless-looking names.
    const auto trimmed = genre.trim();
    if (trimmed.isEmpty() || juce::String(".~/\\").containsChar(trimmed[0]))
        return {};
    auto name = safenames::keepSafeCharacters(trimmed, kFolderNameMarks);
    return safenames::isUsableComponent(name) ? name : juce::String();
}

// Writes the file only when it is missing (a folder of that name counts as missing, and the
// write then fails harmlessly): what the user or the chart study wrote stays.
void writeWhenMissing(const juce::File& file, const juce::String& text)
{
    if (file.existsAsFile())
        return;
    atomicfile::replaceText(file, text);
}

juce::String kitsReadme(const juce::String& label)
{
    return "Drop drum kit folders or one-shot WAVs for " + label
        + " here.\nVELTOR Tromz prefers these samples when this genre is selected.\nSupported: .wav .aif .aiff .flac\n";
}

juce::String chartsReadme(const juce::String& label)
{
    const juce::String emDash(juce::CharPointer_UTF8("\xe2\x80\x94"));
    return "Chart / climate snapshots for " + label
        + ".\nUpdated when you run CHARTS. Learning improves loops and melodies over time\nusing stylistic hints (BPM, energy, density) "
        + emDash + " never copies copyrighted melodies.\n";
}

juce::String createdGenreJson(const juce::String& name)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("family", name);
    object->setProperty("label", genreLabel(name));
    object->setProperty("folder", genreFolderName(name));
    object->setProperty("updatedMs", static_cast<juce::int64>(0));
    object->setProperty("learnCount", 0);
    object->setProperty("note", kGenreNote);
    return juce::JSON::toString(juce::var(object.release()), true);
}

juce::String topSongsSkeleton(const juce::String& name)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("family", name);
    object->setProperty("updatedMs", static_cast<juce::int64>(0));
    object->setProperty("songs", juce::Array<juce::var> {});
    return juce::JSON::toString(juce::var(object.release()), true);
}
} // namespace

juce::File genresFolder()
{
    return paths::studioDocumentsFolder().getChildFile(kGenresFolderName);
}

juce::String genreFolderName(const juce::String& genre)
{
    auto name = safeFolderNameFor(genre);
    return name.isEmpty() ? juce::String(kFallbackFolderName) : name;
}

juce::String genreNameOf(const juce::String& text)
{
    auto id = normaliseGenreId(text);
    return id.isNotEmpty() ? id : canonicaliseGenreAliasesShort(text);
}

juce::File genreFolder(const juce::String& genre)
{
    auto name = genreNameOf(genre);
    auto folder = safenames::childInside(genresFolder(), genreFolderName(name.isNotEmpty() ? name : genre));
    return folder == juce::File() ? genresFolder().getChildFile(kFallbackFolderName) : folder;
}

juce::File safeGenreFolderFor(const juce::String& genreName)
{
    return safenames::childInside(genresFolder(), safeFolderNameFor(genreName));
}

juce::CriticalSection& genreFolderLock()
{
    return guard().lock;
}

void createGenreFolder(const juce::String& genre)
{
    auto name = genreNameOf(genre);
    if (name.isEmpty())
        name = kFallbackGenreName;

    // A name that cannot be a safe folder name makes nothing at all.
    auto folder = safeGenreFolderFor(name);
    if (folder == juce::File())
        return;

    auto kits = folder.getChildFile(kKitsFolderName);
    auto charts = folder.getChildFile(kChartsFolderName);
    folder.createDirectory();
    kits.createDirectory();
    charts.createDirectory();

    const auto label = genreLabel(name);
    writeWhenMissing(kits.getChildFile(kReadmeFileName), kitsReadme(label));
    writeWhenMissing(charts.getChildFile(kReadmeFileName), chartsReadme(label));
    writeWhenMissing(folder.getChildFile(kGenreJsonFileName), createdGenreJson(name));
    writeWhenMissing(folder.getChildFile(kTopSongsFileName), topSongsSkeleton(name));
}

void ensureGenreFolders()
{
    const juce::ScopedLock hold(genreFolderLock());
    if (guard().foldersEnsured)
        return;
    genresFolder().createDirectory();
    for (const auto& row : GenreTable)
        createGenreFolder(row.id);
    // Set even after a failure, so that a process tries once.
    guard().foldersEnsured = true;
}

void ensureGenreFolder(const juce::String& genre)
{
    ensureGenreFolders();
    auto name = genreNameOf(genre);
    if (name.isEmpty())
        return;
    const juce::ScopedLock hold(genreFolderLock());
    createGenreFolder(name);
}

juce::Array<juce::File> listKitFolders()
{
    juce::Array<juce::File> kits;
    auto root = genresFolder();
    if (!root.isDirectory())
        return kits;

    for (const auto& genre : folderlisting::subFoldersOf(root))
        if (auto kitFolder = genre.getChildFile(kKitsFolderName); kitFolder.isDirectory())
            kits.add(kitFolder);
    return kits;
}
