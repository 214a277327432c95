// The editor's small menus and prompt callbacks: voice mode, pitch-bend range,
// curve grid and pitch snap menus, and the enum, typed-value and author commits.
#pragma once
#include <stdint.h>

struct MenuContext;

// Immediate-mode menu bodies: they build their items in the building pass and
// act on the chosen one in the answering pass; true when an item acted.
// Voice mode of the polyphony button (Legato, Master Mono, voice count).
bool VoiceModeMenu(MenuContext *context);
// Up and down pitch-bend ranges, 36 steps each.
bool PitchBendRangeMenu(MenuContext *context);
// Horizontal and vertical divisions of the curve grid of editor anchor->which.
bool GridMenu(MenuContext *context);
// Pitch snap of the anchor's parameter (values 1..3).
bool PitchSnapMenu(MenuContext *context);

// The bodies with the menu callback's signature.
void VoiceModeMenuTrampoline(MenuContext *context);
void PitchBendRangeMenuTrampoline(MenuContext *context);
void GridMenuTrampoline(MenuContext *context);
void PitchSnapMenuTrampoline(MenuContext *context);

// Enumeration menus: sets the anchor's parameter to the chosen tag + 1.
void EnumChoiceCommit(MenuContext *context);
// Typed-value prompt: the parameter index is the context's user value; the
// text goes through the kind's parser (a modulation amount's through its
// entry alias) and the result is set.
void ValuePromptCommit(MenuContext *context, const char *text);
// Author prompt: at most 39 bytes of the text become the patch author, under
// the render lock; an empty text changes nothing.
void PatchAuthorCommit(MenuContext *context, const char *text);

constexpr int32_t PITCH_BEND_RANGE_STEPS = 36;
constexpr int32_t PITCH_BEND_RANGE_ITEMS = 14;
// The step index each pitch-bend item stands for.
extern const int32_t PitchBendRangeSteps[PITCH_BEND_RANGE_ITEMS];
