#include "editor/veltor-tromz-editor.h"
#include "processor/veltor-tromz-processor.h"

// The processor makes its editor here, in the program itself, so that the processor
// library never depends on the editor library.
juce::AudioProcessorEditor* VeltorTromzProcessor::createEditor()
{
    return new VeltorTromzEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VeltorTromzProcessor();
}
