#include "song/part-tag.h"

#include <gtest/gtest.h>

TEST(PartTag, hatRolesOnHatsAndDrumRolesElsewhereElseTheName)
{
    struct Case
    {
        TrackId track;
        const char* role;
        const char* name;
        const char* tag;
    };
    const Case cases[] = {
        { TrackId::Hats, "closed", "", "CLOSED" }, { TrackId::Hats, "ride", "", "RIDE" },
        { TrackId::Hats, "kick", "", "HAT" },      { TrackId::Hats, "Open", "", "HAT" },
        { TrackId::Kick, "Kick", "", "KICK" },     { TrackId::Perc, "cowbell", "", "BELL" },
        { TrackId::Perc, "shaker", "", "SHAKE" },  { TrackId::Eight08s, "808", "", "808" },
        { TrackId::Bass, "fill", "", "FILL" },     { TrackId::Snare, "clap", "", "CLAP" },
        { TrackId::Perc, "tom", "floor tom low", "FLOOR TO" }, { TrackId::Perc, "tom", "", "PART" },
    };
    for (const auto& c : cases)
    {
        PatternPart part;
        part.role = c.role;
        part.name = c.name;
        EXPECT_EQ(partTag(c.track, part), c.tag) << c.role;
    }
}
