#include "editor/veltor-tromz-editor.h"
#include "processor/veltor-tromz-processor.h"

// The processor makes its editor here, beside the program, so that the processor's
// library never depends on the window code; whoever runs a processor links this object.
juce::AudioProcessorEditor* VeltorTromzProcessor::createEditor()
{
    return new VeltorTromzEditor(*this);
}
