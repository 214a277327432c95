// The description of a component's bundle: the "Info.ini" file beside its
// object file, with the identifier, the component description and the factory.
#pragma once
#include <stdint.h>

#include "platform/audiounit/audio_unit_types.h"

// Info.ini is INI text without sections, one key=value a line:
//   identifier=kovel.solvane
//   type=aumu            (four characters each)
//   subtype=slvn
//   manufacturer=Kovl
//   factory=MyInstrumentFactory
//   name=Kovel: Solvane
//   version=65536        (decimal)
// Unknown keys are skipped; each text is at most 255 bytes; a zero byte anywhere is malformed.
constexpr int BUNDLE_TEXT_MAX = 256;

struct BundleInfo {
  char identifier[BUNDLE_TEXT_MAX];
  char factory[BUNDLE_TEXT_MAX];
  char name[BUNDLE_TEXT_MAX];
  AudioComponentDescription description;
  uint32_t version;
};

enum BundleInfoStatus : uint8_t {
  BUNDLE_INFO_OK,
  BUNDLE_INFO_UNREADABLE,  // no such file, or not a regular file, or too large
  BUNDLE_INFO_MALFORMED,   // a key missing, a code not four characters, a text too long
};

// Parses the text of an Info.ini (length bytes, need not be terminated).
BundleInfoStatus BundleInfoParse(const char *text, uint64_t length, BundleInfo *info);
// Reads the Info.ini in the folder of objectPath.
BundleInfoStatus BundleInfoRead(const char *objectPath, BundleInfo *info);
// The folder part of path with its trailing '/', into folder (capacity bytes); false when it does not fit.
bool BundleFolderOf(const char *path, char *folder, uint64_t capacity);
