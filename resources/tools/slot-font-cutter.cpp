// Cuts the built-in instrument slot files out of a General MIDI SoundFont:
//   veltor-slot-font-cutter <general-midi.sf2> <output folder>
#include "instruments/slot-font-cutting.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: veltor-slot-font-cutter <general-midi.sf2> <output folder>\n";
        return 2;
    }
    juce::String error;
    if (! slot_font_cutting::cutSlotFiles(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]),
                                          juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]), error))
    {
        std::cerr << "veltor-slot-font-cutter: " << error << "\n";
        return 1;
    }
    return 0;
}
