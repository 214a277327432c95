// WAV files built in memory for the tests: any encoding, channel count,
// rate and depth, extra chunks with or without their pad byte.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace wav_fixture {

struct Chunk {
  std::string id;
  std::string body;
  bool pad;
};

// Little-endian integer of bytes bytes appended to out.
void PutLe(std::string *out, uint64_t value, int bytes);
// The body of a "fmt " chunk.
std::string FormatBody(uint16_t encoding, uint16_t channels, uint32_t rate, uint16_t bits);
// Samples in -1..1, interleaved, in the encoding's sample format.
std::string DataBody(uint16_t encoding, uint16_t bits, const std::vector<double> &samples);
// The body of a "smpl" chunk with that many loops, the first from start to end.
std::string SmplBody(uint32_t loops, uint32_t start, uint32_t end);
// A RIFF WAVE file of the chunks in order.
std::string Riff(const std::vector<Chunk> &chunks);
// A whole file: "fmt ", "data" and the extra chunks after them.
std::string Wav(uint16_t encoding, uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<double> &samples,
                const std::vector<Chunk> &extra);
// frames × channels samples of a sawtooth between -peak and peak.
std::vector<double> Ramp(uint64_t frames, int channels, double peak);

}  // namespace wav_fixture
