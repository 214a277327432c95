// WAV output for the offline renderer: 32-bit float stereo (IEEE float format
// with a fact chunk), the frame count fixed when the file is opened.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>

constexpr size_t WAV_HEADER_SIZE = 58;  // RIFF, fmt (18 bytes), fact and data chunk headers
constexpr uint32_t WAV_CHANNELS = 2;
constexpr uint32_t WAV_FRAME_BYTES = 8;
// The RIFF size field is 32 bits: header and data must fit in 4 GiB.
constexpr uint64_t WAV_FRAME_MAXIMUM = (0xFFFFFFFFull - (WAV_HEADER_SIZE - 8)) / WAV_FRAME_BYTES;

struct WavWriter {
  FILE *file;
  std::string path;  // for messages
  bool created;      // the file did not exist before: a regular file of our own
  uint64_t device;   // of the file opened, to recognise it again
  uint64_t inode;
  uint64_t frames;   // announced in the header
  uint64_t written;
  bool failed;
};

// The header of a file of frames frames at the rate, little-endian.
void WavHeaderEncode(uint8_t header[WAV_HEADER_SIZE], uint32_t sampleRate, uint64_t frames);

// Creates the file, or truncates one that is there (a device is written as it
// is), and writes the header for frames frames. False with "PATH: why" in
// error, the file then closed.
bool WavWriterOpen(WavWriter *writer, const char *path, uint32_t sampleRate, uint64_t frames, std::string *error);
// Appends interleaved stereo frames, stored little-endian bit for bit (NaN and
// infinity included). False once a write fails or more frames come than announced.
bool WavWriterWrite(WavWriter *writer, const float *interleaved, uint64_t frames, std::string *error);
// Flushes and closes. False when any write failed, the close failed, or fewer
// frames were written than announced; the file is closed in every case.
bool WavWriterClose(WavWriter *writer, std::string *error);
// Removes the file after a failed render, only when this writer created it and
// the path still names that same regular file; true when it was removed.
bool WavWriterRemoveCreated(const WavWriter *writer);
