// What the editor does differently inside the standalone: the flag the
// standalone sets before its instance starts, and the page it registers.
#pragma once
#include <stdint.h>

struct MenuContext;
struct PanelTemplate;

// Set once by the standalone at start-up, read by the settings menu, the
// content folders panel and the page switch; zero (the plug-in) otherwise.
struct EditorStandaloneRecord {
  uint8_t active;                       // the editor runs in the standalone
  const PanelTemplate *audioMidiPanel;  // the audio and MIDI settings page; null: that page opens nothing
  // The content folders panel's first-run button; null: the panel only confirms.
  int (*openFromSetup)(MenuContext *context);
};

extern EditorStandaloneRecord EditorStandalone;
