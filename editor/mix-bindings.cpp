#include "editor/veltor-tromz-editor.h"

// The mix panels and plug-in windows bound to the processor, and the composer switches.

void VeltorTromzEditor::wireMixBindings() {}

void VeltorTromzEditor::setupListenAbStrip() {}

void VeltorTromzEditor::openMasterFx(int) {}
