#include "editor/veltor-tromz-editor.h"

// What the lanes do when the producer uses them, the transport and vocal recording.

void VeltorTromzEditor::wireLaneActions() {}

void VeltorTromzEditor::addVocalLane()
{
    if (processor.vocals.addSlot() >= 0)
        refreshLanes();
}

void VeltorTromzEditor::endRecordingWithTransport() {}
