// The offline host's render loop: per span of a host block the shell's steps
// (tempo, parameter snapshot, MIDI, engine block, note clean-up) in their order.
#include "tools/render/offline_host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/instance.h"
#include "engine/note.h"
#include "engine/render.h"

namespace {

bool OfflineFail(std::string *error, const char *message) {
  if (error) *error = message;
  return false;
}

// One engine call over frames, after the given events, exactly as a shell
// makes it for a host buffer of that length.
void OfflineHostRenderSpan(OfflineHost *host, const OfflineEvent *events, uint64_t eventCount, float *out,
                           uint64_t frames) {
  // Tempo and rate are set again for each span, so the engine sees the host's current values:
  // 48000 Hz at 120 beats per minute is 24000 frames per beat.
  MyPlugin *instance = host->instance;
  instance->sampleRate = host->sampleRate;
  instance->samplesPerBeat = host->sampleRate * 60.0f / host->tempo;

  // OfflineHostSetParameter writes under the same lock, so the snapshot never holds half of a
  // change, and a reset request is taken together with the values it belongs to.
  pthread_mutex_lock(&ParameterMutex);
  memcpy(instance->renderParameters, instance->parameters, sizeof(instance->renderParameters));
  if (instance->resetRequested) {
    instance->resetPending = 1;
    instance->resetRequested = 0;
  }
  pthread_mutex_unlock(&ParameterMutex);

  // Taken only after ParameterMutex is released, so this function never holds both locks. It
  // covers everything from the messages to the note clean-up.
  pthread_mutex_lock(&instance->instanceMutex);
  // Applied before the engine call, so the messages take effect from the first frame of the span.
  for (uint64_t i = 0; i < eventCount; i++)
    MidiHandleMessage(instance, events[i].status, events[i].data1, events[i].data2);
  SynthRender(instance, out, frames);
  instance->noteEventCount = 0;
  NotesFreeFinished(instance, nullptr, nullptr);
  pthread_mutex_unlock(&instance->instanceMutex);
}

}  // namespace

bool OfflineHostCreate(OfflineHost *host, float sampleRate, uint32_t blockSize, float tempo, std::string *error) {
  *host = OfflineHost{};
  // The negated comparisons also refuse NaN.
  if (!(sampleRate >= OFFLINE_RATE_MINIMUM && sampleRate <= OFFLINE_RATE_MAXIMUM))
    return OfflineFail(error, "the sample rate must be 8000..192000 Hz");
  if (blockSize < 1 || blockSize > OFFLINE_BLOCK_MAXIMUM)
    return OfflineFail(error, "the block size must be 1..65536 frames");
  if (!(tempo >= OFFLINE_TEMPO_MINIMUM && tempo <= OFFLINE_TEMPO_MAXIMUM))
    return OfflineFail(error, "the tempo must be 20..999 beats per minute");
  // All arguments are checked before this allocation. A refused call leaves the host zeroed, with
  // no instance for OfflineHostDestroy to release.
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  if (!instance) return OfflineFail(error, "out of memory for the instance");
  InstanceEngineInitialise(instance);
  instance->sampleRate = sampleRate;
  instance->samplesPerBeat = sampleRate * 60.0f / tempo;
  host->instance = instance;
  host->sampleRate = sampleRate;
  host->blockSize = blockSize;
  host->tempo = tempo;
  return true;
}

void OfflineHostDestroy(OfflineHost *host) {
  if (host->instance) {
    // The render state goes first and its pointer is cleared, so the following teardown does not
    // find a destroyed state. The instance memory is freed last.
    SynthDestroyState(host->instance);
    host->instance->renderState = nullptr;
    InstanceEngineDestroy(host->instance);
    free(host->instance);
  }
  *host = OfflineHost{};
}

bool OfflineHostSetParameter(OfflineHost *host, int32_t index, float value) {
  if (!ParameterIndexIsValid(index)) return false;
  MyPlugin *instance = host->instance;
  pthread_mutex_lock(&ParameterMutex);
  // The value goes both to the live parameters, which the next span copies, and to the patch's
  // program. The reset request is picked up with that copy.
  instance->parameters[index] = value;
  instance->patch->program.data[index] = value;
  instance->resetRequested = 1;
  pthread_mutex_unlock(&ParameterMutex);
  return true;
}

// Rounds up: 1000 frames in blocks of 256 are 3 full blocks and a partial one, so 4.
uint64_t OfflineHostBlockCount(const OfflineHost *host, uint64_t frames) {
  return frames / host->blockSize + (frames % host->blockSize != 0);
}

bool OfflineHostRender(OfflineHost *host, const OfflineEvent *events, uint64_t eventCount, uint64_t frames, float *out,
                       uint32_t *voiceCounts, std::string *error) {
  // Event frames are absolute, while out and voiceCounts start at this call's first frame. All
  // events are checked before any span is rendered, so a refused call produces no audio and leaves
  // the position where it was.
  uint64_t start = host->position;
  for (uint64_t i = 0; i < eventCount; i++) {
    // The first test makes the subtraction in the second one valid. The range excludes its end
    // frame.
    if (events[i].frame < start || events[i].frame - start >= frames) {
      char message[160];
      snprintf(message, sizeof(message), "event %llu at frame %llu lies outside this render (frames %llu..%llu)",
               static_cast<unsigned long long>(i), static_cast<unsigned long long>(events[i].frame),
               static_cast<unsigned long long>(start), static_cast<unsigned long long>(start + frames));
      return OfflineFail(error, message);
    }
    // Equal frames are allowed; such events are applied together in the order given.
    if (i > 0 && events[i].frame < events[i - 1].frame) {
      char message[120];
      snprintf(message, sizeof(message), "event %llu at frame %llu comes before its predecessor's frame %llu",
               static_cast<unsigned long long>(i), static_cast<unsigned long long>(events[i].frame),
               static_cast<unsigned long long>(events[i - 1].frame));
      return OfflineFail(error, message);
    }
  }

  uint64_t next = 0;  // first event not yet applied
  uint64_t block = 0;
  // Each block is split at its events. From position 0, 512 frames in blocks of 256 with events at
  // 100, 100 and 300 become the spans 0..100, 100..256, 256..300 and 300..512, and both events at
  // 100 go into the second span.
  for (uint64_t blockStart = 0; blockStart < frames; blockStart += host->blockSize, block++) {
    uint64_t blockEnd = frames - blockStart > host->blockSize ? blockStart + host->blockSize : frames;
    uint64_t spanStart = blockStart;
    while (spanStart < blockEnd) {
      uint64_t first = next;
      while (next < eventCount && events[next].frame - start == spanStart) next++;
      // Events at spanStart are already consumed and the rest lie later, so no span is empty and
      // the loop always advances.
      uint64_t spanEnd = blockEnd;
      if (next < eventCount && events[next].frame - start < blockEnd) spanEnd = events[next].frame - start;
      OfflineHostRenderSpan(host, events + first, next - first, out + 2 * spanStart, spanEnd - spanStart);
      spanStart = spanEnd;
    }
    if (voiceCounts) {
      // Read after the last span of the block, so it is the count at the block's end. Without a
      // render state the count is 0.
      const SynthRenderState *state = host->instance->renderState;
      voiceCounts[block] = state ? static_cast<uint32_t>(state->activeCount) : 0;
    }
  }
  host->position = start + frames;
  return true;
}
