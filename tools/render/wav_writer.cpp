// WAV writing through stdio: the 58-byte float header, samples encoded
// little-endian in buffered runs, and every stdio failure reported with errno.
#include "tools/render/wav_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Streams stereo floats to disk through a WavWriter. WavWriterOpen writes the header from the
// announced frame count, WavWriterWrite appends samples and WavWriterClose compares the total. The
// header is not rewritten later, so the announced count has to be the final one. Errors pass
// through WavFail, which sets failed; from then on writes are refused and closing reports failure.
// WavWriterRemoveCreated uses the identity recorded at opening, so it also works after the file is
// closed.
constexpr uint16_t WAV_FORMAT_IEEE_FLOAT = 3;
constexpr size_t WAV_RUN_FRAMES = 4096;  // frames encoded per fwrite

uint8_t *WavPut32(uint8_t *at, uint32_t value) {
  // Shifting gives the same byte order on any machine: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; i++) *at++ = static_cast<uint8_t>(value >> (8 * i));
  return at;
}

uint8_t *WavPut16(uint8_t *at, uint16_t value) {
  *at++ = static_cast<uint8_t>(value);
  *at++ = static_cast<uint8_t>(value >> 8);
  return at;
}

uint8_t *WavPutTag(uint8_t *at, const char *tag) {
  memcpy(at, tag, 4);
  return at + 4;
}

// A code of 0 means there is no errno text to add. It returns false so that callers can fail in
// one return statement.
bool WavFail(WavWriter *writer, std::string *error, const char *what, int code) {
  writer->failed = true;
  if (error) {
    *error = writer->path;
    *error += ": ";
    *error += what;
    if (code) {
      *error += ": ";
      *error += strerror(code);
    }
  }
  return false;
}

}  // namespace

void WavHeaderEncode(uint8_t header[WAV_HEADER_SIZE], uint32_t sampleRate, uint64_t frames) {
  // The casts to 32 bits lose nothing only up to WAV_FRAME_MAXIMUM, which WavWriterOpen checks
  // before it calls this.
  uint32_t dataBytes = static_cast<uint32_t>(frames * WAV_FRAME_BYTES);
  uint8_t *at = header;
  at = WavPutTag(at, "RIFF");
  // The RIFF size leaves out its own tag and size field: 100 frames make 800 data bytes and a
  // value of 850.
  at = WavPut32(at, static_cast<uint32_t>(WAV_HEADER_SIZE - 8) + dataBytes);
  at = WavPutTag(at, "WAVE");
  at = WavPutTag(at, "fmt ");
  at = WavPut32(at, 18);
  at = WavPut16(at, WAV_FORMAT_IEEE_FLOAT);
  at = WavPut16(at, WAV_CHANNELS);
  at = WavPut32(at, sampleRate);
  at = WavPut32(at, sampleRate * WAV_FRAME_BYTES);  // bytes per second
  at = WavPut16(at, WAV_FRAME_BYTES);               // block align
  at = WavPut16(at, 32);                            // bits per sample
  at = WavPut16(at, 0);                             // no extension
  at = WavPutTag(at, "fact");
  at = WavPut32(at, 4);
  at = WavPut32(at, static_cast<uint32_t>(frames));  // frames per channel
  at = WavPutTag(at, "data");
  WavPut32(at, dataBytes);
}

bool WavWriterOpen(WavWriter *writer, const char *path, uint32_t sampleRate, uint64_t frames, std::string *error) {
  *writer = WavWriter{};
  // Set before anything can fail, because WavFail starts its message with this path.
  writer->path = path;
  if (frames > WAV_FRAME_MAXIMUM)
    return WavFail(writer, error, "too many frames for a WAV file (the limit is 4 GiB)", 0);
  // O_EXCL tells a file made here from one that was there already.
  int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // Taken from the first open alone. A file that was already there is opened by the second call
  // and must keep this false, or a failed render could delete it.
  writer->created = descriptor >= 0;
  if (descriptor < 0 && errno == EEXIST) descriptor = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (descriptor < 0) return WavFail(writer, error, "cannot create the file", errno);
  struct stat info;
  if (fstat(descriptor, &info) == 0) {
    writer->device = info.st_dev;
    writer->inode = info.st_ino;
  } else {
    writer->created = false;  // it could not be recognised again
  }
  writer->file = fdopen(descriptor, "wb");
  if (!writer->file) {
    // Saved first, since close may change errno.
    int code = errno;
    close(descriptor);
    return WavFail(writer, error, "cannot create the file", code);
  }
  writer->frames = frames;
  uint8_t header[WAV_HEADER_SIZE];
  WavHeaderEncode(header, sampleRate, frames);
  if (fwrite(header, 1, sizeof(header), writer->file) != sizeof(header)) {
    int code = errno;
    fclose(writer->file);
    writer->file = nullptr;
    return WavFail(writer, error, "cannot write the header", code);
  }
  return true;
}

bool WavWriterWrite(WavWriter *writer, const float *interleaved, uint64_t frames, std::string *error) {
  if (writer->failed || !writer->file) return WavFail(writer, error, "an earlier write failed", 0);
  // written does not exceed frames, so the subtraction cannot wrap, whereas adding the two counts
  // could.
  if (frames > writer->frames - writer->written)
    return WavFail(writer, error, "more frames than the header announces", 0);
  uint8_t run[WAV_RUN_FRAMES * WAV_FRAME_BYTES];
  uint64_t done = 0;
  while (done < frames) {
    uint64_t count = frames - done < WAV_RUN_FRAMES ? frames - done : WAV_RUN_FRAMES;
    uint8_t *at = run;
    for (uint64_t i = 0; i < count * WAV_CHANNELS; i++) {
      uint32_t bits;
      memcpy(&bits, interleaved + done * WAV_CHANNELS + i, sizeof(bits));
      at = WavPut32(at, bits);
    }
    size_t bytes = static_cast<size_t>(at - run);
    // A failure leaves written at its old value even if earlier runs of this call reached the
    // file.
    if (fwrite(run, 1, bytes, writer->file) != bytes) return WavFail(writer, error, "cannot write the samples", errno);
    done += count;
  }
  writer->written += frames;
  return true;
}

bool WavWriterRemoveCreated(const WavWriter *writer) {
  struct stat info;
  // lstat does not follow links, so a symbolic link now standing at the path fails the regular
  // file test.
  if (!writer->created || lstat(writer->path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_dev != writer->device || info.st_ino != writer->inode)
    return false;
  return unlink(writer->path.c_str()) == 0;
}

bool WavWriterClose(WavWriter *writer, std::string *error) {
  if (!writer->file) return WavFail(writer, error, "the file is not open", 0);
  bool finished = fflush(writer->file) == 0;
  int code = finished ? 0 : errno;
  // Runs even after a failed flush, because fclose releases the stream either way. Its error is
  // used only when the flush succeeded, which keeps the first cause.
  if (fclose(writer->file) != 0 && finished) {
    finished = false;
    code = errno;
  }
  writer->file = nullptr;
  if (!finished) return WavFail(writer, error, "cannot finish writing", code);
  if (writer->failed) return WavFail(writer, error, "an earlier write failed", 0);
  if (writer->written != writer->frames) {
    char message[120];
    snprintf(message, sizeof(message), "%llu frames written of the %llu the header announces",
             static_cast<unsigned long long>(writer->written), static_cast<unsigned long long>(writer->frames));
    return WavFail(writer, error, message, 0);
  }
  return true;
}
