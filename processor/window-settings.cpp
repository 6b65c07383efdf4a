/*
 * Examines a settings file in stages and renames it when a stage objects. findDamage moves from
 * checks on the file itself to its bytes, its XML and the values inside, and the first objection
 * comes back as a short reason; an empty string means no objection. setAsideWhenDamaged turns a
 * reason into a rename to an unused sibling name and one report line. storageOptions stands apart:
 * it only describes where settings live, and the other functions work on whatever file they are
 * given.
 */
#include "processor/window-settings.h"

#include "common/guarded-xml.h"
#include "common/regular-file.h"
#include "common/text-decoding.h"
#include "genres/take-logs.h"

#include <iostream>

namespace windowsettings
{
namespace
{
constexpr const char* kSettingsSuffix = ".settings";
constexpr const char* kSettingsFolder = "~/.config";
constexpr const char* kDamagedSuffix = ".damaged";
constexpr const char* kRootTag = "PROPERTIES";
constexpr const char* kValueTag = "VALUE";
constexpr const char* kValueAttribute = "val";

// The wrapper parses some values as XML documents of their own (the audio set-up).
juce::String findDamageInValues(const juce::XmlElement& root)
{
    for (const auto* value : root.getChildWithTagNameIterator(kValueTag))
    {
        const auto text = value->getStringAttribute(kValueAttribute);
        // Only text whose first non-blank character is '<' gets the XML check, so a plain value
        // such as "0.5" passes untouched.
        if (!text.trimStart().startsWithChar('<'))
            continue;
        if (const auto reason = guardedxml::findUnsafeText(text); reason.isNotEmpty())
            return "a value: " + reason;
    }
    return {};
}

juce::File freeDamagedName(const juce::File& settingsFile)
{
    const auto first = settingsFile.getSiblingFile(settingsFile.getFileName() + kDamagedSuffix);
    // exists() follows links, so a dangling link would look like a free name; the second test
    // keeps it from being chosen.
    if (!first.exists() && !first.isSymbolicLink())
        return first;
    for (int number = 2;; ++number)
    {
        const auto candidate = settingsFile.getSiblingFile(settingsFile.getFileName() + kDamagedSuffix + " ("
                                                           + juce::String(number) + ")");
        if (!candidate.exists() && !candidate.isSymbolicLink())
            return candidate;
    }
}
} // namespace

juce::PropertiesFile::Options storageOptions(const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = kSettingsSuffix;
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = kSettingsFolder;
#endif
    return options;
}

juce::String findDamage(const juce::File& settingsFile)
{
    // A dangling link is not treated as missing: it goes on to the regular-file check.
    if (!settingsFile.exists() && !settingsFile.isSymbolicLink())
        return {};
    // Bounds the size before the whole file is loaded into memory.
    if (!regularfile::isRegularFileWithin(settingsFile, guardedxml::kMaximumFileBytes))
        return "not a regular file of at most " + juce::String(guardedxml::kMaximumFileBytes) + " bytes";

    // The framework parses the raw bytes itself, so they must be UTF-8 already.
    const auto bytes = regularfile::readBytes(settingsFile, guardedxml::kMaximumFileBytes);
    if (!bytes)
        return "not readable";
    if (!textdecoding::isValidUtf8(bytes->getData(), bytes->getSize()))
        return "not UTF-8 text";

    juce::String reason;
    const auto root = guardedxml::parse(textdecoding::decode(bytes->getData(), bytes->getSize()), &reason);
    // A null root must give some text even when the parser gave no reason, because an empty result
    // would mean the file is fine.
    if (root == nullptr)
        return reason.isNotEmpty() ? reason : juce::String("not readable");
    if (!root->hasTagName(kRootTag))
        return "not a settings document";
    return findDamageInValues(*root);
}

bool setAsideWhenDamaged(const juce::File& settingsFile)
{
    const auto damage = findDamage(settingsFile);
    if (damage.isEmpty())
        return true;

    const auto aside = freeDamagedName(settingsFile);
    // If the rename fails the damaged file is still at its old path, which is why the result is
    // passed on to the caller.
    const bool moved = settingsFile.moveFileTo(aside);
    const auto line = moved ? "Window settings " + settingsFile.getFullPathName() + " could not be read (" + damage
                                  + "); set aside as " + aside.getFileName() + ", defaults used"
                            : "Window settings " + settingsFile.getFullPathName() + " could not be read (" + damage
                                  + ") nor set aside; defaults used, not saved";
    appendCompositionTraceLine(line);
    std::cerr << line.toRawUTF8() << std::endl;
    return moved;
}
} // namespace windowsettings
