// The component factory: one block holding the plug-in interface and the
// storage of one Audio Unit, and the selector tables a host looks methods up in.
#pragma once
#include <new>
#include <stdint.h>
#include <stdlib.h>

#include "platform/audiounit/au_base.h"
#include "platform/audiounit/audio_unit_types.h"
#include "platform/audiounit/music_device_base.h"

// The head of every factory block; the interface is its first field, so the
// interface pointer a method gets is the block's address.
struct ComponentPlugInBlock {
  AudioComponentPlugInInterface interface;
  AUBase *object;              // null until Open built it, and after Close
  MusicDeviceBase *musicDevice; // the same object when it is a music device
  void (*destruct)(ComponentPlugInBlock *block);
};

// Selector tables: the methods of an Audio Unit, and those plus the MIDI
// ones of a music device. Null for any other selector.
struct AUBaseLookup {
  static AudioComponentMethod Lookup(int16_t selector);
};
struct AUMusicLookup {
  static AudioComponentMethod Lookup(int16_t selector);
};

// Closes a block: destroys the object when there is one and frees the block.
OSStatus ComponentPlugInBlockClose(void *self);

// APFactory<AUMusicLookup, MyInstrument>::Factory is the component's entry:
// it returns a new interface (null on a failed allocation). Open builds the
// object in the block for the host's instance and runs its PostConstructor;
// when that fails the object is destroyed again and Open returns its status.
// A second Open of one block is refused with kAudioUnitErr_Initialized.
template <class Lookup, class Implementation>
class APFactory {
 public:
  static AudioComponentPlugInInterface *Factory(const AudioComponentDescription *) {
    Block *block = static_cast<Block *>(calloc(1, sizeof(Block)));
    if (!block) return nullptr;
    block->head.interface.Open = Open;
    block->head.interface.Close = ComponentPlugInBlockClose;
    block->head.interface.Lookup = Lookup::Lookup;
    block->head.destruct = Destruct;
    return &block->head.interface;
  }

 private:
  struct Block {
    ComponentPlugInBlock head;
    alignas(Implementation) unsigned char storage[sizeof(Implementation)];
  };
  static MusicDeviceBase *AsMusicDevice(AUBase *) { return nullptr; }
  static MusicDeviceBase *AsMusicDevice(MusicDeviceBase *object) { return object; }

  static OSStatus Open(void *self, AudioComponentInstance instance) {
    Block *block = static_cast<Block *>(self);
    if (block->head.object) return kAudioUnitErr_Initialized;
    Implementation *object = new (block->storage) Implementation(instance);
    OSStatus status = object->PostConstructor();
    if (status != noErr) {
      object->~Implementation();
      return status;
    }
    block->head.object = object;
    block->head.musicDevice = AsMusicDevice(object);
    return noErr;
  }
  static void Destruct(ComponentPlugInBlock *head) {
    static_cast<Implementation *>(head->object)->~Implementation();
    head->object = nullptr;
    head->musicDevice = nullptr;
  }
};
