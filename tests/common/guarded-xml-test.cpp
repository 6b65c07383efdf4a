/*
 * Checks an XML reader that scans a text for constructs its parser must not be given, then parses
 * it and cleans up what comes out. findUnsafeText and parse have to agree: an accepted text gives
 * an element and no error, a refused one gives a null element and a message. The attribute helpers
 * turn text into numbers within a range, with a fallback for what is not a finite number. Reading
 * from a file adds a size cap and a check of the file type.
 */
#include "common/guarded-xml.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
juce::String nestedElements(int depth)
{
    return juce::String::repeatedString("<a>", depth) + juce::String::repeatedString("</a>", depth);
}

struct TextCase
{
    const char* name;
    juce::String text;
    bool safe;
};
} // namespace

TEST(GuardedXml, textsTheParserCannotSurviveAreRefusedBeforeParsing)
{
    const TextCase cases[] = {
        { "declaration, then a document", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r a=\"1\"><b/>text</r>", true },
        { "empty processing instruction followed by text", "<r><?\?>x</r>", false },
        { "processing instruction after text", "<r>x<?pi data?>y</r>", false },
        { "processing instruction inside a tag", "<r <?\?> a=\"1\"/>", false },
        { "second declaration", "<?xml version=\"1.0\"?><r><?xml version=\"1.0\"?></r>", false },
        { "document type with entities", "<!DOCTYPE r [<!ENTITY a \"&a;&a;\">]><r>&a;</r>", false },
        { "elements at the depth limit", nestedElements(64), true },
        { "elements one deeper", nestedElements(65), false },
        { "a settings file's worth of nesting", nestedElements(50000), false },
        { "self-closing elements do not nest", "<r>" + juce::String::repeatedString("<a/>", 500) + "</r>", true },
        { "markup inside comments, CDATA and values is text", "<r v=\"&lt;?\?&gt;\"><!-- <?x?> <a><a> --><![CDATA[<?\?>]]></r>", true },
        { "quoted '>' inside a value", "<r v=\"a>b\"><c/></r>", true },
        { "a stray quote that would hide a processing instruction",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project><Ar\"kick\" instId=\"kick-a\" gUTF-8\"?>\n"
          "<Project><Arrangement bpm=\"97\" bars=\"4\" ,fullSong=\"0\" songFormVersion=\"0\" ppq=\"960\" "
          "rootNote=\"7\" isMinor=\"1\" scaleName=<?xml version=\"1.0\" encoding=\"UTF-8\"?>)\n<Project><\"ArDorangement ri",
          false },
        { "an unescaped '<' inside a quoted value", "<r v=\"a<b\"/>", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guardedxml::findUnsafeText(c.text).isEmpty(), c.safe);
        juce::String error;
        const auto element = guardedxml::parse(c.text, &error);
        EXPECT_EQ(element != nullptr, c.safe) << error;
        EXPECT_EQ(error.isEmpty(), c.safe);
    }
}

TEST(GuardedXml, aDocumentCutShortIsRefused)
{
    // The first three end inside a tag and the last has text after the root element; each must
    // give an error rather than the part that was readable.
    for (const char* text : { "<VELTORProject", "<r a=\"1\"", "<r><b/></r", "<r/> trailing" })
    {
        juce::String error;
        EXPECT_EQ(guardedxml::parse(text, &error), nullptr) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // Line breaks and a comment may follow the root element.
    EXPECT_NE(guardedxml::parse("<r/>\r\n  <!-- end -->\n"), nullptr);
}

TEST(GuardedXml, charactersFromReferencesAreKeptToValidText)
{
    // D800 and DC00 are surrogate halves and 7FFFFFFF lies above the last code point, 10FFFF, so
    // each becomes U+FFFD. 1F600 is a valid character and is kept as four bytes.
    const auto element = guardedxml::parse("<r a=\"x&#xD800;y\" b=\"&#x1F600;\" c=\"&#x7FFFFFFF;\">t&#xDC00;</r>");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getStringAttribute("a"), juce::String::fromUTF8("x\xef\xbf\xbdy"));
    EXPECT_EQ(element->getStringAttribute("b"), juce::String::fromUTF8("\xf0\x9f\x98\x80"));
    EXPECT_EQ(element->getStringAttribute("c"), juce::String::fromUTF8("\xef\xbf\xbd"));
    EXPECT_EQ(element->getAllSubText(), juce::String::fromUTF8("t\xef\xbf\xbd"));
}

TEST(GuardedXml, numbersAreClampedAndNotANumberGivesTheFallback)
{
    struct NumberCase
    {
        const char* text;
        double expected;
        int expectedWhole;
    };
    // The range is -100 to 100 and the fallback is -1, so a result of -1 shows that the text was
    // not taken as a number. 1e308 is finite and is clamped to 100, but 1e99999999999 is beyond a
    // double and gives the fallback, as inf does. Whole numbers drop the fraction towards zero, so
    // -3.5 gives -3. 2147483648 is one more than the largest int and has to be clamped before it
    // is converted.
    const NumberCase cases[] = {
        { "42", 42.0, 42 },
        { " 2.75 ", 2.75, 2 },
        { "-3.5", -3.5, -3 },
        { "1e308", 100.0, 100 },
        { "-1e308", -100.0, -100 },
        { "1e99999999999", -1.0, -1 },
        { "2147483648", 100.0, 100 },
        { "nan", -1.0, -1 },
        { "inf", -1.0, -1 },
        { "12abc", -1.0, -1 },
        { "", -1.0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        juce::XmlElement element("r");
        element.setAttribute("n", c.text);
        EXPECT_EQ(guardedxml::numberAttribute(element, "n", -100.0, 100.0, -1.0), c.expected);
        EXPECT_EQ(guardedxml::wholeNumberAttribute(element, "n", -100, 100, -1), c.expectedWhole);
    }
    const juce::XmlElement empty("r");
    // An absent attribute gives the fallback just as unreadable text does.
    EXPECT_EQ(guardedxml::numberAttribute(empty, "n", 0.0, 1.0, 0.5), 0.5);
    EXPECT_EQ(guardedxml::wholeNumberAttribute(empty, "n", 0, 10, 7), 7);
}

TEST(GuardedXml, filesAreReadAsRegularFilesWithinTheirCap)
{
    const auto file = sandbox::freshFolder("guarded-xml").getChildFile("prefs.xml");
    ASSERT_TRUE(file.replaceWithData("<r k=\"Caf\xe9\"/>", 14));
    const auto element = guardedxml::readFile(file);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getStringAttribute("k"), juce::String::fromUTF8("Caf\xc3\xa9"));

    juce::String error;
    // The cap is one byte below the 14 bytes written above, so the file is refused as a whole and
    // not cut to fit.
    EXPECT_EQ(guardedxml::readFile(file, 13, &error), nullptr);
    EXPECT_TRUE(error.isNotEmpty());
    // This device never reaches an end, so it has to be refused by its type and not by reading it.
    EXPECT_EQ(guardedxml::readFile(juce::File("/dev/zero")), nullptr);
}
