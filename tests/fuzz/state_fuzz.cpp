// Fuzz target: any bytes as the "data" of a saved state given to the
// instrument: refused states change nothing, others leave a sound instance
// (normalised values, a complete per-patch data block, a terminated name).
#include "engine/instance.h"
#include "engine/patch_extras.h"
#include "hosts/audiounit/factory.h"
#include "hosts/audiounit/instrument.h"
#include "platform/audiounit/audio_unit_calls.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

// One open instance for the whole run, opened through the factory as a host does.
AudioUnit FuzzUnit() {
  // The static initialiser runs once, so the instance keeps its state from one input to the next,
  // and a failure may depend on inputs that ran earlier.
  static AudioUnit unit = [] {
    // Set before the open, so that anything looked up through HOME while opening does not come
    // from the real user's folder.
    setenv("HOME", "/nonexistent-solvane-fuzz-home", 1);
    AudioComponentDescription description = {kAudioUnitType_MusicDevice, INSTRUMENT_SUBTYPE,
                                             INSTRUMENT_MANUFACTURER, 0, 0};
    AudioUnit opened = nullptr;
    if (AudioComponentInstanceOpen(MyInstrumentFactory, &description, &opened) != noErr) abort();
    return opened;
  }();
  return unit;
}

MyPlugin *FuzzPlugin(AudioUnit unit) {
  MyPlugin *plugin = nullptr;
  uint32_t size = sizeof(plugin);
  Check(AudioUnitGetProperty(unit, AU_PROPERTY_PLUGIN_INSTANCE, kAudioUnitScope_Global, 0, &plugin, &size) == noErr);
  return plugin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  AudioUnit unit = FuzzUnit();
  MyPlugin *plugin = FuzzPlugin(unit);
  PatchRecord before;
  // A byte copy rather than an assignment, so padding is copied as well and the memcmp further
  // down can compare whole records.
  memcpy(static_cast<void *>(&before), &plugin->currentPatch, sizeof(before));
  PatchExtras *extrasBefore = plugin->extras;

  CFMutableDictionaryRef state = CFDictionaryCreateMutable();
  CFDataRef bytes = CFDataCreate(data, static_cast<CFIndex>(size));
  Check(state && bytes && CFDictionarySetValueForText(state, "data", bytes));
  CFRelease(bytes);
  OSStatus status =
      AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof(state));
  CFRelease(state);
  Check(status == noErr || status == kAudioUnitErr_InvalidPropertyValue);
  // The size test stands first so that memcmp never reads past a short input. This covers only
  // refusals that the header decides; a state that gets past it may still return either status.
  bool headerRefused = size < 16128 || memcmp(data, "\0\0\0\0\0\0\0\0", 8) != 0;
  if (headerRefused) {
    Check(status != noErr);
    // The extras are compared by address: a refused header must not have swapped the block for
    // another one.
    Check(memcmp(&before, &plugin->currentPatch, sizeof(before)) == 0 && plugin->extras == extrasBefore);
  }

  Check(plugin->extras != nullptr);
  for (int c = 0; c < CURVE_COUNT; c++) {
    const Curve &curve = plugin->extras->curves[c];
    Check(curve.count >= CURVE_POINTS_MIN && curve.count <= CURVE_POINTS_MAX && curve.points);
  }
  // The search stops at PATCH_NAME_SIZE, so a name without a terminator is found without reading
  // beyond the field.
  Check(memchr(plugin->currentPatch.program.name, 0, PATCH_NAME_SIZE) != nullptr);
  Check(plugin->currentPatch.version <= PATCH_VERSION && plugin->currentPatch.programIndex == 0);
  for (int i = 0; i < PARAMETER_COUNT; i++) {
    float value = plugin->parameters[i];
    // Normalising a stored value again must not change it. A NaN fails as well, since it is
    // unequal to everything.
    Check(value == ParameterNormaliseValue(i, value));
    Check(plugin->renderParameters[i] == ParameterNormaliseValue(i, plugin->renderParameters[i]));
    // Starts at -1 so that a call which reports noErr without writing a value shows up as a
    // mismatch for any parameter not at -1.
    AudioUnitParameterValue hosted = -1;
    Check(AudioUnitGetParameter(unit, i, kAudioUnitScope_Global, 0, &hosted) == noErr);
    Check(hosted == value);
  }
  // The instance lives on, so a reset request left by this load is cleared before the next input.
  plugin->resetRequested = 0;
  return 0;
}
