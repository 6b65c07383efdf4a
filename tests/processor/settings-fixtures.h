#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Window settings files as a damaged disk or a hand edit leaves them, each of which makes the
// framework's own reader hang, overflow its stack or read past the end of a text.
namespace settingsfixture
{
struct DamagedSettings
{
    const char* name;
    std::string bytes;
};

inline std::string repeated(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

inline std::vector<DamagedSettings> damagedSettingsFiles()
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string binary = "PROP";
    binary += std::string("\x02\x00\x00\x00", 4);
    binary += std::string("windowX\0\xf0", 9);
    return {
        { "processing instruction followed by text",
          header + "<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"10\"/>\n  <?\?>x\n</PROPERTIES>\n" },
        { "deep nesting", header + "<PROPERTIES>" + repeated("<VALUE>", 60000) + repeated("</VALUE>", 60000) + "</PROPERTIES>" },
        { "audio set-up value the framework parses again",
          header + "<PROPERTIES>\n  <VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP&gt;&lt;?\?&gt;x&lt;/DEVICESETUP&gt;\"/>\n</PROPERTIES>\n" },
        { "binary form with broken text", binary },
    };
}
} // namespace settingsfixture
