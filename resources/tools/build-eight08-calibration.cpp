// Builds the studio's shipped 808 calibration from the built-in kits: every 808 file is
// measured with the studio's own sample-pitch rule, and its root, fine tune and usable range
// go into Resources/Eight08Calibration/defaults.json, each under its path relative to the
// Resources folder. Usage: veltor-build-eight08-calibration <Kits folder> <defaults.json>

#include "sounds/eight08-calibration-builder.h"

#include <cstdio>

namespace
{
int fail(const juce::String& message)
{
    std::fprintf(stderr, "veltor-build-eight08-calibration: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return fail("usage: veltor-build-eight08-calibration <Kits folder> <defaults.json>");
    const juce::File kits(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const juce::File target(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    if (!kits.isDirectory())
        return fail("no built-in kits at " + kits.getFullPathName());

    // The shipped file sits in Resources/Eight08Calibration and names the kits' files from Resources.
    const juce::File resources = target.getParentDirectory().getParentDirectory();
    juce::StringArray unmeasured;
    const auto profiles = measureBuiltInEight08s(kits, resources, unmeasured);
    if (!unmeasured.isEmpty())
        return fail("no steady pitch in " + unmeasured.joinIntoString(", "));
    if (profiles.empty())
        return fail("no 808 files in " + kits.getFullPathName());
    if (!writeEight08CalibrationFile(target, profiles))
        return fail("cannot write " + target.getFullPathName());
    std::printf("veltor-build-eight08-calibration: measured %d 808 files into %s\n", static_cast<int>(profiles.size()),
                target.getFullPathName().toRawUTF8());
    return 0;
}
