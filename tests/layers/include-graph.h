#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// The studio's folders as layers: a table of which folder may use which, and the checks that
// hold a source tree to it. Pure functions over a folder on disk, so the tests can run them
// on a small made-up tree as well as on the real one.
namespace layers
{
/** For each folder (relative to the source root, for example "engine" or "app"),
    the folders it may use directly. */
using LayerTable = std::map<std::string, std::vector<std::string>>;

/** Reads lines "folder: used used ...", skipping blank lines and lines starting with '#'.
    Throws std::runtime_error on a line without a colon. */
LayerTable parseLayerTable(const std::string& text);

/** Each folder with everything it may use, directly or through the folders it uses. Throws
    std::runtime_error when the table names an unknown folder or has a cycle. */
std::map<std::string, std::set<std::string>> reachableLayers(const LayerTable& table);

/** One quoted include of a source file, as "file -> included". */
struct Include
{
    std::string file;     // relative to the source root
    std::string included; // as written between the quotes
};

/** Every quoted include of the .h and .cpp files below the given folders of the root. */
std::vector<Include> quotedIncludes(const std::filesystem::path& root, const std::vector<std::string>& folders);

/** The folder of the table that owns a file: the longest table folder that contains it, or
    "" when none does. */
std::string owningLayer(const LayerTable& table, const std::string& relativeFile);

/** Includes that reach a folder the including file's layer may not use, as "file -> included". */
std::vector<std::string> layerViolations(const std::filesystem::path& root, const LayerTable& table);

/** The file a quoted include names, relative to the root: beside the including file first,
    then from the root; "" for a system or generated header. */
std::string includedFile(const std::filesystem::path& root, const Include& include);

/** Includes of the files below folder `from` that name a file below folder `into`, as
    "file -> included". */
std::vector<std::string> includesReaching(const std::filesystem::path& root, const std::string& from,
                                          const std::string& into);

/** Each cycle of includes between units below the given folders, as "a -> b -> ... -> a". A
    unit is a header with its source file ("sounds/drum-kit-library" for the .h and the .cpp),
    so two units that use each other form a cycle even when only their sources include each
    other's header. Includes are resolved against the including file's folder first, then the root. */
std::vector<std::string> includeCycles(const std::filesystem::path& root, const std::vector<std::string>& folders);

/** Folders directly below the root that hold .h or .cpp files but are neither in the table nor
    among the given ones left out on purpose. */
std::vector<std::string> foldersOutsideTheTable(const std::filesystem::path& root, const LayerTable& table,
                                                const std::set<std::string>& leftOut);
} // namespace layers
