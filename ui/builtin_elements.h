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
