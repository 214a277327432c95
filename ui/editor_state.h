// The editor of one instance: element arrays, panels, pages and tabs, hover,
// capture and drags, modulation assignment, and the drawing surface.
#pragma once
#include <stdint.h>

#include "ui/fft.h"
#include "ui/preview_slot.h"
#include "ui/element.h"
#include "ui/surface.h"

struct MyPlugin;

struct CurveGrid {
  int32_t horizontal, vertical;
};

// Where the window core places the elements of one cluster.
struct ClusterPlacement {
  int32_t dx, dy, cluster;
};

constexpr int EDITOR_USER_FOLDERS = 3;   // content store, patches, unit presets
constexpr int EDITOR_PLACEMENTS = 16;
constexpr uint32_t EDITOR_INITIAL_TAB_MASK = 0x40100;

struct EditorState {
  MyPlugin *instance;       // the instance whose editor this is
  uint8_t editorOpen;       // set by editor initialisation; cleared when the view goes away
  int32_t moveUnitSource;   // the effect slot whose unit the move-unit pop-up moves
  uint8_t separatorSeen;    // answering state of immediate-mode menus
  int32_t menuParameter;    // parameter whose central menu is open
  int32_t menuPreviewSlot;  // preview slot whose mode menu is open
  int32_t menuUnitFamily;   // unit-preset family and UnitKind of the open unit menu
  int32_t menuUnit;
  uint8_t soundWasActive;   // soundActive as seen by the last full paint
  FftPlan fftPlan;          // harmonic previews; built when the editor opens
  CurveGrid curveGrids[32];
  wchar_t *userFolders[EDITOR_USER_FOLDERS];
  DrawSurface surface;      // the pixels belong to the platform layer
  uint8_t dirty;            // repaint the whole window at the next draw
  UIElement *textClip;      // element whose rectangle clips the text being drawn
  PreviewSlot previewSlots[PREVIEW_SLOT_COUNT];  // filled by preview_configuration
  int32_t pageFilter;       // elements of another page (not -1) are hidden
  uint32_t tabMask;         // tabs shown
  ClusterPlacement placements[EDITOR_PLACEMENTS];
  int32_t hoveredIndex;     // main element under the pointer, -1 for none
  uint8_t fileDragActive;
  UIElementArray main;
  UIOwnedList mainOwned;
  UIElementArray templateElements;  // the parsed interface file
  UIElementArray panel;
  UIOwnedList panelOwned;
  const PanelTemplate *openPanel;
  int32_t page;
  UIElementArray tutorial;
  UIOwnedList tutorialOwned;
  void *tutorialStep;            // copy of the step shown; null for none
  int32_t tutorialPosition[4];   // row, step index, step count, page the step waits for
  int32_t tutorialBox[5];        // text x, margin, text width, text height, text y
  int32_t removeAssignBox[3];    // x, y, width of the "Remove assign" box
  int32_t assignSlot;            // parameter being assigned, -1 while the mode is off
  UIElement *assignSource;
  int32_t virtualPointer[2];     // pixels, while the pointer is hidden
  int32_t pressPosition[2];      // pixels, of the last left press
  float dragStartValues[2];      // horizontal and vertical
  UIElement *hiddenPointerElement;
  UIElement *captureElement;
  int32_t pressState;            // free for the capturing handler (pressed-inside flag, point index)
  wchar_t *bankJobTitle;
  char *bankJobMessage;
};
