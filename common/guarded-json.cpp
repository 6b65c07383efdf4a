/*
 * Checks JSON text before juce::JSON parses it and cleans the strings of the result afterwards.
 * readFile fetches the text and hands it to parse, which repairs its bytes, runs findUnsafeText
 * over it, calls the framework's parser and then keepOnlyScalarValues. That order matters: the
 * last step recurses through the parsed value, and the nesting check made at the start bounds its
 * depth. The overloads that return a juce::var drop the reason for a failure and give void.
 */
#include "common/guarded-json.h"

#include "common/regular-file.h"
#include "common/text-decoding.h"

namespace guardedjson
{
namespace
{
enum class DigitRun
{
    integer,
    fraction,
    exponent
};

bool isDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

bool isExponentMark(juce::juce_wchar c)
{
    return c == 'e' || c == 'E';
}

// Decides what a run of digits belongs to from the two characters before its first digit. In
// "12.5e-3", 12 is an integer, 5 follows '.' and is a fraction, and 3 follows '-' after 'e' and is
// an exponent. The '-' of "-12" has no exponent mark before it, so 12 is an integer.
DigitRun kindOfRunAfter(juce::juce_wchar previous, juce::juce_wchar beforePrevious)
{
    if (previous == '.')
        return DigitRun::fraction;
    if (isExponentMark(previous) || ((previous == '+' || previous == '-') && isExponentMark(beforePrevious)))
        return DigitRun::exponent;
    return DigitRun::integer;
}

// A fraction may be long: the framework reads it through its own bounded double parser.
bool runIsTooLong(DigitRun kind, int length)
{
    switch (kind)
    {
    case DigitRun::integer:
        return length > kMaximumIntegerDigits;
    case DigitRun::exponent:
        return length > kMaximumExponentDigits;
    case DigitRun::fraction:
        break;
    }
    return false;
}

void keepOnlyScalarValues(juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString();
        if (!textdecoding::holdsOnlyScalarValues(text))
            value = textdecoding::withScalarValuesOnly(text);
        return;
    }
    if (auto* array = value.getArray())
    {
        for (auto& element : *array)
            keepOnlyScalarValues(element);
        return;
    }
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return;

    auto& properties = object->getProperties();
    bool keysAreClean = true;
    for (int index = 0; index < properties.size(); ++index)
    {
        keepOnlyScalarValues(*properties.getVarPointerAt(index));
        keysAreClean = keysAreClean && textdecoding::holdsOnlyScalarValues(properties.getName(index).toString());
    }
    if (keysAreClean)
        return;

    // Keys cannot be changed in place, so the set is rebuilt, after the values have been cleaned
    // above. If two keys become equal by cleaning, set keeps one entry with the later value.
    juce::NamedValueSet cleaned;
    for (int index = 0; index < properties.size(); ++index)
        cleaned.set(textdecoding::withScalarValuesOnly(properties.getName(index).toString()), properties.getValueAt(index));
    properties = std::move(cleaned);
}
} // namespace

juce::String findUnsafeText(const juce::String& text)
{
    int depth = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;
    juce::juce_wchar previous = 0;
    juce::juce_wchar beforePrevious = 0;
    DigitRun run = DigitRun::integer;
    int runLength = 0;

    for (auto cursor = text.getCharPointer(); !cursor.isEmpty();)
    {
        const auto c = cursor.getAndAdvance();
        if (quote != 0)
        {
            // An escaped character never closes the string, so brackets and digits after \" still
            // count as text. Each kind of quote is closed only by its own kind.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            previous = beforePrevious = 0;
            continue;
        }

        if (isDigit(c))
        {
            if (runLength == 0)
                run = kindOfRunAfter(previous, beforePrevious);
            // The length includes the current digit: an integer run of 18 digits passes and the
            // 19th is refused.
            if (runIsTooLong(run, ++runLength))
                return "a number has too many digits";
        }
        else
        {
            runLength = 0;
        }

        if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > kMaximumNestingDepth)
                return "arrays and objects are nested more than " + juce::String(kMaximumNestingDepth) + " deep";
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            --depth;
        }
        beforePrevious = previous;
        previous = c;
    }
    return {};
}

juce::Result parse(const juce::String& outsideText, juce::var& result)
{
    // Cleared first and set again only after success, so a failed parse leaves void and never an
    // earlier value.
    result = juce::var();
    // The check and the parser must read the same characters.
    const auto text = textdecoding::withValidBytes(outsideText);
    if (const auto reason = findUnsafeText(text); reason.isNotEmpty())
        return juce::Result::fail(reason);

    juce::var parsed;
    const auto outcome = juce::JSON::parse(text, parsed);
    if (outcome.failed())
        return outcome;
    keepOnlyScalarValues(parsed);
    result = parsed;
    return outcome;
}

juce::var parse(const juce::String& text)
{
    juce::var result;
    parse(text, result);
    return result;
}

juce::Result readFile(const juce::File& file, juce::var& result, juce::int64 maxBytes)
{
    result = juce::var();
    const auto text = regularfile::readText(file, maxBytes);
    if (!text)
        return juce::Result::fail("not a regular file of at most " + juce::String(maxBytes) + " bytes");
    return parse(*text, result);
}

juce::var readFile(const juce::File& file, juce::int64 maxBytes)
{
    juce::var result;
    readFile(file, result, maxBytes);
    return result;
}
} // namespace guardedjson
