// The tutorial step record as the resource pack stores it, which the window
// core reads to paint the overlay, and the page check the editor defines.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct EditorState;

// A tutorial entry: magic and version (8 bytes each, little-endian), then the
// steps back to back.
constexpr uint64_t TUTORIAL_MAGIC = 0xe7da0624ecea1cceull;
constexpr uint64_t TUTORIAL_VERSION = 0;
constexpr uint64_t TUTORIAL_HEADER_BYTES = 16;

constexpr uint32_t TUTORIAL_STEP_RESET_PATCH = 0x1;     // reset the patch when the step is shown
constexpr uint32_t TUTORIAL_STEP_WAIT_FOR_PAGE = 0x2;   // go on once the next step's page is shown
constexpr int32_t TUTORIAL_TEXT_BYTES = 296;

// One step, 336 bytes, little-endian; target and box in design units.
struct TutorialStep {
  int32_t pageFilter;  // becomes the editor's page filter
  int32_t page;        // passed to EditorSetPage
  uint32_t tabMask;    // becomes the editor's tab mask
  uint32_t reserved0;
  int32_t targetX, targetY, targetW, targetH;
  char text[TUTORIAL_TEXT_BYTES];  // 8-bit characters, zero-terminated
  uint32_t flags;
  uint32_t reserved1;
};
static_assert(sizeof(TutorialStep) == 336, "a tutorial step is 336 bytes in the pack");

// The step's text with its bytes widened one by one (sign-extended), cut to
// 295 characters.
inline void TutorialStepText(const TutorialStep *step, wchar_t text[TUTORIAL_TEXT_BYTES]) {
  int32_t n = 0;
  for (; n < TUTORIAL_TEXT_BYTES - 1 && step->text[n]; n++)
    text[n] = static_cast<wchar_t>(static_cast<signed char>(step->text[n]));
  text[n] = 0;
}

// Defined by the editor: advances a running tutorial whose current step waits
// for the page now shown. Runs after every page switch.
void TutorialCheckPage(EditorState *editor);
