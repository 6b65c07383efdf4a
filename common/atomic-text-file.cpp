#include "common/atomic-text-file.h"

namespace atomicfile
{
bool replaceText(const juce::File& target, const juce::String& text)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    if (!target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary(target);
    if (!temporary.getFile().replaceWithText(text, false, false, "\r\n"))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace atomicfile
