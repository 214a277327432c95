// The test host: loading a plug-in, instances through its factory, MIDI at
// frame offsets, rendering, state and views, all through the C interface.
#include "tools/auhost/auhost.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/audiounit/audio_unit_calls.h"
#include "platform/toolkit/toolkit.h"

// ====== Plug-ins ======

bool AuHostPluginLoad(const char *path, AuHostPlugin *plugin, char *error) {
  // Zeroed before any check, so each failure return leaves a null handle and AuHostPluginUnload on
  // the record then has nothing to close.
  memset(plugin, 0, sizeof(*plugin));
  error[0] = 0;
  // The comparison leaves room for the terminating zero: 4095 characters fit in path, 4096 do not.
  // The strcpy at the end relies on it.
  if (strlen(path) >= sizeof(plugin->path)) {
    snprintf(error, AUHOST_ERROR_MAX, "path too long");
    return false;
  }
  // The description comes before the object because dlsym below needs the factory name it holds. A
  // bad Info.ini is thus refused before dlopen runs any static constructor of the plug-in.
  BundleInfoStatus status = BundleInfoRead(path, &plugin->info);
  if (status != BUNDLE_INFO_OK) {
    // The path can be far longer than the 512 bytes of error, so it is cut to 300 to keep the
    // reason after it readable.
    snprintf(error, AUHOST_ERROR_MAX, "%.300s: Info.ini beside it is %s", path,
             status == BUNDLE_INFO_UNREADABLE ? "missing or unreadable" : "malformed");
    return false;
  }
  // Never unmapped, as hosts keep plug-ins: values the plug-in made (their
  // release functions) and its constant strings stay valid after the unload.
  plugin->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!plugin->handle) {
    snprintf(error, AUHOST_ERROR_MAX, "%s", dlerror());
    return false;
  }
  plugin->factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(plugin->handle, plugin->info.factory));
  if (!plugin->factory) {
    snprintf(error, AUHOST_ERROR_MAX, "%.300s: no factory named %.100s", path, plugin->info.factory);
    // Closed and nulled together, so an unload after this failure does not close the handle a
    // second time.
    dlclose(plugin->handle);
    plugin->handle = nullptr;
    return false;
  }
  strcpy(plugin->path, path);
  return true;
}

void AuHostPluginUnload(AuHostPlugin *plugin) {
  if (plugin->handle) dlclose(plugin->handle);
  memset(plugin, 0, sizeof(*plugin));
}

// ====== Instances ======

static OSStatus HostBeatAndTempo(void *user, Float64 *outCurrentBeat, Float64 *outCurrentTempo) {
  AuHostInstance *instance = static_cast<AuHostInstance *>(user);
  // Written as a negated comparison so that a NaN tempo is refused too; tempo <= 0 would be false
  // for it and let it through.
  if (!instance->reportTempo || !(instance->tempo > 0)) return -1;
  if (outCurrentTempo) *outCurrentTempo = instance->tempo;
  // Position in seconds times beats per second. At sampleTime 88200, rate 44100 and tempo 120 this
  // is 2 * 120 / 60 = 4 beats.
  if (outCurrentBeat) *outCurrentBeat = instance->sampleTime / instance->sampleRate * instance->tempo / 60.0;
  return noErr;
}

// Answers from the same sampleTime that stamps the render, so beat, transport and time stamp agree
// during a block. Each output pointer may be null and is then skipped; cycling is reported as off.
static OSStatus HostTransportState(void *user, Boolean *outIsPlaying, Boolean *outTransportStateChanged,
                                   Float64 *outCurrentSampleInTimeLine, Boolean *outIsCycling,
                                   Float64 *outCycleStartBeat, Float64 *outCycleEndBeat) {
  AuHostInstance *instance = static_cast<AuHostInstance *>(user);
  if (!instance->reportTransport) return -1;
  if (outIsPlaying) *outIsPlaying = instance->playing;
  if (outTransportStateChanged) *outTransportStateChanged = false;
  if (outCurrentSampleInTimeLine) *outCurrentSampleInTimeLine = instance->sampleTime;
  if (outIsCycling) *outIsCycling = false;
  if (outCycleStartBeat) *outCycleStartBeat = 0;
  if (outCycleEndBeat) *outCycleEndBeat = 0;
  return noErr;
}

// Counts two kinds of event and ignores the rest. The counters are atomic, so no count is lost
// when one thread sets parameters while another renders.
static void HostEvent(void *user, const AudioUnitEvent *event) {
  AuHostInstance *instance = static_cast<AuHostInstance *>(user);
  if (event->mEventType == kAudioUnitEvent_PropertyChange)
    instance->propertyEvents++;
  else if (event->mEventType == kAudioUnitEvent_ParameterValueChange)
    instance->parameterEvents++;
}

OSStatus AuHostInstanceOpen(const AuHostPlugin *plugin, AuHostInstance *instance) {
  // The caller's record may be uninitialised, as the locals in the checks are, so each field gets
  // a value here. The null buffers matter most: BuffersFree passes them to free.
  instance->unit = nullptr;
  instance->sampleRate = 44100;
  instance->maxFrames = 0;
  instance->channels = 0;
  instance->buffers[0] = instance->buffers[1] = nullptr;
  instance->bufferList = nullptr;
  instance->sampleTime = 0;
  instance->reportTempo = true;
  instance->reportTransport = true;
  instance->playing = true;
  instance->tempo = 120;
  instance->parameterEvents = 0;
  instance->propertyEvents = 0;
  OSStatus status = AudioComponentInstanceOpen(plugin->factory, &plugin->info.description, &instance->unit);
  if (status != noErr) return status;
  // The listener is in place before the callbacks property is set, so events raised by that call
  // are counted. The unit now holds the address of instance, so the record must not move or go
  // away while the unit is open.
  instance->unit->eventNotify = HostEvent;
  instance->unit->eventUser = instance;
  // The null entry is the musical time location callback (bar position and time signature), which
  // this host does not provide.
  HostCallbackInfo callbacks = {instance, HostBeatAndTempo, nullptr, HostTransportState};
  status = AudioUnitSetProperty(instance->unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                                sizeof(callbacks));
  if (status != noErr) {
    // A failed open disposes of the unit itself, so the caller can return without closing the
    // instance.
    AudioComponentInstanceDispose(instance->unit);
    instance->unit = nullptr;
  }
  return status;
}

// Works on a half-made set, since free accepts null, and can run again after itself. The null
// bufferList it leaves is what AuHostInstanceRender takes as not configured.
static void BuffersFree(AuHostInstance *instance) {
  free(instance->buffers[0]);
  free(instance->buffers[1]);
  free(instance->bufferList);
  instance->buffers[0] = instance->buffers[1] = nullptr;
  instance->bufferList = nullptr;
}

OSStatus AuHostInstanceConfigure(AuHostInstance *instance, Float64 sampleRate, uint32_t maxFrames, uint32_t channels) {
  // Refused before the unit is touched, so bad arguments leave an earlier configuration working.
  // The upper limit of 2 matches the size of the buffers array.
  if (channels < 1 || channels > 2 || maxFrames == 0) return kAudio_ParamError;
  // Audio Units generally take a new format or slice size only while uninitialised, so this step
  // is what lets a running instance be configured again.
  AudioUnitUninitialize(instance->unit);
  AudioStreamBasicDescription format = AudioStreamCanonicalFormat(sampleRate, channels);
  OSStatus status = AudioUnitSetProperty(instance->unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                         &format, sizeof(format));
  if (status == noErr)
    status = AudioUnitSetProperty(instance->unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                  &maxFrames, sizeof(maxFrames));
  if (status != noErr) return status;
  BuffersFree(instance);
  instance->bufferList = static_cast<AudioBufferList *>(calloc(1, AudioBufferListSize(2)));
  for (uint32_t i = 0; i < channels; i++) instance->buffers[i] = static_cast<float *>(calloc(maxFrames, sizeof(float)));
  // A missing second buffer is a failure only in stereo; in mono it is null by design. BuffersFree
  // then drops whichever allocations did succeed.
  if (!instance->bufferList || !instance->buffers[0] || (channels == 2 && !instance->buffers[1])) {
    BuffersFree(instance);
    return kAudio_MemFullError;
  }
  // Recorded only once the buffers exist, so the maxFrames that renders are checked against
  // matches their real size. sampleTime is left alone: the time line runs on across a new
  // configuration.
  instance->sampleRate = sampleRate;
  instance->maxFrames = maxFrames;
  instance->channels = channels;
  return AudioUnitInitialize(instance->unit);
}

// No thread may still be rendering here, because the unit goes first and then the buffers it
// renders into. The nulls left behind give a second close nothing to do.
void AuHostInstanceClose(AuHostInstance *instance) {
  if (instance->unit) {
    AudioUnitUninitialize(instance->unit);
    AudioComponentInstanceDispose(instance->unit);
  }
  BuffersFree(instance);
  instance->unit = nullptr;
}

// The offset counts from the start of the next rendered block, so a message has to be sent before
// the render it belongs to.
OSStatus AuHostInstanceMidi(AuHostInstance *instance, uint8_t status, uint8_t data1, uint8_t data2, uint32_t offset) {
  return MusicDeviceMIDIEvent(instance->unit, status, data1, data2, offset);
}

OSStatus AuHostInstanceSetParameter(AuHostInstance *instance, AudioUnitParameterID id, AudioUnitParameterValue value) {
  return AudioUnitSetParameter(instance->unit, id, kAudioUnitScope_Global, 0, value, 0);
}

OSStatus AuHostInstanceGetParameter(AuHostInstance *instance, AudioUnitParameterID id, AudioUnitParameterValue *value) {
  return AudioUnitGetParameter(instance->unit, id, kAudioUnitScope_Global, 0, value);
}

OSStatus AuHostInstanceRender(AuHostInstance *instance, uint32_t frames, float *left, float *right) {
  if (!instance->bufferList || frames > instance->maxFrames) return kAudio_ParamError;
  AudioBufferList *list = instance->bufferList;
  list->mNumberBuffers = instance->channels;
  // Filled in afresh for each call, since a unit may alter the list while rendering. With 512
  // frames each buffer is given as 2048 bytes.
  for (uint32_t i = 0; i < instance->channels; i++) {
    list->mBuffers[i].mNumberChannels = 1;
    list->mBuffers[i].mDataByteSize = frames * 4;
    list->mBuffers[i].mData = instance->buffers[i];
  }
  AudioTimeStamp stamp = {};
  stamp.mSampleTime = instance->sampleTime;
  stamp.mFlags = kAudioTimeStampSampleTimeValid;
  AudioUnitRenderActionFlags flags = 0;
  OSStatus status = AudioUnitRender(instance->unit, &flags, &stamp, 0, frames, list);
  // A failed render copies nothing and leaves sampleTime where it was, so the next call covers the
  // same frames.
  if (status != noErr) return status;
  // Read through the list and not from the host's own buffers, because a unit may have pointed
  // mData at memory of its own.
  const float *first = static_cast<const float *>(list->mBuffers[0].mData);
  const float *second = instance->channels > 1 ? static_cast<const float *>(list->mBuffers[1].mData) : first;
  if (left) memcpy(left, first, frames * sizeof(float));
  if (right) memcpy(right, second, frames * sizeof(float));
  instance->sampleTime += frames;
  return noErr;
}

OSStatus AuHostInstanceReset(AuHostInstance *instance) {
  return AudioUnitReset(instance->unit, kAudioUnitScope_Global, 0);
}

OSStatus AuHostInstanceSaveState(AuHostInstance *instance, CFPropertyListRef *state) {
  *state = nullptr;
  // The value of this property is a reference, so the size is that of the pointer and not of the
  // dictionary behind it. Restoring passes the address of the reference for the same reason.
  uint32_t size = sizeof(*state);
  return AudioUnitGetProperty(instance->unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state, &size);
}

OSStatus AuHostInstanceRestoreState(AuHostInstance *instance, CFPropertyListRef state) {
  return AudioUnitSetProperty(instance->unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                              sizeof(state));
}

OSStatus AuHostInstancePlay(AuHostInstance *instance, const AuHostEvent *events, uint64_t eventCount, uint64_t total,
                            uint32_t blockSize, float *left, float *right, void (*between)(void *user), void *user) {
  // Also catches an instance that was never configured: its maxFrames is 0, so no block size
  // passes.
  if (blockSize == 0 || blockSize > instance->maxFrames) return kAudio_ParamError;
  uint64_t next = 0;
  for (uint64_t done = 0; done < total;) {
    // The last block may be short: 1000 frames in blocks of 512 give 512 and then 488.
    uint32_t frames = total - done < blockSize ? static_cast<uint32_t>(total - done) : blockSize;
    // next carries on from block to block, so an event is sent once; one at or past total is never
    // sent. With blocks of 512, frame 600 waits for the second block and gets offset 88.
    for (; next < eventCount && events[next].frame < done + frames; next++) {
      const AuHostEvent &event = events[next];
      // An event that lies before this block goes at offset 0; the unsigned subtraction would
      // otherwise wrap to a huge offset.
      uint32_t offset = event.frame > done ? static_cast<uint32_t>(event.frame - done) : 0;
      OSStatus status = AuHostInstanceMidi(instance, event.status, event.data1, event.data2, offset);
      if (status != noErr) return status;
    }
    OSStatus status = AuHostInstanceRender(instance, frames, left ? left + done : nullptr, right ? right + done : nullptr);
    if (status != noErr) return status;
    done += frames;
    if (between) between(user);
  }
  return noErr;
}

// ====== Views ======

static const AUCocoaUIClass *ViewClassFind(const AuHostPlugin *plugin, AuHostInstance *instance, char *error) {
  AudioUnitCocoaViewInfo info = {};
  uint32_t size = sizeof(info);
  OSStatus status =
      AudioUnitGetProperty(instance->unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size);
  if (status != noErr) {
    snprintf(error, AUHOST_ERROR_MAX, "no view location (%d)", static_cast<int>(status));
    return nullptr;
  }
  const char *location = CFURLGetFileSystemPath(info.mCocoaAUViewBundleLocation);
  const char *name = CFStringGetCStringPtr(info.mCocoaAUViewClass[0]);
  const AUCocoaUIClass *found = nullptr;
  if (!location || !name) {
    snprintf(error, AUHOST_ERROR_MAX, "the view location is incomplete");
  } else {
    // The bundle is opened by its location; for the plug-in's own object
    // this gives the handle it already has.
    void *bundle = dlopen(location, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // RTLD_NOLOAD gives null for an object that is not already in the process, so the comparison
    // refuses that case as well as a different loaded object.
    if (bundle != plugin->handle) {
      snprintf(error, AUHOST_ERROR_MAX, "the view bundle %.200s is not the plug-in %.200s", location, plugin->path);
    } else {
      found = static_cast<const AUCocoaUIClass *>(dlsym(bundle, name));
      if (!found) snprintf(error, AUHOST_ERROR_MAX, "no class %.100s in %.300s", name, location);
    }
    // Drops only the reference taken by the dlopen above. The class found stays valid because
    // plugin->handle still holds the same object.
    if (bundle) dlclose(bundle);
  }
  // Released last because location and name can point into these values, and the error texts above
  // still read them.
  CFRelease(info.mCocoaAUViewBundleLocation);
  CFRelease(info.mCocoaAUViewClass[0]);
  return found;
}

bool AuHostViewOpen(const AuHostPlugin *plugin, AuHostInstance *instance, ToolkitWindow *window, AuHostView *view,
                    char *error) {
  // Zeroed so that open is false after any failure, which makes AuHostViewClose do nothing on it.
  memset(view, 0, sizeof(*view));
  error[0] = 0;
  const AUCocoaUIClass *viewClass = ViewClassFind(plugin, instance, error);
  if (!viewClass) return false;
  void *object = viewClass->create();
  if (!object) {
    snprintf(error, AUHOST_ERROR_MAX, "the view factory could not be made");
    return false;
  }
  AUCocoaSize size = {400, 300};
  bool made = viewClass->uiViewForAudioUnit(object, instance->unit, size, &view->view);
  // The factory object is needed only to make the view and goes at once, whether or not a view
  // came back. The view has to live without it.
  viewClass->release(object);
  if (!made || !view->view.view) {
    snprintf(error, AUHOST_ERROR_MAX, "the view factory gave no view");
    memset(view, 0, sizeof(*view));
    return false;
  }
  ToolkitViewSetParent(view->view.view, window);
  view->open = true;
  return true;
}

// The view leaves its window before the plug-in is told. The callback is optional, and clearing
// the record afterwards keeps a second close from calling it again.
void AuHostViewClose(AuHostView *view) {
  if (!view->open) return;
  ToolkitViewSetParent(view->view.view, nullptr);
  if (view->view.removedFromWindow) view->view.removedFromWindow(view->view.user);
  memset(view, 0, sizeof(*view));
}

// Makes a factory object but no view. The reason ViewClassFind gives is dropped here, and the
// result is also false when the description does not fit into capacity bytes.
bool AuHostViewFactoryDescribe(const AuHostPlugin *plugin, AuHostInstance *instance, char *text, uint64_t capacity,
                               uint32_t *interfaceVersion) {
  char error[AUHOST_ERROR_MAX];
  const AUCocoaUIClass *viewClass = ViewClassFind(plugin, instance, error);
  if (!viewClass) return false;
  void *object = viewClass->create();
  if (!object) return false;
  CFStringRef description = viewClass->description(object);
  *interfaceVersion = viewClass->interfaceVersion(object);
  bool copied = CFStringGetCString(description, text, static_cast<CFIndex>(capacity));
  CFRelease(description);
  viewClass->release(object);
  return copied;
}
