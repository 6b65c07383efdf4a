/*
 * Rejects an empty path or a folder before creating the parent, so such a refusal leaves no new
 * folder, then streams the text through replaceWith.
 */
#include "common/atomic-text-file.h"

#include "common/atomic-file.h"

namespace atomicfile
{
bool replaceText(const juce::File& target, const juce::String& text)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    if (!target.getParentDirectory().createDirectory())
        return false;

    return replaceWith(target, [&text](juce::OutputStream& stream) { return stream.writeText(text, false, false, "\r\n"); });
}
} // namespace atomicfile
