#include "composer/composition-driver.h"

#include "composer/studio-context.h"
#include "listen-strip-switches.h"
#include "song-text.h"
#include "support/golden-files.h"

#include <gtest/gtest.h>

// Whole songs of a few fixed requests, note for note. Any change in what the composer draws, or
// in which order, shows up here. With VELTOR_UPDATE_GOLDEN=1 the test rewrites the files instead
// of comparing, after a deliberate change to the composer.
namespace
{
struct GoldenRequest
{
    const char* name;
    const char* genre;
    const char* emotion;
    const char* reference;
    int seed;
};

constexpr GoldenRequest kGoldenRequests[] {
    { "trap-shadow", "Trap", "dark", "midnight shadow", 42 },
    { "rnb-romantic", "R&B", "romantic", "", 1001 },
    { "country-happy", "Country", "happy", "", 7 },
};

juce::File goldenFile(const char* name)
{
    return juce::File(VELTOR_COMPOSER_GOLDEN_DIR).getChildFile(juce::String(name) + ".txt");
}

juce::String composedText(const GoldenRequest& request)
{
    // A fresh studio: no earlier family picks and no take request, as at start-up, with the
    // listen strip's values once the editor is open, so the genre performers play.
    StudioContext studio;
    studio.composition.listening = editorListenStripSwitches();
    const auto song = composeArrangement(request.genre, request.emotion, request.reference, request.seed, {}, {}, {}, studio);
    EXPECT_EQ(songtext::invariantFault(song), "");
    return songtext::songText(song);
}
} // namespace

TEST(CompositionGolden, fixedRequestsComposeTheirStoredSongs)
{
    for (const auto& request : kGoldenRequests)
    {
        SCOPED_TRACE(request.name);
        const auto text = composedText(request);
        const auto file = goldenFile(request.name);
        if (goldenfiles::updating())
        {
            ASSERT_TRUE(file.getParentDirectory().createDirectory());
            const auto temporary = file.getSiblingFile(file.getFileName() + ".tmp");
            ASSERT_TRUE(temporary.replaceWithText(text, false, false, "\n"));
            ASSERT_TRUE(temporary.moveFileTo(file));
            continue;
        }
        ASSERT_TRUE(file.existsAsFile()) << "missing " << file.getFullPathName()
                                         << "; run the test once with VELTOR_UPDATE_GOLDEN=1";
        EXPECT_EQ(file.loadFileAsString(), text);
    }
}

TEST(CompositionGolden, composingTwiceInOneRunGivesTheSameSong)
{
    for (const auto& request : kGoldenRequests)
    {
        SCOPED_TRACE(request.name);
        EXPECT_EQ(composedText(request), composedText(request));
    }
}
