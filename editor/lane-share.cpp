/*
 * Turns a name into the path of an unused WAV file directly inside a folder, trying the name, then
 * the fallback, then a fixed word.
 */
#include "editor/lane-share.h"

namespace lanes
{
namespace
{
constexpr const char* kStemSuffix = ".wav";
constexpr const char* kLastResortName = "stem";

juce::String legalBaseName(const juce::String& name)
{
    // Leading dots would hide the file or climb out of the folder.
    return juce::File::createLegalFileName(name).trimCharactersAtStart(". ").trim();
}
} // namespace

juce::File freshStemFile(const juce::File& folder, const juce::String& name, const juce::String& fallback)
{
    auto base = legalBaseName(name);
    if (base.isEmpty())
        base = legalBaseName(fallback);
    if (base.isEmpty())
        base = kLastResortName;
    // A base name that would still resolve into another folder is dropped for the fixed word.
    if (folder.getChildFile(base + kStemSuffix).getParentDirectory() != folder)
        base = kLastResortName;
    auto file = folder.getChildFile(base + kStemSuffix);
    // Searches without creating anything, so two calls with no file written between them return
    // the same path.
    for (int number = 2; file.exists(); ++number)
        file = folder.getChildFile(base + " (" + juce::String(number) + ")" + kStemSuffix);
    return file;
}
} // namespace lanes
