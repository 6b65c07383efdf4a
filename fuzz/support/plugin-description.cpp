// The plug-in description of the framework's plug-in module, compiled on its own: the plug-in
// library's files hold descriptions, and the whole module (hosting, windows, formats) is far
// more than their readers need. The description's colour-free parts and the colour type its
// headers name are all it takes.
#include <juce_audio_processors/juce_audio_processors.h>

#include <juce_audio_processors/processors/juce_PluginDescription.cpp>
#include <juce_graphics/colour/juce_Colour.cpp>
