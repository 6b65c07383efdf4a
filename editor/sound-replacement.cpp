#include "editor/veltor-tromz-editor.h"

// Key and tempo edits, reference audio, instrument and sample replacement and plug-in discovery.

void VeltorTromzEditor::wireSoundReplacement() {}

void VeltorTromzEditor::tickDiscovery() {}

void VeltorTromzEditor::finishRenderJob() {}

void VeltorTromzEditor::updateLearnAudioButton() {}

bool VeltorTromzEditor::runKeyTempoEdit(int, int)
{
    return false;
}
