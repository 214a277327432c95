// The edit menus and prompt commits: voice mode, pitch-bend range, curve grid
// and pitch snap bodies with their trampolines, the preview-slot mode menu, and
// the enum, value and author commits.
#include "editor/edit_menus.h"

#include <pthread.h>
#include <stdint.h>

#include "editor/choice_controls.h"
#include "editor/parameter_controls.h"
#include "editor/parameter_kinds.h"
#include "engine/patch_extras.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

// One menu row and the state it stands for; VoiceModeMenu uses the same fields both to decide the
// check mark and to set the parameters.
struct VoiceModeItem {
  const wchar_t *text;
  // The value 1 means a mono row, told apart by legato; larger values are polyphonic voice counts.
  int32_t voices;
  bool legato;
};

const VoiceModeItem VoiceModeItems[] = {
    {L"Monophonic", 1, false}, {L"Mono Legato", 1, true}, {L"4 voices", 4, false},  {L"8 voices", 8, false},
    {L"12 voices", 12, false}, {L"16 voices", 16, false}, {L"24 voices", 24, false}, {L"32 voices", 32, false},
};

// Runs parallel to PitchBendRangeSteps: the text at index i must describe the step at index i, so
// a row added or moved here has to change there and in the down texts too.
const wchar_t *const PitchBendUpItems[PITCH_BEND_RANGE_ITEMS] = {
    L"1 semitone up",   L"2 semitones up",  L"3 semitones up",  L"4 semitones up", L"5 semitones up",
    L"6 semitones up",  L"7 semitones up",  L"8 semitones up",  L"9 semitones up", L"10 semitones up",
    L"11 semitones up", L"1 octave up",     L"2 octaves up",    L"3 octaves up",
};
const wchar_t *const PitchBendDownItems[PITCH_BEND_RANGE_ITEMS] = {
    L"1 semitone down",   L"2 semitones down",  L"3 semitones down",  L"4 semitones down", L"5 semitones down",
    L"6 semitones down",  L"7 semitones down",  L"8 semitones down",  L"9 semitones down", L"10 semitones down",
    L"11 semitones down", L"1 octave down",     L"2 octaves down",    L"3 octaves down",
};

// Item texts of one half of the grid menu; index = the division value.
constexpr int32_t GridItemCount = 17;
const wchar_t *const GridHorizontalItems[GridItemCount] = {
    L"No horizontal grid", L"Binary", L"1/2s",  L"1/3s",  L"1/4s",  L"1/5s",  L"1/6s",  L"1/7s",  L"1/8s",
    L"1/9s",               L"1/10s",  L"1/11s", L"1/12s", L"1/13s", L"1/14s", L"1/15s", L"1/16s",
};
const wchar_t *const GridVerticalItems[GridItemCount] = {
    L"No vertical grid", L"Binary", L"1/2s",  L"1/3s",  L"1/4s",  L"1/5s",  L"1/6s",  L"1/7s",  L"1/8s",
    L"1/9s",             L"1/10s",  L"1/11s", L"1/12s", L"1/13s", L"1/14s", L"1/15s", L"1/16s",
};

struct PitchSnapItem {
  const wchar_t *text;
  float value;
};
const PitchSnapItem PitchSnapItems[] = {
    {L"No pitch snap", 1.0f},
    {L"Snap pitch to semitones after modulation", 2.0f},
    {L"Snap pitch to octaves after modulation", 3.0f},
};

int32_t MenuMark(bool marked) { return marked ? MENU_ITEM_CHECKED : 0; }

// One half of the pitch-bend menu; true when its item was chosen.
bool PitchBendHalf(MenuContext *context, int32_t index, const wchar_t *const *texts) {
  // The current step may be one without a row, such as 12, which lies between the octave (11) and
  // two octaves (23); then no item is marked.
  int32_t current = ParameterStepIndex(context->instance->parameters[index], PITCH_BEND_RANGE_STEPS);
  bool acted = false;
  for (int32_t i = 0; i < PITCH_BEND_RANGE_ITEMS; i++) {
    int32_t step = PitchBendRangeSteps[i];
    // The loop goes on after a hit, because each pass has to issue the same items in full.
    if (!MenuItem(context, texts[i], MenuMark(current == step))) continue;
    // Aims at the middle of the step, so rounding cannot tip the value into a neighbour: step 11,
    // one octave, gives 11.5 / 36, about 0.319, and scaling by 36 returns 11.5, which truncates to
    // 11.
    EditorSetParameter(nullptr, context->instance, index,
                       (static_cast<float>(step) + 0.5f) / static_cast<float>(PITCH_BEND_RANGE_STEPS));
    acted = true;
  }
  return acted;
}

// Writes the chosen row index straight into the caller's grid field, with no parameter set on the
// way; true when a row was chosen.
bool GridHalf(MenuContext *context, int32_t *division, const wchar_t *const *texts) {
  bool acted = false;
  for (int32_t value = 0; value < GridItemCount; value++) {
    if (!MenuItem(context, texts[value], MenuMark(*division == value))) continue;
    *division = value;
    acted = true;
  }
  return acted;
}

}  // namespace

// Each entry is the range in semitones minus one, so the octave rows are 11, 23 and 35 and the
// last one is the top of the 36 steps.
const int32_t PitchBendRangeSteps[PITCH_BEND_RANGE_ITEMS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 23, 35};

// Reads the state once, offers all rows, and only then applies the chosen one as three parameter
// writes.
bool VoiceModeMenu(MenuContext *context) {
  MyPlugin *instance = context->instance;
  const float *live = instance->parameters;
  bool mono = live[PARAM_MASTER_MONO] > 0.5f;
  bool legato = live[PARAM_LEGATO] > 0.5f;
  int32_t shown = PolyphonyVoiceLimit(instance);
  const VoiceModeItem *chosen = nullptr;
  for (const VoiceModeItem &item : VoiceModeItems) {
    // A mono row needs mono on and its own legato state; a voice row needs legato off and a
    // matching voice limit. With legato on and mono off, no row is marked.
    bool marked = item.voices == 1 ? mono && legato == item.legato : !legato && shown == item.voices;
    if (MenuItem(context, item.text, MenuMark(marked))) chosen = &item;
  }
  if (!chosen) return false;
  EditorSetParameter(nullptr, instance, PARAM_LEGATO, chosen->legato ? 1.0f : 0.0f);
  EditorSetParameter(nullptr, instance, PARAM_MASTER_MONO, chosen->voices == 1 ? 1.0f : 0.0f);
  // The parameter holds the count plus one, so 8 voices are stored as 9 and the mono rows store 2.
  EditorSetParameter(nullptr, instance, PARAM_MAXIMUM_POLYPHONIC_VOICES, static_cast<float>(chosen->voices + 1));
  return true;
}

bool PitchBendRangeMenu(MenuContext *context) {
  // Both halves run into locals before they are combined; calling them inside the || would skip
  // the down half whenever an up item was chosen.
  bool up = PitchBendHalf(context, PARAM_PITCH_BEND_UP_RANGE, PitchBendUpItems);
  MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  bool down = PitchBendHalf(context, PARAM_PITCH_BEND_DOWN_RANGE, PitchBendDownItems);
  return up || down;
}

bool GridMenu(MenuContext *context) {
  if (!context->anchor) return false;
  int32_t k = ParameterTruncate(context->anchor->which);
  // The unsigned cast turns a negative number into a huge one, so this single test keeps k within
  // 0..31.
  if (static_cast<uint32_t>(k) >= 32) return false;
  CurveGrid *grid = &context->editor->curveGrids[k];
  bool horizontal = GridHalf(context, &grid->horizontal, GridHorizontalItems);
  MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  bool vertical = GridHalf(context, &grid->vertical, GridVerticalItems);
  return horizontal || vertical;
}

// Without a valid anchor parameter the rows still appear, but none is marked and a choice reports
// false.
bool PitchSnapMenu(MenuContext *context) {
  int32_t index = context->anchor ? context->anchor->param : -1;
  bool bound = ParameterIndexIsValid(index);
  float live = bound ? context->instance->parameters[index] : 0.0f;
  bool acted = false;
  for (const PitchSnapItem &item : PitchSnapItems) {
    // Exact comparison works since 1, 2 and 3 are exact floats; a value in between marks nothing.
    if (!MenuItem(context, item.text, MenuMark(bound && live == item.value))) continue;
    EditorSetParameter(nullptr, context->instance, index, item.value);
    acted = bound;
  }
  return acted;
}

void PreviewModeMenu(MenuContext *context) {
  int32_t slot = context->editor->menuPreviewSlot;
  // Rejects negative slots as well as those past the end, before the slot array is indexed.
  if (static_cast<uint32_t>(slot) >= static_cast<uint32_t>(PREVIEW_SLOT_COUNT)) return;
  uint8_t *mode = &context->editor->previewSlots[slot].harmonicMode;
  if (MenuItem(context, L"Oscilloscope", MenuMark(*mode == PREVIEW_MODE_OSCILLOSCOPE)))
    *mode = PREVIEW_MODE_OSCILLOSCOPE;
  if (MenuItem(context, L"Harmonic levels", MenuMark(*mode == PREVIEW_MODE_HARMONIC_LEVELS)))
    *mode = PREVIEW_MODE_HARMONIC_LEVELS;
}

// The trampolines drop the bool result, as the menu callback returns void.
void VoiceModeMenuTrampoline(MenuContext *context) { VoiceModeMenu(context); }
void PitchBendRangeMenuTrampoline(MenuContext *context) { PitchBendRangeMenu(context); }
void GridMenuTrampoline(MenuContext *context) { GridMenu(context); }
void PitchSnapMenuTrampoline(MenuContext *context) { PitchSnapMenu(context); }

void EnumChoiceCommit(MenuContext *context) {
  // A chosen value of -1 means that no item was picked, so the parameter stays as it is.
  if (context->chosen == -1 || !context->anchor) return;
  // Tags count from 0 and stored values from 1: tag 0 sets 1.0.
  EditorSetParameter(nullptr, context->instance, context->anchor->param, static_cast<float>(context->chosen) + 1.0f);
}

void ValuePromptCommit(MenuContext *context, const char *text) {
  // The user pointer carries the index itself as a number and is never dereferenced.
  int32_t index = static_cast<int32_t>(reinterpret_cast<uintptr_t>(context->user));
  if (!ParameterIndexIsValid(index)) return;
  int32_t kind = ParameterTable[index].kind;
  if (kind == PARAM_KIND_MOD_AMOUNT) kind = ParameterEntryKind(kind);
  // Checked after the alias step, so the kind that indexes the behaviour table is the one tested.
  if (static_cast<uint32_t>(kind) >= PARAM_KIND_COUNT) return;
  ParameterEntryParser parse = ParameterKindBehaviourTable[kind].parseEntry;
  if (!parse) return;
  // A null text reaches the parser as an empty string.
  EditorSetParameter(nullptr, context->instance, index, parse(context->instance, text ? text : "", index));
}

void PatchAuthorCommit(MenuContext *context, const char *text) {
  MyPlugin *instance = context->instance;
  if (!text || !text[0] || !instance) return;
  // Held over both the extras check and the copy, so others taking this mutex never see a
  // half-written name.
  pthread_mutex_lock(&instance->instanceMutex);
  if (instance->extras) {
    char *author = instance->extras->author;
    for (int32_t i = 0; i < PATCH_AUTHOR_SIZE - 1 && text[i]; i++) {
      author[i] = text[i];
      // Terminates after every byte, so the last terminator lands at most on the final element of
      // the array.
      author[i + 1] = 0;
    }
  }
  pthread_mutex_unlock(&instance->instanceMutex);
}
