/*
 * Reads and writes the small files in which a discovery pass keeps its results, and answers what
 * the pass needs to know about one identifier: its key, its stamp and whether it is hidden. Stamps
 * come in two steps: folderStamp covers a format's folders, and its result is handed to
 * identifierStamp for each plug-in. Reading goes through the guarded JSON and XML readers and
 * turns failure into an empty value or nullopt, while both writers replace a file through
 * atomicfile. No state is kept between calls.
 */
#include "plugins/library-files.h"

#include "common/atomic-file.h"
#include "common/atomic-text-file.h"
#include "common/file-times.h"
#include "common/guarded-json.h"
#include "common/guarded-xml.h"
#include "common/paths.h"
#include "common/text-hash.h"
#include "project/plugin-fx-tree.h"

#include <algorithm>

namespace pluginlibrary
{
namespace
{
constexpr const char* kOwnBuildWord = "VELTOR";
// The studio's own Audio Unit builds, whose identifiers need not carry the product word.
constexpr const char* kOwnAudioUnitCodes[] { "aumu,VrT2,Qnby", "aumu,VrTz,Qnby" };
// Compared with the end of the identifier, case included; the comma keeps a longer last code that
// merely ends in these letters from matching.
constexpr const char* kSystemEffectSuffix = ",appl";
constexpr const char* kModuleInfoPath = "Contents/Resources/moduleinfo.json";
constexpr const char* kAudioModuleClass = "Audio Module Class";
constexpr const char* kInstrumentSubCategory = "Instrument";
constexpr const char* kScanningPrefix = "Scanning: ";
} // namespace

juce::File libraryFolder(bool effects)
{
    const auto folder = paths::instrumentLibraryFolder();
    return effects ? folder.getChildFile(kEffectsFolderName) : folder;
}

juce::File instrumentHelperPath()
{
    return paths::instrumentServiceExecutable();
}

juce::String pluginKey(const juce::String& formatName, const juce::String& identifier)
{
    // Joined without a separator. The result names files on disk as well as cache entries, so a
    // change to the order or the hash would leave the stored descriptions and stamps unfound.
    return texthash::hashTextHex(formatName + identifier);
}

bool isPathIdentifier(const juce::String& identifier)
{
    return identifier.startsWithChar('~') || identifier.startsWithChar('/');
}

int64_t folderStamp(const juce::FileSearchPath& searchPath)
{
    // Adding makes the order of the folders irrelevant: times of 1000 and 2500 give 3500, and a
    // change of the second to 2600 gives 3600.
    int64_t sum = 0;
    for (int index = 0; index < searchPath.getNumPaths(); ++index)
        sum += filetimes::modificationTimeMilliseconds(searchPath[index]);
    return sum;
}

int64_t identifierStamp(const juce::String& identifier, int64_t formatFolderStamp)
{
    return isPathIdentifier(identifier) ? filetimes::modificationTimeMilliseconds(juce::File(identifier))
                                        : formatFolderStamp;
}

bool isOwnBuild(const juce::String& identifier)
{
    // A path is judged by the plug-in's own name: a folder above it that happens to hold the
    // word must not hide every plug-in in it.
    const auto name = isPathIdentifier(identifier) ? identifier.fromLastOccurrenceOf("/", false, false) : identifier;
    // The product word matches in any case, the codes only exactly. An Audio Unit identifier is
    // not a path, so it is searched whole and a code is found wherever it stands.
    return name.containsIgnoreCase(kOwnBuildWord)
           || std::any_of(std::begin(kOwnAudioUnitCodes), std::end(kOwnAudioUnitCodes),
                          [&name](const char* code) { return name.contains(code); });
}

std::optional<bool> vst3BundleDeclaresInstrument(const juce::File& bundle)
{
    const auto info = guardedjson::readFile(bundle.getChildFile(kModuleInfoPath));
    // Indexing a var that holds no object gives a void var, whose getArray is null, so an
    // unreadable file and an absent key both end in nullopt here.
    const auto* classes = info["Classes"].getArray();
    if (classes == nullptr || classes->isEmpty())
        return std::nullopt;

    // Stays empty until an audio module class is seen, which keeps "declares no instrument"
    // (false) apart from "says nothing about it" (nullopt).
    std::optional<bool> instrument;
    for (const auto& moduleClass : *classes)
    {
        if (moduleClass["Category"].toString() != kAudioModuleClass)
            continue;
        // The value may be a list, so it is flattened to one line of text and searched: a list of
        // "Instrument" and "Synth" matches.
        const bool declares = juce::JSON::toString(moduleClass["Sub Categories"], true).contains(kInstrumentSubCategory);
        // One instrument class is enough: effect, instrument, effect gives false, true, true.
        instrument = instrument.value_or(false) || declares;
    }
    return instrument;
}

void putSystemEffectsFirst(juce::StringArray& identifiers)
{
    std::stable_partition(identifiers.begin(), identifiers.end(),
                          [](const juce::String& identifier) { return identifier.endsWith(kSystemEffectSuffix); });
}

std::optional<juce::Array<juce::PluginDescription>> readDescriptionDocument(const juce::File& file)
{
    const auto document = guardedxml::readFile(file);
    if (document == nullptr)
        return std::nullopt;
    juce::Array<juce::PluginDescription> descriptions;
    for (const auto* element : document->getChildIterator())
    {
        // An element that is no plug-in description is skipped without failing the document, so a
        // readable file can still give an empty list, which is not the same as nullopt.
        juce::PluginDescription description;
        if (description.loadFromXml(*element))
            descriptions.add(description);
    }
    return descriptions;
}

juce::Array<juce::PluginDescription> readDescriptions(const juce::File& file)
{
    return readDescriptionDocument(file).value_or(juce::Array<juce::PluginDescription>());
}

bool writeCatalog(const juce::File& file, const juce::Array<juce::PluginDescription>& descriptions)
{
    juce::XmlElement catalog(kCatalogTag);
    // The catalogue element deletes its children, hence the release of each description's element
    // into it.
    for (const auto& description : descriptions)
        catalog.addChildElement(description.createXml().release());
    return atomicfile::replaceWith(file, [&catalog](juce::OutputStream& stream) {
        catalog.writeTo(stream);
        return true;
    });
}

juce::var readScanCache(const juce::File& file)
{
    const auto cache = guardedjson::readFile(file);
    if (cache.getDynamicObject() != nullptr && !cache.isArray())
        return cache;
    // A new object each time: a var shares its DynamicObject by reference, so a common one would
    // carry one caller's entries into another's cache.
    return juce::var(new juce::DynamicObject());
}

bool writeScanCache(const juce::File& file, const juce::var& cache)
{
    return atomicfile::replaceText(file, juce::JSON::toString(cache));
}

juce::String scanningStatus(const juce::String& identifier)
{
    // A URI is cut at its last slash as well; an identifier with no slash is shown whole.
    return kScanningPrefix + identifier.fromLastOccurrenceOf("/", false, false);
}

juce::String passStatus(int installed, bool effects, int unavailable)
{
    auto status = juce::String(installed) + (effects ? " installed effects" : " installed instruments");
    if (unavailable != 0)
        status << "; " << unavailable << " plugins unavailable";
    return status;
}

PluginCatalogue installedEffectsCatalogue()
{
    PluginCatalogue catalogue;
    const auto document = guardedxml::readFile(libraryFolder(true).getChildFile(kCatalogFile));
    if (document == nullptr)
        return catalogue;
    // Each element is turned back into text because pluginIdentityOf works on a description's XML
    // text; an element that yields no identity is left out.
    for (const auto* element : document->getChildIterator())
        if (const auto plugin = pluginIdentityOf(element->toString()))
            catalogue.push_back(*plugin);
    return catalogue;
}
} // namespace pluginlibrary
