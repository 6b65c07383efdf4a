#include "genres/take-request.h"

#include <gtest/gtest.h>

TEST(TakeRequest, startsEmptyAndIsOneProcessWideRecord)
{
    auto& request = currentTakeRequest();
    EXPECT_TRUE(request.genre.isEmpty());
    EXPECT_TRUE(request.lastTakeId.isEmpty());
    EXPECT_EQ(request.seed, 0u);
    EXPECT_EQ(request.lastSeed, 0u);
    EXPECT_FALSE(request.artistOnly);

    request.genre = "Trap";
    EXPECT_EQ(currentTakeRequest().genre, "Trap");
    request = TakeRequest {};
}
