/*
 * Checks XML text before juce::XmlDocument parses it, cleans the strings of the resulting elements
 * and reads bounded numbers from their attributes. readFile fetches the text and passes it to
 * parse, which runs findUnsafeText, then the framework's parser, then keepOnlyScalarValues. The
 * check is a single pass that steps from one piece of markup to the next and counts open elements;
 * its limit also bounds the recursion of the cleaning step. Failures give a null pointer, with the
 * reason stored if the caller passed a place for it.
 */
#include "common/guarded-xml.h"

#include "common/regular-file.h"
#include "common/rounding.h"
#include "common/text-decoding.h"

#include <charconv>
#include <cstring>
#include <cmath>

namespace guardedxml
{
namespace
{
using Cursor = juce::String::CharPointerType;

bool startsWith(Cursor cursor, const char* prefix)
{
    return juce::CharacterFunctions::compareUpTo(cursor, juce::CharPointer_ASCII(prefix),
                                                 static_cast<int>(std::strlen(prefix)))
           == 0;
}

// The cursor just past the first occurrence of the marker, or at the end of the text.
Cursor pastMarker(Cursor cursor, const char* marker)
{
    const auto found = cursor.indexOf(juce::CharPointer_ASCII(marker));
    if (found < 0)
        return cursor.findTerminatingNull();
    return cursor + (found + static_cast<int>(std::strlen(marker)));
}

struct StartTag
{
    Cursor end;
    bool closesItself;
    bool holdsAngleBracket;
};

// Reads a start tag from its "<" to its ">", skipping quoted attribute values.
StartTag readStartTag(Cursor cursor)
{
    // Steps over the tag's own '<', which the test in the loop would otherwise take for a stray
    // one.
    ++cursor;
    juce::juce_wchar quote = 0;
    juce::juce_wchar last = 0;
    bool holdsAngleBracket = false;
    while (!cursor.isEmpty())
    {
        const auto c = cursor.getAndAdvance();
        // A '<' is never part of a tag, not even of a quoted value (writers escape it): a stray
        // quote must not hide markup from this walk that the framework's parser then meets.
        if (c == '<')
        {
            holdsAngleBracket = true;
            break;
        }
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '>')
            break;
        if (c == '"' || c == '\'')
            quote = c;
        // Only characters outside quotes get here, so last tells "<a/>" from "<a b="/">": the
        // first ends with '/', the second with the opening quote as its last recorded character.
        last = c;
    }
    return { cursor, last == '/', holdsAngleBracket };
}

void keepOnlyScalarValues(juce::XmlElement& element)
{
    if (element.isTextElement())
    {
        const auto text = element.getText();
        if (!textdecoding::holdsOnlyScalarValues(text))
            element.setText(textdecoding::withScalarValuesOnly(text));
        return;
    }
    for (int index = 0; index < element.getNumAttributes(); ++index)
    {
        const auto value = element.getAttributeValue(index);
        // Setting an attribute that exists replaces its value, so the count and the indexes of
        // this loop stay valid.
        if (!textdecoding::holdsOnlyScalarValues(value))
            element.setAttribute(juce::Identifier(element.getAttributeName(index)), textdecoding::withScalarValuesOnly(value));
    }
    for (auto* child : element.getChildIterator())
        keepOnlyScalarValues(*child);
}

// Accepts a finite number that fills the whole trimmed text, whatever the locale. "12px" stops at
// 'p' and "0,5" at the comma, so both give nothing; "inf" is read by from_chars but fails the
// finite test.
std::optional<double> readNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    const char* start = trimmed.toRawUTF8();
    const char* end = start + trimmed.getNumBytesAsUTF8();
    double value = 0.0;
    const auto [stop, failure] = std::from_chars(start, end, value);
    if (failure != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}
} // namespace

juce::String findUnsafeText(const juce::String& text)
{
    auto cursor = text.getCharPointer().findEndOfWhitespace();
    // The XML declaration is accepted only here, at the start; a "<?" met later in the walk is
    // refused.
    if (startsWith(cursor, "<?xml"))
        cursor = pastMarker(cursor, "?>");

    int depth = 0;
    while (!cursor.isEmpty())
    {
        if (*cursor != '<')
        {
            ++cursor;
            continue;
        }
        if (startsWith(cursor, "<!--"))
        {
            // The search starts after the four characters of "<!--", or the dashes of "<!-->"
            // would serve as both start and end. Comments and CDATA must be handled before the '!'
            // test below, which would refuse them.
            cursor = pastMarker(cursor + 4, "-->");
            continue;
        }
        if (startsWith(cursor, "<![CDATA["))
        {
            cursor = pastMarker(cursor + 9, "]]>");
            continue;
        }
        if (cursor[1] == '?')
            return "processing instructions are not read";
        if (cursor[1] == '!')
            return "document type declarations are not read";
        if (cursor[1] == '/')
        {
            // Held at 0 so that surplus end tags cannot make room for deeper nesting later.
            depth = juce::jmax(0, depth - 1);
            cursor = pastMarker(cursor, ">");
            continue;
        }

        const auto tag = readStartTag(cursor);
        if (tag.holdsAngleBracket)
            return "a tag holds a '<'";
        // A self-closing tag leaves the depth alone. Elements may be 64 deep; the 65th open one is
        // refused.
        if (!tag.closesItself && ++depth > kMaximumNestingDepth)
            return "elements are nested more than " + juce::String(kMaximumNestingDepth) + " deep";
        cursor = tag.end;
    }
    return {};
}

std::unique_ptr<juce::XmlElement> parse(const juce::String& text, juce::String* error)
{
    const auto refuse = [error](const juce::String& reason) {
        if (error != nullptr)
            *error = reason;
        return std::unique_ptr<juce::XmlElement>();
    };

    if (const auto reason = findUnsafeText(text); reason.isNotEmpty())
        return refuse(reason);
    // The framework's parser accepts a document cut off inside its first tag as a whole
    // element; every complete document ends with the '>' of a tag or a comment.
    if (!text.trimEnd().endsWithChar('>'))
        return refuse("the document is cut short");

    juce::XmlDocument document(text);
    auto element = document.getDocumentElement();
    // Tested before the element is used, so an element returned along with a parse error is
    // discarded.
    if (document.getLastParseError().isNotEmpty())
        return refuse(document.getLastParseError());
    if (element == nullptr)
        return refuse("no XML element");
    keepOnlyScalarValues(*element);
    return element;
}

std::unique_ptr<juce::XmlElement> readFile(const juce::File& file, juce::int64 maxBytes, juce::String* error)
{
    const auto text = regularfile::readText(file, maxBytes);
    if (!text)
    {
        if (error != nullptr)
            *error = "not a regular file of at most " + juce::String(maxBytes) + " bytes";
        return nullptr;
    }
    return parse(*text, error);
}

// A readable number is limited to low..high: "1.5" with 0..1 gives 1. A missing or unreadable one
// gives fallback as it stands, without limiting it.
double numberAttribute(const juce::XmlElement& element, juce::StringRef name, double low, double high,
                       double fallback)
{
    if (!element.hasAttribute(name))
        return fallback;
    const auto number = readNumber(element.getStringAttribute(name));
    return number ? juce::jlimit(low, high, *number) : fallback;
}

int wholeNumberAttribute(const juce::XmlElement& element, juce::StringRef name, int low, int high, int fallback)
{
    // NaN stands for a missing or unreadable attribute, since no readable number can be NaN.
    // Limiting happens while the value is still a double, so "1e20" becomes high before any
    // conversion to int; "2.9" is then cut to 2.
    const double number = numberAttribute(element, name, low, high, std::nan(""));
    return rounding::clampToInt(std::trunc(number), low, high, fallback);
}
} // namespace guardedxml
