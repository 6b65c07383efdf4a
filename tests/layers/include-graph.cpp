/*
 * Reads the quoted includes of a source tree as plain text and checks them against a table of
 * which folder may use which. A check walks the .h and .cpp files below the folders it is given
 * and returns its findings as lines of text, so an empty list means nothing was found. Paths are
 * kept relative to the root with forward slashes, because folder membership is decided by
 * comparing strings. The layer check judges an include by its written path, while the cycle and
 * folder-to-folder checks go by the file it resolves to on disk.
 */
#include "include-graph.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace layers
{
namespace
{
std::string trimmed(const std::string& text)
{
    // '\r' counts as blank so that a table saved with Windows line ends parses the same;
    // std::getline has already removed the '\n'.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool isSourceFile(const fs::path& path)
{
    const auto extension = path.extension().string();
    return extension == ".h" || extension == ".cpp";
}

// A CMakeCache.txt marks a folder that CMake has configured as a build tree, whatever the folder
// is called.
bool isBuildTree(const fs::path& folder)
{
    return fs::exists(folder / "CMakeCache.txt");
}

std::vector<fs::path> sourceFilesBelow(const fs::path& folder)
{
    std::vector<fs::path> files;
    if (!fs::is_directory(folder))
        return files;
    // The iterator is spelled out because disable_recursion_pending is its own method, out of
    // reach in a range-based for. It must be called before the next ++ to keep the walk out of
    // that folder. The starting folder itself is not tested for being a build tree.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
    {
        if (it->is_directory() && isBuildTree(it->path()))
            it.disable_recursion_pending();
        else if (it->is_regular_file() && isSourceFile(it->path()))
            files.push_back(it->path());
    }
    // Directory order is unspecified, so sorting keeps reports the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The quoted name of an #include line ("" when the line is no quoted include).
std::string quotedIncludeOf(const std::string& line)
{
    // For `# include "a/b.h"` the position moves from '#' to the 'i' of include to the opening
    // quote, and the result is a/b.h. The line is not preprocessed, so an include inside an #if
    // counts whichever way the condition goes.
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return {};
    at = line.find_first_not_of(" \t", at + 1);
    // compare clips to what is left of the line, so a short line such as "#if" just differs.
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return {};
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"')
        return {};
    const auto close = line.find('"', at + 1);
    return close == std::string::npos ? std::string() : line.substr(at + 1, close - at - 1);
}

// The slash after the folder name is what keeps "topper/x.cpp" out of "top". The size test comes
// first so that file[folder.size()] exists; it also makes an empty file name lie in no folder.
bool isInside(const std::string& file, const std::string& folder)
{
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 && file[folder.size()] == '/';
}
} // namespace

LayerTable parseLayerTable(const std::string& text)
{
    LayerTable table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            throw std::runtime_error("layer table line without a colon: " + line);
        std::vector<std::string> uses;
        std::istringstream words(line.substr(colon + 1));
        for (std::string word; words >> word;)
            uses.push_back(word);
        // "top/tool: base" becomes the key "top/tool" with {"base"}, and "base:" becomes a folder
        // that uses nothing. A second row for the same folder replaces the first.
        table[trimmed(line.substr(0, colon))] = uses;
    }
    return table;
}

// Depth-first walk that stores each finished folder's set, so a folder used from several places is
// worked out once. With "top: middle" and "middle: base", top gets {base, middle}.
std::map<std::string, std::set<std::string>> reachableLayers(const LayerTable& table)
{
    std::map<std::string, std::set<std::string>> reachable;
    std::set<std::string> inProgress;
    // The explicit return type hands out a reference into the map instead of a copy. It stays
    // valid while deeper visits add entries, because std::map does not move its elements.
    std::function<const std::set<std::string>&(const std::string&)> visit = [&](const std::string& folder)
        -> const std::set<std::string>& {
        if (const auto done = reachable.find(folder); done != reachable.end())
            return done->second;
        const auto entry = table.find(folder);
        if (entry == table.end())
            throw std::runtime_error("layer table names an unknown folder: " + folder);
        // A folder still in progress is one whose own uses led back to it: for "a: b" and "b: a"
        // the visits run a, b, a, and the third throws.
        if (!inProgress.insert(folder).second)
            throw std::runtime_error("layer table has a cycle through " + folder);
        std::set<std::string> all;
        for (const auto& used : entry->second)
        {
            // A folder's stored set does not hold the folder itself, so the used folder is added
            // beside everything below it.
            all.insert(used);
            const auto& below = visit(used);
            all.insert(below.begin(), below.end());
        }
        inProgress.erase(folder);
        return reachable[folder] = all;
    };
    for (const auto& entry : table)
        visit(entry.first);
    return reachable;
}

std::vector<Include> quotedIncludes(const fs::path& root, const std::vector<std::string>& folders)
{
    std::vector<Include> includes;
    for (const auto& folder : folders)
    {
        for (const auto& file : sourceFilesBelow(root / folder))
        {
            std::ifstream in(file);
            // generic_string gives forward slashes on every platform, which isInside and the
            // table's folder names rely on.
            const auto relative = fs::relative(file, root).generic_string();
            for (std::string line; std::getline(in, line);)
                if (auto included = quotedIncludeOf(line); !included.empty())
                    includes.push_back({relative, included});
        }
    }
    return includes;
}

// "top/tool/x.cpp" lies in both "top" and "top/tool"; the longer name wins, so a subfolder with
// its own row follows its own rules. It works on text alone, so the file need not exist.
std::string owningLayer(const LayerTable& table, const std::string& relativeFile)
{
    std::string owner;
    for (const auto& entry : table)
        if (isInside(relativeFile, entry.first) && entry.first.size() > owner.size())
            owner = entry.first;
    return owner;
}

std::vector<std::string> layerViolations(const fs::path& root, const LayerTable& table)
{
    // Worked out before the walk, so a table with a cycle or an unknown folder throws before a
    // source file is read.
    const auto reachable = reachableLayers(table);
    std::vector<std::string> tableFolders;
    for (const auto& entry : table)
        tableFolders.push_back(entry.first);

    std::vector<std::string> violations;
    std::set<std::string> seen;
    for (const auto& include : quotedIncludes(root, tableFolders))
    {
        // A file below a subfolder with a row of its own is walked with its parent folder too.
        if (!seen.insert(include.file + "\n" + include.included).second)
            continue;
        const auto layer = owningLayer(table, include.file);
        const auto fileFolder = fs::path(include.file).parent_path();
        // Includes without a folder, or that name a file beside the includer, stay in its folder.
        if (include.included.find('/') == std::string::npos || fs::exists(root / fileFolder / include.included))
            continue;
        // An include into a folder without a row has the owner "", which is neither the file's
        // layer nor in its allowed set, so it is reported too.
        const auto target = owningLayer(table, include.included);
        const auto& allowed = reachable.at(layer);
        if (target == layer || allowed.count(target) > 0)
            continue;
        violations.push_back(include.file + " -> " + include.included);
    }
    return violations;
}

// lexically_normal folds "bench/../tests/t.h" into "tests/t.h". Callers compare the result as
// text, so one file must not come back under two spellings.
std::string includedFile(const fs::path& root, const Include& include)
{
    const auto besideIt = fs::path(include.file).parent_path() / include.included;
    if (fs::exists(root / besideIt))
        return besideIt.lexically_normal().generic_string();
    if (fs::exists(root / include.included))
        return fs::path(include.included).lexically_normal().generic_string();
    return {};
}

std::vector<std::string> includesReaching(const fs::path& root, const std::string& from, const std::string& into)
{
    std::vector<std::string> reaching;
    // An include that resolves to nothing gives "", which isInside refuses, so system and
    // generated headers drop out here.
    for (const auto& include : quotedIncludes(root, {from}))
        if (isInside(includedFile(root, include), into))
            reaching.push_back(include.file + " -> " + include.included);
    return reaching;
}

// First builds a graph of units from the includes, then walks it depth-first and records a cycle
// whenever an include leads back to a unit on the current path. An empty result means that the
// graph has no cycle.
std::vector<std::string> includeCycles(const fs::path& root, const std::vector<std::string>& folders)
{
    std::map<std::string, std::set<std::string>> edges;
    for (const auto& include : quotedIncludes(root, folders))
    {
        const auto target = includedFile(root, include);
        if (target.empty())
            continue; // a system or generated header
        // Dropping the extension makes "low/p.h" and "low/p.cpp" the one unit "low/p". Edges from
        // a unit to itself are left out, or a source including its own header would count as a
        // cycle.
        const auto unitOf = [](const std::string& file) { return fs::path(file).replace_extension().generic_string(); };
        if (unitOf(include.file) != unitOf(target))
            edges[unitOf(include.file)].insert(unitOf(target));
    }

    // none must stay first: marks[...] creates missing entries with the value zero, which has to
    // mean not visited yet.
    enum class Mark { none, active, finished };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::vector<std::string> cycles;
    std::function<void(const std::string&)> visit = [&](const std::string& file) {
        marks[file] = Mark::active;
        path.push_back(file);
        for (const auto& next : edges[file])
        {
            if (marks[next] == Mark::active)
            {
                std::string cycle;
                // The path may begin with units that only lead to the cycle, so the text starts
                // where next stands. With the path x, a, b and next a it reads "a -> b -> a".
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                    cycle += *it + " -> ";
                cycles.push_back(cycle + next);
            }
            else if (marks[next] == Mark::none)
                visit(next);
        }
        path.pop_back();
        marks[file] = Mark::finished;
    };
    // The names are copied first because visit adds entries to edges for units without includes of
    // their own.
    std::vector<std::string> files;
    for (const auto& entry : edges)
        files.push_back(entry.first);
    for (const auto& file : files)
        if (marks[file] == Mark::none)
            visit(file);
    return cycles;
}

std::vector<std::string> foldersOutsideTheTable(const fs::path& root, const LayerTable& table,
                                                const std::set<std::string>& leftOut)
{
    std::vector<std::string> outside;
    for (const auto& entry : fs::directory_iterator(root))
    {
        const auto name = entry.path().filename().string();
        // The build tree test is needed here as well, since sourceFilesBelow checks just the
        // folders beneath the one it is given.
        if (!entry.is_directory() || name.empty() || name[0] == '.' || isBuildTree(entry.path()) || leftOut.count(name) > 0)
            continue;
        if (sourceFilesBelow(entry.path()).empty())
            continue;
        // A row for a subfolder is enough: "top/tool" covers the folder "top".
        const bool covered = std::any_of(table.begin(), table.end(), [&](const auto& row) {
            return row.first == name || isInside(row.first, name);
        });
        if (!covered)
            outside.push_back(name);
    }
    std::sort(outside.begin(), outside.end());
    return outside;
}
} // namespace layers
