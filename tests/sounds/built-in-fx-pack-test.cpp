/*
 * Checks the FX pack in the Resources folder and its installation into the user's FX folder. The
 * pack's catalogue lists samples with their role, length and tonality. Installing copies the files
 * into a subfolder and writes a user catalogue whose paths name the copies, unless the user
 * already has a catalogue. The tests share that one user folder on disk, so the fixture clears it
 * around each of them.
 */
#include "sounds/built-in-fx-pack.h"
#include "sounds/full-song-form.h"

#include "support/sandbox.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>

// The install step's FX pack: the build's risers and impacts put where the user's FX
// catalogue names them, beside whatever the user keeps there.
namespace
{
juce::File userFxFolder()
{
    return fxCatalogueFile().getParentDirectory();
}

// Every test starts without an FX catalogue and leaves none behind.
class BuiltInFxPack : public testing::Test
{
protected:
    // Clearing before the test as well as after it covers a folder left by a run that stopped
    // halfway. An old catalogue would make the install keep it and copy nothing.
    void SetUp() override { userFxFolder().deleteRecursively(); }
    void TearDown() override { userFxFolder().deleteRecursively(); }
};

// Gives null when the catalogue has no "samples" array, which is also the case for JSON that did
// not parse. The pointer leads into the array held by the catalogue, so the catalogue must outlive
// it.
const juce::Array<juce::var>* samplesOf(const juce::var& catalogue)
{
    return catalogue.getProperty("samples", juce::var()).getArray();
}

// The reader takes over the released stream and deletes it, also when the file is no WAV (the true
// argument). An unreadable file counts as 0 seconds, which fails the comparison with the
// catalogue's length.
double secondsOf(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
    return reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
}
} // namespace

TEST_F(BuiltInFxPack, theBuildsPackHoldsTonalAndUntonedRisersAndImpactsAsLongAsItsCatalogueSays)
{
    const juce::var pack = juce::JSON::parse(builtinfx::resourcesPackFolder().getChildFile("catalog.json"));
    const auto* samples = samplesOf(pack);
    ASSERT_NE(samples, nullptr);
    int risers = 0, impacts = 0, tonal = 0, untoned = 0;
    for (const auto& sample : *samples)
    {
        const juce::File file(sample["path"].toString());
        SCOPED_TRACE(file.getFullPathName());
        ASSERT_TRUE(file.existsAsFile());
        // The kit loader allows a file under "/FX Samples/" its long length.
        EXPECT_TRUE(file.getFullPathName().contains("/FX Samples/"));
        EXPECT_NEAR(secondsOf(file), (double) sample["duration"], 0.001);
        // A comparison adds 1 when it holds and 0 otherwise.
        risers += sample["role"] == "riser";
        impacts += sample["role"] == "impact";
        (sample["tonal"] ? tonal : untoned) += 1;
    }
    EXPECT_GE(risers, 2);
    EXPECT_GE(impacts, 2);
    EXPECT_GE(tonal, 1);
    EXPECT_GE(untoned, 1);
}

TEST_F(BuiltInFxPack, installingCopiesThePackForTheUserAndWritesTheirCatalogueNamingTheCopies)
{
    const auto result = builtinfx::installForUser(builtinfx::resourcesPackFolder());
    ASSERT_TRUE(result.ok) << result.message;

    const juce::var pack = juce::JSON::parse(builtinfx::resourcesPackFolder().getChildFile("catalog.json"));
    const juce::var installed = juce::JSON::parse(fxCatalogueFile());
    const auto* copies = samplesOf(installed);
    ASSERT_NE(copies, nullptr);
    ASSERT_EQ(copies->size(), samplesOf(pack)->size());
    // The installed catalogue keeps the pack's order, so entries are compared by index.
    for (int i = 0; i < copies->size(); ++i)
    {
        const auto& copy = copies->getReference(i);
        const auto& original = samplesOf(pack)->getReference(i);
        const juce::File file(copy["path"].toString());
        EXPECT_EQ(file.getParentDirectory(), userFxFolder().getChildFile(builtinfx::kPackFolderName));
        // The bytes must match, while the path is the one property that differs between the two
        // entries.
        EXPECT_TRUE(file.hasIdenticalContentTo(juce::File(original["path"].toString())));
        for (const char* key : { "role", "tonal", "duration", "minor" })
            EXPECT_EQ(copy[key], original[key]) << key;
    }
}

TEST_F(BuiltInFxPack, aUsersOwnCatalogueIsKeptAndNothingIsCopiedBesideIt)
{
    ASSERT_TRUE(userFxFolder().createDirectory());
    // The sample named here does not exist, and the install still succeeds: a user's catalogue is
    // kept as it is, without a look at what it lists.
    const juce::String own = "{\"samples\": [{\"role\": \"riser\", \"path\": \"/my/riser.wav\"}]}";
    ASSERT_TRUE(fxCatalogueFile().replaceWithText(own));

    const auto result = builtinfx::installForUser(builtinfx::resourcesPackFolder());
    EXPECT_TRUE(result.ok) << result.message;
    // Compared as text, so even a rewrite with the same content in another layout would fail.
    EXPECT_EQ(fxCatalogueFile().loadFileAsString(), own);
    EXPECT_FALSE(userFxFolder().getChildFile(builtinfx::kPackFolderName).exists());
}

TEST_F(BuiltInFxPack, aMissingOrDamagedPackIsReportedAndWritesNoCatalogue)
{
    // No catalog.json is put into this folder, so there is no pack to read.
    const juce::File missing = sandbox::freshFolder("no-pack");
    EXPECT_FALSE(builtinfx::installForUser(missing).ok);
    EXPECT_FALSE(fxCatalogueFile().exists());

    const juce::File damaged = sandbox::freshFolder("damaged-pack");
    // The catalogue parses, but the file it names is absent. The message has to name that file,
    // and no user catalogue may remain, because a later install would take it for the user's own
    // and keep it.
    ASSERT_TRUE(damaged.getChildFile("catalog.json").replaceWithText("{\"samples\": [{\"role\": \"riser\", \"path\": \"/gone.wav\"}]}"));
    const auto result = builtinfx::installForUser(damaged);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains("/gone.wav")) << result.message;
    EXPECT_FALSE(fxCatalogueFile().exists());
}
