/*
 * Walks the text once, line by line, and returns the first line whose kept part is not blank after
 * trimming.
 */
#include "common/status-line.h"

namespace statusline
{
juce::String oneLine(const juce::String& text)
{
    auto rest = text.getCharPointer();
    for (;;)
    {
        auto lineStart = rest;
        int length = 0;
        bool longer = false;
        while (!rest.isEmpty() && *rest != '\n' && *rest != '\r')
        {
            // Past the limit only the flag changes, while the walk goes on to the line's end.
            if (length < kLongestCharacters)
                ++length;
            else
                longer = true;
            ++rest;
        }
        // Only the kept part is copied, however long the line is.
        auto kept = juce::String(lineStart, static_cast<size_t>(length)).trim();
        if (kept.isNotEmpty())
            return longer ? kept + "..." : kept;
        if (rest.isEmpty())
            return {};
        // Steps over one break character, so CR LF yields an empty line in between, which is
        // skipped as blank.
        ++rest;
    }
}
} // namespace statusline
