// WAV files built in memory for the WAV reader and sample import tests.
#include "tests/content/wav_fixture.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

namespace wav_fixture {

// Builds RIFF WAVE files as byte strings so that tests can vary one field at a time. The body
// builders write their numbers through PutLe, Riff adds the chunk headers and the outer size, and
// Wav joins both steps for the common case. Arguments are not checked: inconsistent formats, sizes
// and loops go into the file as given, which the refusal tests rely on.
void PutLe(std::string *out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out->push_back(static_cast<char>(value >> (8 * i)));
}

std::string FormatBody(uint16_t encoding, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::string body;
  PutLe(&body, encoding, 2);
  PutLe(&body, channels, 2);
  PutLe(&body, rate, 4);
  // The product is formed in 64 bits, so it cannot wrap before the division; the low 4 bytes are
  // stored.
  PutLe(&body, uint64_t(rate) * channels * bits / 8, 4);
  PutLe(&body, channels * bits / 8, 2);
  PutLe(&body, bits, 2);
  return body;
}

// Samples in -1..1, interleaved, stored in the format's encoding.
std::string DataBody(uint16_t encoding, uint16_t bits, const std::vector<double> &samples) {
  std::string body;
  for (double s : samples) {
    if (encoding == 3) {
      float f = static_cast<float>(s);
      uint32_t raw;
      memcpy(&raw, &f, 4);
      PutLe(&body, raw, 4);
    } else if (bits == 16) {
      // Going through int16_t keeps the two's complement pattern: -1.0 becomes -32767, stored as
      // 01 80.
      PutLe(&body, static_cast<uint16_t>(static_cast<int16_t>(lround(s * 32767))), 2);
    } else {
      PutLe(&body, static_cast<uint32_t>(static_cast<int32_t>(lround(s * 8388607))) & 0xffffff, 3);
    }
  }
  return body;
}

std::string SmplBody(uint32_t loops, uint32_t start, uint32_t end) {
  // Room for the 36-byte fixed part and one 24-byte loop record, even when loops says 2.
  std::string body(60, '\0');
  std::string field;
  PutLe(&field, loops, 4);
  body.replace(28, 4, field);
  field.clear();
  PutLe(&field, start, 4);
  body.replace(44, 4, field);
  field.clear();
  PutLe(&field, end, 4);
  body.replace(48, 4, field);
  return body;
}

std::string Riff(const std::vector<Chunk> &chunks) {
  std::string body = "WAVE";
  for (const Chunk &chunk : chunks) {
    body += chunk.id;
    PutLe(&body, chunk.body.size(), 4);
    body += chunk.body;
    // The size field never counts the pad byte.
    if ((chunk.body.size() & 1) && chunk.pad) body.push_back('\0');
  }
  std::string file = "RIFF";
  PutLe(&file, body.size(), 4);
  return file + body;
}

// A plain file: format, data, then any extra chunks.
std::string Wav(uint16_t encoding, uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<double> &samples,
                const std::vector<Chunk> &extra) {
  std::vector<Chunk> chunks = {{"fmt ", FormatBody(encoding, channels, rate, bits), true},
                               {"data", DataBody(encoding, bits, samples), true}};
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  return Riff(chunks);
}

// A ramp of frames × channels samples with the given peak.
std::vector<double> Ramp(uint64_t frames, int channels, double peak) {
  std::vector<double> samples;
  // i counts samples, not frames, so stereo channels share one ramp that restarts every 200
  // samples.
  for (uint64_t i = 0; i < frames * channels; i++) samples.push_back(peak * (double(i % 200) / 100.0 - 1.0));
  return samples;
}

}  // namespace wav_fixture
