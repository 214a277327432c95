// The two pop-up panels the settings menu opens: the about panel (image,
// version line, two links) and the content folders panel.
#pragma once
#include "ui/element.h"

struct MenuContext;

// Page -2: the about image over the dimmed window, the version line, the
// website and community links, and the background that closes it.
extern const PanelTemplate AboutPanel;
// Page -5: the user patch and unit preset folders with a Browse button each
// and Confirm (in the standalone's first run, "Configure audio and MIDI...").
// An editor torn down while it is open closes it first.
extern const PanelTemplate ContentFoldersPanel;

// Links of the about panel: a press opens the address, hovering shows the
// pointing hand; the about image shows their text.
int WebsiteLinkHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                       void *data);
int CommunityLinkHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                         void *data);
void AboutPanelPaint(MyPlugin *instance, MyPlugin *owner, EditorState *editor);
// "Version 1.0.0 | x86-64": the version and the processor the build targets.
void AboutVersionLine(wchar_t *text, int size);

// Init of the content folders panel: adds its three buttons.
void ContentFoldersDialog(EditorState *editor);
void ContentFoldersPaint(MyPlugin *instance, MyPlugin *owner, EditorState *editor);
