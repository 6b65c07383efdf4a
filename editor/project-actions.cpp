#include "editor/veltor-tromz-editor.h"

// Take history, project save and open, the export menu and the lyrics notepad.

void VeltorTromzEditor::wireProjectActions() {}
