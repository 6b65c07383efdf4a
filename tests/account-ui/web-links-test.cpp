/*
 * Checks which link texts may be opened and that a refused link does not get as far as the opener.
 * The rule is tried on a table of addresses first, then through a recording opener that stands in
 * for a browser.
 */
#include "account-ui/web-links.h"

#include <gtest/gtest.h>

TEST(WebLinks, onlyHttpsAddressesWithAHostOrLoopbackHttpOpen)
{
    // In the row with an @, the loopback address is just the user part and the real host is
    // shop.example, so plain http is refused. The upper-case row shows that the scheme is compared
    // without regard to case.
    const std::pair<const char*, bool> rows[] = {
        { "https://shop.example/deal?x=1#top", true },
        { "http://shop.example", false },
        { "http://127.0.0.1:8080/ad", true },
        { "http://localhost/ad", true },
        { "http://127.0.0.1@shop.example/", false },
        { "HTTPS://SHOP.EXAMPLE/", true },
        { "https://", false },
        { "https:///path", false },
        { "ftp://shop.example", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "mailto:me@example.test", false },
        { "https://shop.example/a b", false },
        { "https://shop.example/\nX-Header: y", false },
        { "", false },
    };
    for (const auto& [link, openable] : rows)
        EXPECT_EQ(isOpenableLink(link), openable) << link;
}

TEST(WebLinks, theOpenerSeesOnlyOpenableLinks)
{
    juce::StringArray opened;
    const LinkOpener opener = [&opened](const juce::String& link)
    {
        opened.add(link);
        return true;
    };
    EXPECT_FALSE(openLink("file:///etc/passwd", opener));
    // An empty opener makes the call return false even for a good link, so nothing is invoked.
    EXPECT_FALSE(openLink("https://shop.example", {}));
    EXPECT_TRUE(openLink("https://shop.example", opener));
    EXPECT_EQ(opened, juce::StringArray({ "https://shop.example" }));
}
