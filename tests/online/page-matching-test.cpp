#include "online/page-matching.h"

#include <gtest/gtest.h>

TEST(PageMatching, challengePagesAreRecognisedByStatusOrMarker)
{
    const struct
    {
        int status;
        const char* body;
        bool challenge;
    } cases[] = {
        { 200, "<p>just a MOMENT please</p>", true },
        { 200, "header CF-Mitigated: challenge", true },
        { 200, "/cdn-cgi/challenge-platform/x.js", true },
        { 403, "", true },
        { 429, "ok", true },
        { 503, "ok", true },
        { 200, "<p>A moment of calm</p>", false },
        { 404, "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isChallengePage(c.status, c.body), c.challenge) << c.status << " " << c.body;
}

TEST(PageMatching, htmlTextSkipsLeadingTagsAndDecodesOnlyTheFourEntities)
{
    const juce::String row = "<td class=title><a href=\"/x\">Song &amp; Name</a></td>";
    EXPECT_EQ(htmlTextAt(row, 0), "Song & Name");
    EXPECT_EQ(htmlTextAt("<b>It&#39;s &ndash; A&mdash;B&nbsp;</b>", 0), "It&#39;s - A-B");
    EXPECT_EQ(htmlTextAt("<td>  128  ", 0), "128");
    EXPECT_EQ(htmlTextAt("no tag at all", 0), "");
}

TEST(PageMatching, titleScoresFollowContainmentBeforeWords)
{
    const struct
    {
        const char* query;
        const char* candidate;
        int score;
    } cases[] = {
        { "song title", "song title", 1010 },
        { "song title", "song title remix", 710 },
        { "song title remix", "song title", 510 },
        { "big red song", "song big other", 220 },
        { "big red song", "song other", 0 },
        { "to be", "to be or", 705 },
        { "big red song", "red song big", 430 },
        { "a long title", "tit", 0 },
        { "", "anything", 0 },
        { "anything", "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(titleMatchScore(c.query, c.candidate), c.score) << c.query << " / " << c.candidate;
}
