// MyInstrument's saved state: the class-info dictionary around the state
// blob, its restore as outside input, and the reset to the default patch.
#include <stdlib.h>

#include "engine/instance.h"
#include "hosts/audiounit/instrument.h"
#include "hosts/audiounit/state.h"

namespace {

// The created number's reference is given up here whatever the outcome, so the caller has only the
// result to check.
bool DictionarySetNumber(CFMutableDictionaryRef dictionary, const char *key, int32_t value) {
  CFNumberRef number = CFNumberCreate(kCFNumberSInt32Type, &value);
  bool set = number && CFDictionarySetValueForText(dictionary, key, number);
  CFRelease(number);
  return set;
}

// Takes over the caller's reference to value and releases it whether or not it was stored, which
// lets SaveState pass fresh Create results inline.
bool DictionarySetValue(CFMutableDictionaryRef dictionary, const char *key, CFTypeRef value) {
  bool set = value && CFDictionarySetValueForText(dictionary, key, value);
  CFRelease(value);
  return set;
}

}  // namespace

OSStatus MyInstrument::SaveState(CFPropertyListRef *outData) {
  if (!plugin) return kAudioUnitErr_Uninitialized;
  MemoryStream stream = {};
  // On failure StateBlobWrite has already freed the stream, so this return has nothing to clean
  // up.
  if (!StateBlobWrite(plugin, &stream)) return kAudio_MemFullError;
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable();
  // The chain stops at the first failure, so later values are not even created; outData is written
  // only when every entry went in.
  bool made = dictionary &&
              DictionarySetValue(dictionary, "data", CFDataCreate(stream.data, static_cast<CFIndex>(stream.position))) &&
              DictionarySetNumber(dictionary, "version", 1) &&
              DictionarySetNumber(dictionary, "type", static_cast<int32_t>(kAudioUnitType_MusicDevice)) &&
              DictionarySetNumber(dictionary, "subtype", static_cast<int32_t>(INSTRUMENT_SUBTYPE)) &&
              DictionarySetNumber(dictionary, "manufacturer", static_cast<int32_t>(INSTRUMENT_MANUFACTURER)) &&
              DictionarySetValue(dictionary, "name", CFStringCreateWithCString("User Patch"));
  // Freed before made is looked at, so the success and failure paths both let go of the blob.
  MemoryStreamFree(&stream);
  if (!made) {
    CFRelease(dictionary);
    return kAudio_MemFullError;
  }
  *outData = dictionary;
  return noErr;
}

OSStatus MyInstrument::RestoreState(CFPropertyListRef data) {
  if (!plugin) return kAudioUnitErr_Uninitialized;
  // The host may hand over any property list, so the type is checked before each cast.
  if (CFGetTypeID(data) != kCFDictionaryTypeID) return kAudioUnitErr_InvalidPropertyValue;
  CFTypeRef blob = CFDictionaryGetValueForText(static_cast<CFDictionaryRef>(data), "data");
  if (CFGetTypeID(blob) != kCFDataTypeID) return kAudioUnitErr_InvalidPropertyValue;
  CFDataRef bytes = static_cast<CFDataRef>(blob);
  CFIndex length = CFDataGetLength(bytes);
  // CFIndex is signed: a negative length becomes 0, which is refused as too short, instead of a
  // huge unsigned size.
  StateRestoreResult result =
      StateBlobRestore(plugin, CFDataGetBytePtr(bytes), length > 0 ? static_cast<uint64_t>(length) : 0);
  // A refused blob changed nothing, so the host has no new values to hear of.
  if (result == STATE_REFUSED) return kAudioUnitErr_InvalidPropertyValue;
  HostParametersNotifyAll(plugin);
  // When only the per-patch data failed, the host has been told of the default patch's values and
  // still gets an error.
  return result == STATE_RESTORED ? noErr : kAudioUnitErr_InvalidPropertyValue;
}

void InstrumentResetToDefaultPatch(MyPlugin *plugin) {
  // StateResetToDefaultPatchLocked expects this lock to be held; the host is told only after it is
  // released.
  InstanceRenderLock(plugin);
  StateResetToDefaultPatchLocked(plugin);
  InstanceRenderUnlock(plugin);
  HostParametersNotifyAll(plugin);
}
