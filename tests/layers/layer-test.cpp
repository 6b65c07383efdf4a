/*
 * Tests the include checks on small trees written to a sandbox folder, then runs the same checks
 * on the studio's real sources. The made-up trees hold known violations, so they show that a check
 * can find something before an empty result on the real tree is taken as good. The real rules come
 * from cmake/layers.txt, which is parsed anew in the tests that need it.
 */
#include "include-graph.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // check reads it.
    std::ofstream(path) << text;
}

// A file that cannot be opened gives an empty string, and with it an empty layer table.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One finding per line, so a failed comparison with "" prints the offending includes readably.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

const fs::path sourceRoot = VELTOR_SOURCE_DIR;
// Tests, benchmarks and fuzz targets sit above every layer and may use any of them.
const std::set<std::string> foldersAboveEveryLayer{"tests", "bench", "fuzz"};
} // namespace

TEST(LayerTable, readsRowsAndFindsWhatEachFolderReaches)
{
    const auto table = layers::parseLayerTable("# comment\n\nbase:\nmiddle: base\ntop: middle\ntop/tool: base\n");
    // Four rows from six lines: the comment and the blank line do not count.
    ASSERT_EQ(table.size(), 4u);
    const auto reachable = layers::reachableLayers(table);
    EXPECT_EQ(reachable.at("top"), (std::set<std::string>{"middle", "base"}));
    EXPECT_TRUE(reachable.at("base").empty());
    EXPECT_EQ(layers::owningLayer(table, "top/tool/x.cpp"), "top/tool");
    EXPECT_EQ(layers::owningLayer(table, "top/x.cpp"), "top");
    EXPECT_EQ(layers::owningLayer(table, "topper/x.cpp"), "");
}

TEST(LayerTable, aCycleOrAnUnknownFolderInTheTableIsRefused)
{
    EXPECT_THROW(layers::reachableLayers(layers::parseLayerTable("a: b\nb: a\n")), std::runtime_error);
    EXPECT_THROW(layers::reachableLayers(layers::parseLayerTable("a: nowhere\n")), std::runtime_error);
    EXPECT_THROW(layers::parseLayerTable("a b\n"), std::runtime_error);
}

TEST(LayerChecks, findAnUpwardIncludeACycleAndAFolderOutsideTheTable)
{
    const fs::path root = sandbox::freshFolder("layers").getFullPathName().toStdString();
    const auto table = layers::parseLayerTable("low:\nhigh: low\n");
    // One include of each kind: upward into high, a bare name that stays in its folder, and a
    // system header that is not read at all.
    writeFile(root / "low/a.h", "#pragma once\n#include \"high/b.h\"\n#include \"beside.h\"\n#include <vector>\n");
    writeFile(root / "low/beside.h", "#pragma once\n");
    writeFile(root / "high/b.h", "#pragma once\n#include \"low/a.h\"\n");
    // The first include is allowed, as high may use low. The second names no existing file, so it
    // is a layer violation but adds no edge to the cycle graph.
    writeFile(root / "high/c.cpp", "#include \"low/beside.h\"\n#include \"nowhere/d.h\"\n");
    writeFile(root / "stray/e.cpp", "int e;\n");
    writeFile(root / "low/p.h", "#pragma once\n");
    // Neither p.h nor q.h includes anything. The cycle arises because p.cpp uses q.h and q.cpp
    // uses p.h.
    writeFile(root / "low/p.cpp", "#include \"low/p.h\"\n#include \"low/q.h\"\n");
    writeFile(root / "low/q.h", "#pragma once\n");
    writeFile(root / "low/q.cpp", "#include \"q.h\"\n#include \"p.h\"\n");

    // high comes before low although the table text names low first, because the table is a sorted
    // map.
    EXPECT_EQ(layers::layerViolations(root, table),
              (std::vector<std::string>{"high/c.cpp -> nowhere/d.h", "low/a.h -> high/b.h"}));
    EXPECT_EQ(layers::includeCycles(root, {"low", "high"}),
              (std::vector<std::string>{"high/b -> low/a -> high/b", "low/p -> low/q -> low/p"}));
    EXPECT_EQ(layers::foldersOutsideTheTable(root, table, {}), (std::vector<std::string>{"stray"}));
    EXPECT_TRUE(layers::foldersOutsideTheTable(root, table, {"stray"}).empty());
}

TEST(LayerChecks, findIncludesFromOneFolderIntoAnother)
{
    const fs::path root = sandbox::freshFolder("reaching").getFullPathName().toStdString();
    writeFile(root / "bench/a.cpp", "#include \"tests/support/s.h\"\n#include \"own.h\"\n#include \"../tests/t.h\"\n#include <vector>\n");
    writeFile(root / "bench/own.h", "#pragma once\n#include \"low/l.h\"\n");
    writeFile(root / "tests/support/s.h", "#pragma once\n");
    writeFile(root / "tests/t.h", "#pragma once\n");
    writeFile(root / "low/l.h", "#pragma once\n");

    // The includes are reported as written and in the order of their lines, though "../tests/t.h"
    // is matched by its resolved path "tests/t.h".
    EXPECT_EQ(layers::includesReaching(root, "bench", "tests"),
              (std::vector<std::string>{"bench/a.cpp -> tests/support/s.h", "bench/a.cpp -> ../tests/t.h"}));
    EXPECT_TRUE(layers::includesReaching(root, "low", "tests").empty());
}

TEST(StudioLayers, noFolderUsesAFolderAboveIt)
{
    const auto table = layers::parseLayerTable(readFile(sourceRoot / "cmake/layers.txt"));
    // An empty table would yield no violations, so the next check would pass without having looked
    // at a file.
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(joined(layers::layerViolations(sourceRoot, table)), "");
    EXPECT_EQ(joined(layers::foldersOutsideTheTable(sourceRoot, table, foldersAboveEveryLayer)), "");
}

TEST(StudioLayers, benchmarksIncludeNothingFromTheTests)
{
    EXPECT_EQ(joined(layers::includesReaching(sourceRoot, "bench", "tests")), "");
}

TEST(StudioLayers, noFilesIncludeEachOther)
{
    const auto table = layers::parseLayerTable(readFile(sourceRoot / "cmake/layers.txt"));
    // Folders above the layers have no row, so they are added by hand. A subfolder with its own
    // row is read twice, which does no harm because the edges are sets.
    std::vector<std::string> folders(foldersAboveEveryLayer.begin(), foldersAboveEveryLayer.end());
    for (const auto& row : table)
        folders.push_back(row.first);
    EXPECT_EQ(joined(layers::includeCycles(sourceRoot, folders)), "");
}
