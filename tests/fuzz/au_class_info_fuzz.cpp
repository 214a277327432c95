// Fuzz target for the SDK's class-info restore: a state dictionary built
// from arbitrary bytes is refused or read without touching what it lacks.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/audiounit/au_base.h"

static void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "au_class_info_fuzz: invariant broken: %s\n", what);
  abort();
}

// An Audio Unit whose global element gets four indexed parameters.
class FuzzUnit : public AUBase {
 public:
  explicit FuzzUnit(AudioComponentInstance instance) : AUBase(instance, 0, 1) {}
};

// Input: one control byte (bit 0: right type, bit 1: right subtype, bit 2:
// right manufacturer, bit 3: a name, bit 4: data as a string instead), then the "data" bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  uint8_t control = data[0];
  AudioComponentInstanceRecord record = {};
  record.description = {FourCharCode("aumu"), FourCharCode("fuzz"), FourCharCode("Slvt"), 0, 0};
  FuzzUnit unit(&record);
  FuzzCheck(unit.PostConstructor() == noErr, "elements made");
  FuzzCheck(unit.Globals()->UseIndexedParameters(4), "parameters made");

  CFMutableDictionaryRef state = CFDictionaryCreateMutable();
  const OSType codes[3] = {record.description.componentType, record.description.componentSubType,
                           record.description.componentManufacturer};
  const char *keys[3] = {"type", "subtype", "manufacturer"};
  for (int i = 0; i < 3; i++) {
    int32_t code = static_cast<int32_t>((control >> i) & 1 ? codes[i] : codes[i] ^ 1u);
    CFNumberRef number = CFNumberCreate(kCFNumberSInt32Type, &code);
    CFDictionarySetValueForText(state, keys[i], number);
    CFRelease(number);
  }
  if (control & 8) {
    CFStringRef name = CFStringCreateWithBytes(data + 1, static_cast<CFIndex>(size - 1 < 64 ? size - 1 : 64));
    CFDictionarySetValueForText(state, "name", name);
    CFRelease(name);
  }
  CFTypeRef blob = control & 16 ? static_cast<CFTypeRef>(CFStringCreateWithBytes(data + 1, static_cast<CFIndex>(size - 1)))
                                : static_cast<CFTypeRef>(CFDataCreate(data + 1, static_cast<CFIndex>(size - 1)));
  CFDictionarySetValueForText(state, "data", blob);
  CFRelease(blob);

  OSStatus status = unit.RestoreState(state);
  bool matches = (control & 7) == 7;
  FuzzCheck((status == noErr) == matches, "only this component's state is taken");
  FuzzCheck(unit.Globals()->GetNumberOfParameters() == 4, "the parameter set keeps its size");
  if (!matches) {
    for (uint32_t i = 0; i < 4; i++) {
      AudioUnitParameterValue value = -1;
      FuzzCheck(unit.Globals()->GetParameter(i, &value) == noErr && value == 0, "a refused state changes nothing");
    }
  }
  // Saving what was restored always works and gives a dictionary back.
  CFPropertyListRef saved = nullptr;
  FuzzCheck(unit.SaveState(&saved) == noErr && CFGetTypeID(saved) == kCFDictionaryTypeID, "state saves");
  CFRelease(saved);
  CFRelease(state);
  return 0;
}
