#include "online/artist-lookups.h"

#include <gtest/gtest.h>

TEST(ArtistLookups, creditScoresRankHowCloselyACreditNamesTheArtist)
{
    const struct
    {
        const char* query;
        const char* credit;
        int score;
    } cases[] = {
        { "some artist", "some artist", 1000 },
        { "some artist", "some artist featuring other", 800 },
        { "some artist", "other featuring some artist", 500 },
        { "some artist", "other feat some artist", 500 },
        { "some artist", "other with some artist", 500 },
        { "some artist", "other ft some artist", 600 },
        { "some artist", "other x some artist", 600 },
        { "some artist", "other and some artist", 600 },
        { "nova", "supernova band", 600 },
        { "abc", "xabcx", 0 },
        { "abc", "the abc", 600 },
        { "", "anything", 0 },
        { "someone", "", 0 },
        { "some artist", "different", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(artistCreditScore(c.query, c.credit), c.score) << c.query << " / " << c.credit;
}

TEST(ArtistLookups, theChartMirrorGivesTheBestScoringRowAndTheBetterPositionOnTies)
{
    const auto json = R"({"data": [
        {"song": "Guest Spot", "artist": "Other featuring Some Artist", "this_week": 2},
        {"song": "Lower", "artist": "Some Artist", "this_week": 40},
        {"name": "Higher", "artist": "Some Artist", "rank": 12},
        {"song": "", "artist": "Some Artist", "this_week": 1}]})";
    const auto match = findArtistInChartMirror(json, "some artist");
    EXPECT_TRUE(match.found);
    EXPECT_EQ(match.title, "Higher");
    EXPECT_EQ(match.artist, "Some Artist");
    EXPECT_EQ(match.source, "billboard");
    EXPECT_EQ(match.rank, 12);

    EXPECT_FALSE(findArtistInChartMirror("{\"data\": []}", "some artist").found);
    EXPECT_FALSE(findArtistInChartMirror("not json", "some artist").found);
    EXPECT_FALSE(findArtistInChartMirror(json, "nobody here").found);
}

TEST(ArtistLookups, theNetworkLookupsFindNothingYet)
{
    for (int mirror = 0; mirror < kChartMirrorCount; ++mirror)
        EXPECT_TRUE(fetchChartMirrorDocument(mirror).isEmpty());
    EXPECT_FALSE(fetchArtistTopSongs("Some Artist").found);
}
