/*
 * Turns bytes of unknown encoding into text that the framework can step through within its buffer.
 * decode() cuts at the first NUL, keeps valid UTF-8 and reads anything else as Latin-1, so it has
 * no error result; the std::string and environment forms and the repair in withValidBytes all end
 * in it. A separate pair works on code points: holdsOnlyScalarValues looks for surrogates and
 * oversized values, and withScalarValuesOnly rebuilds the text only when there are some.
 */
#include "common/text-decoding.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace textdecoding
{
namespace
{
// Whether every lead byte is followed by as many continuation bytes as the framework's
// character pointer steps over after it (one, two or three by its top bits), so that stepping
// and reading a character by character meet the same characters. Overlong forms and
// surrogates are whole in this sense: the parsers' results are cleaned of them afterwards.
bool holdsWholeSequences(const char* bytes, size_t size)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t index = 0; index < size;)
    {
        const unsigned char lead = data[index++];
        // ASCII and stray continuation bytes both pass, since stepping moves a single byte over
        // either.
        if (lead < 0xc0)
            continue;
        const size_t following = lead < 0xe0 ? 1 : (lead < 0xf0 ? 2 : 3);
        // index moves along with k, so it ends on the next lead byte; a sequence cut off by the
        // end of the data fails too.
        for (size_t k = 0; k < following; ++k, ++index)
            if (index >= size || (data[index] & 0xc0) != 0x80)
                return false;
    }
    return true;
}
} // namespace

bool isValidUtf8(const void* bytes, size_t size)
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    size_t index = 0;
    while (index < size)
    {
        const unsigned char lead = data[index];
        if (lead < 0x80)
        {
            ++index;
            continue;
        }

        size_t length = 0;
        juce::uint32 codePoint = 0;
        // 0xc0 and 0xc1 could only start overlong forms of ASCII, and leads above 0xf4 only values
        // past U+10FFFF, so they reach the final else together with stray continuation bytes.
        if (lead >= 0xc2 && lead <= 0xdf)
        {
            length = 2;
            codePoint = lead & 0x1fu;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            codePoint = lead & 0x0fu;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            codePoint = lead & 0x07u;
        }
        else
        {
            return false;
        }

        // index is below size here, so the subtraction cannot wrap, and the check keeps the reads
        // below inside the buffer.
        if (size - index < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned char next = data[index + k];
            if ((next & 0xc0u) != 0x80u)
                return false;
            // Each continuation byte adds six bits: e2 82 ac gives 0x02, then 0x82, then 0x20ac.
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        // Two-byte overlong forms need no test, because the lead range above already excludes
        // them.
        const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
        if (overlong || surrogate || codePoint > 0x10ffff)
            return false;
        index += length;
    }
    return true;
}

juce::String decode(const void* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return {};

    const auto* data = static_cast<const char*>(bytes);
    // The cut comes before the validity check, so bytes after a NUL have no say in which encoding
    // is chosen.
    if (const void* nul = std::memchr(data, 0, size))
        size = static_cast<size_t>(static_cast<const char*>(nul) - data);

    if (isValidUtf8(data, size))
    {
        if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xef && static_cast<unsigned char>(data[1]) == 0xbb
            && static_cast<unsigned char>(data[2]) == 0xbf)
        {
            data += 3;
            size -= 3;
        }
        // fromUTF8 takes its length as an int, so a larger size is capped instead of turning
        // negative.
        return juce::String::fromUTF8(data, static_cast<int>(juce::jmin(size, static_cast<size_t>(std::numeric_limits<int>::max()))));
    }

    // The extra zero element ends the string for CharPointer_UTF32; no other element is zero, as
    // the data was cut at its first NUL.
    std::vector<juce::juce_wchar> codePoints(size + 1, 0);
    for (size_t index = 0; index < size; ++index)
        codePoints[index] = static_cast<juce::juce_wchar>(static_cast<unsigned char>(data[index]));
    return juce::String(juce::CharPointer_UTF32(codePoints.data()));
}

juce::String withValidBytes(const juce::String& text)
{
    const char* const bytes = text.toRawUTF8();
    const size_t size = std::strlen(bytes);
    if (holdsWholeSequences(bytes, size))
        return text;
    // Text that fails the check above is not valid UTF-8 either, so decode takes its Latin-1 path:
    // c3 41 becomes the two characters U+00C3 and U+0041.
    return decode(bytes, size);
}

juce::String decode(const std::string& bytes)
{
    return decode(bytes.data(), bytes.size());
}

std::optional<juce::String> environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    // A variable set to nothing gives an empty string, which callers can tell from the nullopt of
    // an unset one.
    return decode(value, std::strlen(value));
}

namespace
{
constexpr juce::juce_wchar kReplacementCharacter = 0xfffd;
constexpr juce::juce_wchar kLargestCodePoint = 0x10ffff;

bool isHighSurrogate(juce::juce_wchar c)
{
    return c >= 0xd800 && c <= 0xdbff;
}

bool isLowSurrogate(juce::juce_wchar c)
{
    return c >= 0xdc00 && c <= 0xdfff;
}

bool isScalarValue(juce::juce_wchar c)
{
    return c <= kLargestCodePoint && !isHighSurrogate(c) && !isLowSurrogate(c);
}
} // namespace

bool holdsOnlyScalarValues(const juce::String& text)
{
    for (auto cursor = text.getCharPointer(); !cursor.isEmpty();)
        if (!isScalarValue(cursor.getAndAdvance()))
            return false;
    return true;
}

juce::String withScalarValuesOnly(const juce::String& text)
{
    if (holdsOnlyScalarValues(text))
        return text;

    // The code points are laid out in a vector so that the loop below can look one ahead for a low
    // surrogate.
    std::vector<juce::juce_wchar> codePoints;
    for (auto cursor = text.getCharPointer(); !cursor.isEmpty();)
        codePoints.push_back(cursor.getAndAdvance());

    std::vector<juce::juce_wchar> repaired;
    repaired.reserve(codePoints.size() + 1);
    for (size_t index = 0; index < codePoints.size(); ++index)
    {
        const auto c = codePoints[index];
        if (isScalarValue(c))
        {
            repaired.push_back(c);
        }
        else if (isHighSurrogate(c) && index + 1 < codePoints.size() && isLowSurrogate(codePoints[index + 1]))
        {
            // Each half carries ten bits: d83d de00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600.
            repaired.push_back(0x10000 + ((c - 0xd800) << 10) + (codePoints[index + 1] - 0xdc00));
            // Skips the low half just used, which would otherwise be replaced as a lone surrogate.
            ++index;
        }
        else
        {
            repaired.push_back(kReplacementCharacter);
        }
    }
    repaired.push_back(0);
    return juce::String(juce::CharPointer_UTF32(repaired.data()));
}
} // namespace textdecoding
