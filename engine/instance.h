// MyPlugin, the record of one synthesizer instance, the process-wide state
// the instances share, and the engine's two locks.
#pragma once
#include <pthread.h>
#include <stdint.h>

#include "base/thread.h"
#include "engine/patch_record.h"
#include "engine/feedback.h"
#include "engine/note.h"
#include "engine/parameter_table.h"

struct EditorState;
struct PatchExtras;
struct SynthRenderState;
struct PlatformEditorWindow;
class MyInstrument;

// One layout for both deliverables: the plug-in uses instrument and the host
// inbox, the standalone uses noteListMutex.
struct MyPlugin {
  NoteRecord **notes;  // oldest first
  uint64_t noteCount;
  NoteEvent *noteEvents;  // emptied after every render
  uint64_t noteEventCount;
  uint64_t noteEventCapacity;
  float sampleRate;
  float samplesPerBeat;
  float parameters[PARAMETER_COUNT];        // live values, under ParameterMutex
  float renderParameters[PARAMETER_COUNT];  // the render's snapshot, modulated in place
  PatchExtras *extras;
  float modWheel;         // 0..1
  float pitchBend;        // -1..1
  float channelPressure;  // 0..1
  float smoothedPitchBend;
  uint8_t resetPending;
  uint8_t resetRequested;
  double timelineSample;
  uint8_t timelineValid;
  SynthRenderState *renderState;
  SynthFeedback *feedbackPtr;
  PatchRecord *patch;
  pthread_mutex_t instanceMutex;  // the render lock
  EditorState *editor;  // made and freed with the instance by InstanceInitialise and InstanceDestroy
  PlatformEditorWindow *platformWindow;
  int32_t lastPointerX, lastPointerY;
  WorkerThread bankJob;
  PatchSource patchSource;
  uint8_t bankCancel;
  PatchRecord currentPatch;
  SynthFeedback feedback;
  PatchHistory history;
  uint8_t sustainPedal;
  MyInstrument *instrument;       // plug-in
  pthread_mutex_t noteListMutex;  // standalone
  float hostParameters[PARAMETER_COUNT];
  uint8_t hostParameterDirty[(PARAMETER_COUNT + 7) / 8];
  uint8_t hostParametersPending;
  pthread_mutex_t hostParameterMutex;
};

struct InstanceListRecord {
  MyPlugin **items;
  uint64_t count;
  uint64_t capacity;
};

extern InstanceListRecord InstanceList;
extern pthread_mutex_t ParameterMutex;

// The engine's part of an instance's start, run by InstanceInitialise
// (platform/instance_lifecycle.h) inside the process-wide start-up: lists the
// zeroed record (the first one also creates the parameter lock), sets the
// default patch and its per-patch data, and connects the tuning client. An
// instance that cannot be listed, or whose per-patch data cannot be
// allocated, still renders (with default curves).
void InstanceEngineInitialise(MyPlugin *instance);
// Ends the instance's engine part; true when it was the last one listed (the
// instance list and the parameter lock are then freed).
bool InstanceEngineDestroy(MyPlugin *instance);
void SynthGlobalInitialise();

// The built-in default patch "init": table defaults, everything else 0.
void PatchRecordSetDefault(PatchRecord *record);

// Takes and releases the instance's render lock (instanceMutex), around every
// change of data the render reads every block.
void InstanceRenderLock(MyPlugin *instance);
void InstanceRenderUnlock(MyPlugin *instance);
