/*
 * Composes one song before the editor window exists and one after it has closed, and reads the
 * slot each used from the suffix of the last take id. The switches sit in process-wide composition
 * records, so the window's change outlasts the window itself.
 */
#include "composer/studio-context.h"
#include "editor/veltor-tromz-editor.h"

#include <gtest/gtest.h>

// The composer switches the window sets once: songs composed before it keep the starting ones.
TEST(WindowComposerSwitches, songsComposedBeforeTheWindowAreSlotAAndAfterItOpenedSlotB)
{
    auto& records = StudioContext::processWide().composition;
    // A window opened earlier in the same process would have left its own settings here, so they
    // go back to their defaults first.
    records.listening = ListeningSwitches {};

    VeltorTromzProcessor studio;
    EXPECT_EQ(records.listening.performanceEngineMode, 0);
    studio.generateBeat("trap", "dark", "", 0, false, 0, false);
    EXPECT_TRUE(records.takeRequest.lastTakeId.endsWith("-A")) << records.takeRequest.lastTakeId;

    {
        VeltorTromzEditor window(studio);
        EXPECT_EQ(records.listening.performanceEngineMode, 3);
        EXPECT_TRUE(records.listening.newEngineEnabled);
        EXPECT_TRUE(records.listening.listenSlotB);
        EXPECT_TRUE(records.listening.hipHopPhaseA);
    }

    studio.generateBeat("trap", "dark", "", 0, false, 0, false);
    EXPECT_TRUE(records.takeRequest.lastTakeId.endsWith("-B")) << records.takeRequest.lastTakeId;
}
