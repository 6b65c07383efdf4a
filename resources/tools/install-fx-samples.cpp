// Installs the studio's built-in FX pack for the user who runs it: copies the pack's risers
// and impacts into the user's FX Samples folder and writes the FX catalogue naming them,
// unless the user already has a catalogue of their own. The run command calls it before the
// studio starts. Usage: veltor-install-fx-samples [<built-in FX Samples folder>]

#include "sounds/built-in-fx-pack.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    const juce::File pack = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[1])
                                     : builtinfx::resourcesPackFolder();
    const auto result = builtinfx::installForUser(pack);
    std::printf("%s\n", result.message.toRawUTF8());
    return result.ok ? 0 : 1;
}
