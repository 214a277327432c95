// The test host: loads a plug-in's shared object, creates instances through
// its factory, feeds them MIDI at frame offsets, renders, keeps state, shows views.
#pragma once
#include <atomic>
#include <stdint.h>

#include "platform/audiounit/audio_unit_types.h"
#include "platform/audiounit/bundle.h"
#include "platform/audiounit/cocoa_view.h"
#include "platform/audiounit/core_foundation.h"

struct ToolkitWindow;

constexpr int AUHOST_ERROR_MAX = 512;

// A loaded plug-in: the object, its bundle description and its factory.
struct AuHostPlugin {
  void *handle;  // from dlopen
  BundleInfo info;
  AudioComponentFactoryFunction factory;
  char path[4096];
};

// Loads the object at path and finds the factory its Info.ini names. False
// with a reason in error (AUHOST_ERROR_MAX bytes) when the description is
// missing or malformed, the object does not load or the factory is not there.
bool AuHostPluginLoad(const char *path, AuHostPlugin *plugin, char *error);
// Lets go of the object, which stays mapped for the rest of the process;
// every instance must be closed first.
void AuHostPluginUnload(AuHostPlugin *plugin);

// The host side of one instance: the unit, its output buffers, the time
// line it reports through the host callbacks, and the events it was told.
struct AuHostInstance {
  AudioUnit unit;
  Float64 sampleRate;
  uint32_t maxFrames;
  uint32_t channels;           // output buffers: 1 or 2
  float *buffers[2];           // maxFrames each
  AudioBufferList *bufferList; // room for two buffers
  Float64 sampleTime;          // of the next render
  // What the host callbacks report. A tempo of 0 or less, or reportTempo
  // false, answers the tempo callback with -1; reportTransport false does the
  // same for the transport callback.
  bool reportTempo, reportTransport, playing;
  Float64 tempo;
  std::atomic<uint64_t> parameterEvents;  // value-change events received
  std::atomic<uint64_t> propertyEvents;
};

// Opens an instance (not initialised yet) with the host callbacks and the
// event listener in place; 0 or the plug-in's status.
OSStatus AuHostInstanceOpen(const AuHostPlugin *plugin, AuHostInstance *instance);
// Sets the output format (32-bit float, channels buffers) and the maximum
// frames per render, makes the host buffers, initialises. 0 or the status of
// the first call that failed.
OSStatus AuHostInstanceConfigure(AuHostInstance *instance, Float64 sampleRate, uint32_t maxFrames, uint32_t channels);
// Uninitialises, closes, frees the buffers; the record is zeroed.
void AuHostInstanceClose(AuHostInstance *instance);

OSStatus AuHostInstanceMidi(AuHostInstance *instance, uint8_t status, uint8_t data1, uint8_t data2, uint32_t offset);
OSStatus AuHostInstanceSetParameter(AuHostInstance *instance, AudioUnitParameterID id, AudioUnitParameterValue value);
OSStatus AuHostInstanceGetParameter(AuHostInstance *instance, AudioUnitParameterID id, AudioUnitParameterValue *value);
// Renders frames (at most maxFrames) into the host buffers and copies them
// to left and right (either may be null; right gets the second buffer, or
// the first when there is one). The time line advances by frames.
OSStatus AuHostInstanceRender(AuHostInstance *instance, uint32_t frames, float *left, float *right);
OSStatus AuHostInstanceReset(AuHostInstance *instance);
// The class-info dictionary; the caller releases it.
OSStatus AuHostInstanceSaveState(AuHostInstance *instance, CFPropertyListRef *state);
OSStatus AuHostInstanceRestoreState(AuHostInstance *instance, CFPropertyListRef state);

// A MIDI message at an absolute frame of a performance.
struct AuHostEvent {
  uint64_t frame;
  uint8_t status, data1, data2;
};

// Renders total frames in blocks of blockSize, sending each event (in frame
// order) before the block that holds its frame, at its offset in that block;
// between(user), when given, runs after every block. left and right take
// total frames each (either may be null).
OSStatus AuHostInstancePlay(AuHostInstance *instance, const AuHostEvent *events, uint64_t eventCount, uint64_t total,
                            uint32_t blockSize, float *left, float *right, void (*between)(void *user), void *user);

// A view shown in a host window.
struct AuHostView {
  AUCocoaView view;
  bool open;
};

// Reads kAudioUnitProperty_CocoaUI, loads the bundle it names (the loaded
// object must be the plug-in's own), finds the class by name, asks an object
// of it for a view and puts the view into window. False with a reason in
// error when any step fails (a refused view included).
bool AuHostViewOpen(const AuHostPlugin *plugin, AuHostInstance *instance, ToolkitWindow *window, AuHostView *view,
                    char *error);
// Takes the view out of its window and tells the plug-in; a closed view does nothing.
void AuHostViewClose(AuHostView *view);
// The class and the description the plug-in's view factory gives (the
// description into text, capacity bytes). False when the class is not found.
bool AuHostViewFactoryDescribe(const AuHostPlugin *plugin, AuHostInstance *instance, char *text, uint64_t capacity,
                               uint32_t *interfaceVersion);
