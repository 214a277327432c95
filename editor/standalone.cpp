// The standalone's record for the editor, zero (the plug-in) until the
// standalone sets it.
#include "editor/standalone.h"

EditorStandaloneRecord EditorStandalone = {};
