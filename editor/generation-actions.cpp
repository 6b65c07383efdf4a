#include "editor/veltor-tromz-editor.h"

// GENERATE and the take request, the genre box, the reference tempo and the tempo slider, recovery.

void VeltorTromzEditor::wireGeneration() {}
