// Handlers of the interface file's built-in element names. The editor
// defines them; the window framework only installs them.
#pragma once
#include "ui/element.h"

int DialHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                void *data);
int DialSmallHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                     void *data);
int DialTinyHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                    void *data);
int DialBipolarHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                       void *data);
int DialSmallBipolarHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                            int message, void *data);
int DialTinyBipolarHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                           void *data);
int SliderHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                  void *data);
int ToggleHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                  void *data);
int XyPadHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                 void *data);
int PickModulationDestinationHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                                     int message, void *data);

// The header strip (editor/header_buttons.cpp).
int PreviousPatchButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                               int message, void *data);
int NextPatchButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data);
int BypassSequencerButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                                 int message, void *data);
int BypassFxButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                          int message, void *data);
int InfoTextHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                    void *data);
int PatchMenuButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data);
int PitchBendButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data);
// The settings menu (editor/settings_menu.cpp).
int SettingsButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                          int message, void *data);
// The copy menu of the unit whose UnitKind is in which: the unit copy menu
// of a generator or envelope, the curve menu of a Math unit, an LFO or one
// generator curve; any other unit opens nothing.
int CopyButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                      void *data);
// The help button (editor/tutorial.cpp): the menu of the pack's tutorials.
int HelpButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                      void *data);
