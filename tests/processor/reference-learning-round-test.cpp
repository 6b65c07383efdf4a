/*
 * Copies a click track from a references folder into a learning folder, then runs the learning
 * pass twice with chosen times to show that expiry removes the copy and leaves the source alone.
 * The last import only proves something because the copy is gone by then.
 */
#include "processor/reference-import.h"

#include "common/file-times.h"
#include "neural/learned-files.h"
#include "neural/reference-audio-fixtures.h"
#include "neural/reference-learning.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

TEST(ReferenceLearningRound, theStudiosCopyIsCleanedUpAfterThirtyDaysAndTheUsersFileStays)
{
    // 30 x 24 x 60 x 60 x 1000 milliseconds, which is more than a 32-bit int holds.
    constexpr juce::int64 kThirtyDaysMs = 2592000000;
    const auto references = sandbox::freshFolder("round-references");
    const auto learning = sandbox::freshFolder("round-learning");
    const auto original = references.getChildFile("beat.wav");
    ASSERT_TRUE(referencefixtures::writeClickTrack(original));
    // This lies far more than thirty days back, yet the first pass must remove nothing, so age
    // cannot be counted from the original's date.
    ASSERT_TRUE(filetimes::setModificationTimeMilliseconds(original, 1700000000123));

    ASSERT_EQ(importReferenceWavs(references, learning), 1);
    const auto copy = learning.getChildFile("beat.wav");
    EXPECT_EQ(learnedfiles::referenceSignature(copy), learnedfiles::referenceSignature(original));

    const auto learnedAt = juce::Time::currentTimeMillis();
    EXPECT_EQ(referencelearning::runReferenceLearning(learning, "rock", learnedAt, references, {}),
              "1 stored references; 0 unreadable/silent; 0 expired audio files removed");
    // The time is an argument, so no waiting is needed. Exactly thirty days already counts as
    // expired, and the reference stays counted as stored.
    EXPECT_EQ(referencelearning::runReferenceLearning(learning, "rock", learnedAt + kThirtyDaysMs, references, {}),
              "1 stored references; 0 unreadable/silent; 1 expired audio files removed");
    EXPECT_FALSE(copy.exists());
    EXPECT_TRUE(original.existsAsFile());

    // Learned once is enough: the user's file is not copied in again.
    EXPECT_EQ(importReferenceWavs(references, learning), 0);
    EXPECT_FALSE(copy.exists());
}
