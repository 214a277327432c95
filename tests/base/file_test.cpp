// Files by wide path: whole-file reads with their limit, descriptors, renames,
// regular-file opens, interrupted transfers and atomic replacement.
#include "base/file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

// The foundation library links no dialog, so its file functions report
// failures to their callers only.
class FileTest : public TempHome {
 protected:
  // Gives the widened path of a name inside the temporary home, because most functions under test
  // take wide paths. FileOpenRegular, FileWriteAtomic, FileReplaceBegin and FilePathResolve take
  // the narrow Path() directly.
  std::wstring WidePath(const std::string &relative) const { return Widen(Path(relative)); }
};

// The limit is exclusive: ten bytes are refused with a limit of 10 and read with a limit of 11.
TEST_F(FileTest, ReadAllRefusesAFileOfExactlyTheLimit) {
  WriteFile("ten.bin", "0123456789");
  // A junk start value, so that the zero below proves the failed read wrote the size itself.
  uint64_t size = 99;
  uint8_t *data = FileReadAll(WidePath("ten.bin").c_str(), 10, &size);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);

  data = FileReadAll(WidePath("ten.bin").c_str(), 11, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(memcmp(data, "0123456789", 10), 0);
  // The buffer holds one byte more than the reported size, a zero that lets callers treat the
  // contents as a C string.
  EXPECT_EQ(data[10], 0);
  free(data);
}

// An empty file gives a non-null buffer with size 0, which is how a caller tells it from a failed
// read.
TEST_F(FileTest, ReadAllOfAnEmptyFileIsATerminatedEmptyBuffer) {
  WriteFile("empty", "");
  uint64_t size = 5;
  uint8_t *data = FileReadAll(WidePath("empty").c_str(), 100, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(data[0], 0);
  free(data);
}

// The limit of 1 << 30 is far above what the folder entry needs, so the refusals come from the
// kind of file. /dev/zero never reaches an end, so a reader that accepted it would run on up to
// the limit.
TEST_F(FileTest, ReadAllFailsOnAnythingButARegularFile) {
  uint64_t size = 5;
  EXPECT_EQ(FileReadAll(WidePath("missing").c_str(), 100, &size), nullptr);
  EXPECT_EQ(size, 0u);
  WriteFile("folder/inside", "x");
  EXPECT_EQ(FileReadAll(WidePath("folder").c_str(), 1u << 30, &size), nullptr);
  EXPECT_EQ(FileReadAll(L"/dev/zero", 1u << 30, &size), nullptr);
}

TEST_F(FileTest, PathsWithHighBytesReachTheSameFile) {
  // C3 A9 is a UTF-8 pair, while FF can't occur in UTF-8 at all. The widened path therefore has to
  // lead back to the same bytes without depending on valid text.
  std::string name = "Caf\xC3\xA9 \xFF.bin";
  WriteFile(name, "bytes");
  uint64_t size;
  uint8_t *data = FileReadAll(WidePath(name).c_str(), 100, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 5u);
  free(data);
}

TEST_F(FileTest, CreateWriteSeekAndReadBack) {
  std::wstring path = WidePath("out.dat");
  FileHandle file = FileCreate(path.c_str());
  ASSERT_TRUE(FileHandleIsValid(file));
  EXPECT_TRUE(fcntl(file, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(FileWrite(file, "hello world", 11));
  FileClose(file);
  struct stat info;
  ASSERT_EQ(stat(Path("out.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u & ~static_cast<unsigned>(umask(umask(0))));

  // The exclusive create must fail because the file exists, and must leave its 11 bytes alone: the
  // append below brings the size to 12.
  EXPECT_FALSE(FileHandleIsValid(FileCreateExclusive(path.c_str())));
  file = FileOpenAppend(path.c_str());
  EXPECT_TRUE(FileWrite(file, "!", 1));
  FileClose(file);

  file = FileOpenRead(path.c_str());
  uint64_t size = 0;
  EXPECT_TRUE(FileGetSize(file, &size));
  EXPECT_EQ(size, 12u);
  // Six bytes on from the start is the 'w' of "hello world!". The zero-filled sixth element of
  // word terminates the five bytes read.
  EXPECT_TRUE(FileSeekRelative(file, 6));
  char word[6] = {};
  EXPECT_TRUE(FileReadExact(file, word, 5));
  EXPECT_STREQ(word, "world");
  bool complete = true;
  // At offset 11 of 12 only one byte is left. FileRead still succeeds and reports the shortfall
  // through complete, so callers that need every byte have to look at it or use FileReadExact.
  EXPECT_TRUE(FileRead(file, word, 5, &complete));
  EXPECT_FALSE(complete);  // only "!" was left
  EXPECT_TRUE(FileSeekToStart(file));
  EXPECT_TRUE(FileReadExact(file, word, 5));
  EXPECT_EQ(memcmp(word, "hello", 5), 0);
  FileClose(file);

  EXPECT_TRUE(FileRename(path.c_str(), WidePath("moved.dat").c_str()));
  EXPECT_FALSE(Exists("out.dat"));
  FileDelete(WidePath("moved.dat").c_str());
  EXPECT_FALSE(Exists("moved.dat"));
  // The source was renamed away and then deleted, so there is nothing left to rename.
  EXPECT_FALSE(FileRename(path.c_str(), WidePath("again.dat").c_str()));
}

// ---- Regular-file opens, whole transfers and atomic replacement ----

namespace {

// Written by the signal handler, hence volatile sig_atomic_t. It is not reset between the two
// transfers, so the check at the end of the test covers both together.
volatile sig_atomic_t Interruptions = 0;
void CountInterruption(int) { Interruptions = Interruptions + 1; }

// Interrupts one thread with SIGUSR1 (installed without SA_RESTART, so a
// blocked read or write returns EINTR) every few hundred microseconds.
struct Interrupter {
  pthread_t target;
  std::atomic<bool> stop{false};
  std::thread thread;
  // The handler has to be installed before the thread starts sending, since the default action of
  // SIGUSR1 ends the process.
  explicit Interrupter(pthread_t t) : target(t) {
    struct sigaction action = {};
    action.sa_handler = CountInterruption;
    sigaction(SIGUSR1, &action, nullptr);
    thread = std::thread([this] {
      while (!stop) {
        pthread_kill(target, SIGUSR1);
        usleep(300);
      }
    });
  }
  // The order matters: the sender must be joined before the default action comes back, or a late
  // signal would end the process.
  ~Interrupter() {
    stop = true;
    thread.join();
    signal(SIGUSR1, SIG_DFL);
  }
};

// i * 7 alone repeats its low byte every 256 bytes. Adding i / 251 shifts the sequence, so lost,
// doubled or swapped blocks show up: byte 0 is 0, while byte 256 is the low byte of 1792 + 1,
// which is 1.
std::string Pattern(size_t size) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; i++) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

}  // namespace

TEST_F(FileTest, WholeTransfersCrossShortReadsShortWritesAndInterruptions) {
  std::string sent = Pattern(300000);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // The writer hands over small pieces with pauses: each read comes back short.
  std::thread writer([&] {
    // 300000 bytes make 73 pieces of 4093 and a last one of 1211.
    for (size_t at = 0; at < sent.size(); at += 4093) {
      size_t count = sent.size() - at < 4093 ? sent.size() - at : 4093;
      EXPECT_TRUE(FileWrite(pipeEnds[1], sent.data() + at, count));
      // True for every tenth piece, the first included. The pause lets the pipe run dry, so the
      // reading thread blocks and a signal can catch it inside the read.
      if (at % 40930 == 0) usleep(2000);
    }
  });
  std::string got(sent.size(), 0);
  {
    Interrupter interrupter(pthread_self());
    // Has to collect all 300000 bytes across short reads and EINTR. The write end stays open for
    // the second half of the test, so asking for more than was sent would block and not end.
    EXPECT_TRUE(FileReadExact(pipeEnds[0], &got[0], got.size()));
  }
  writer.join();
  EXPECT_EQ(got, sent);

  // One large write into a pipe that is drained slowly, interrupted throughout.
  std::string received;
  std::thread reader([&] {
    char piece[1000];
    ssize_t n;
    // Only a result of 0, the end of the stream, stops the loop; an error of -1 is skipped and the
    // read tried again.
    while ((n = read(pipeEnds[0], piece, sizeof(piece))) != 0) {
      if (n > 0) received.append(piece, static_cast<size_t>(n));
      // Sleeps whenever the total is less than 1000 past a multiple of 50000, for example at 50000
      // but not at 51000. The pipe fills meanwhile and the writer blocks part-way through its
      // single call.
      if (received.size() % 50000 < 1000) usleep(1000);
    }
  });
  {
    Interrupter interrupter(pthread_self());
    EXPECT_TRUE(FileWrite(pipeEnds[1], sent.data(), sent.size()));
  }
  // Must come before the join: the reader gets its end of stream only once the write end is
  // closed.
  close(pipeEnds[1]);
  reader.join();
  close(pipeEnds[0]);
  EXPECT_EQ(received, sent);
  EXPECT_GT(Interruptions, 0);
}

TEST_F(FileTest, OpenRegularRefusesFifosAndDevicesWithoutBlocking) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  WriteFile("plain", "x");
  std::string fifo = Path("fifo"), plain = Path("plain"), missing = Path("missing");
  // A blocking open of a FIFO without a writer never returns: the child's
  // timeout turns that into a failure.
  int result = ChildRun(
      [&] {
        // Each check returns its own number, so a failing result tells which open misbehaved.
        if (FileOpenRegular(fifo.c_str(), O_RDONLY) >= 0) return 1;
        if (FileOpenRegular(fifo.c_str(), O_WRONLY) >= 0) return 2;
        if (FileOpenRegular("/dev/null", O_RDONLY) >= 0) return 3;
        if (FileHandleIsValid(FileOpenRead(Widen(fifo).c_str()))) return 4;
        if (FileOpenRegular(missing.c_str(), O_RDONLY) >= 0 || errno != ENOENT) return 5;
        int file = FileOpenRegular(plain.c_str(), O_RDONLY);
        // Non-blocking mode may serve to get past a FIFO, but the descriptor handed back must
        // block as usual, or later reads and writes could fail with EAGAIN.
        if (file < 0 || (fcntl(file, F_GETFL) & O_NONBLOCK) || !(fcntl(file, F_GETFD) & FD_CLOEXEC)) return 6;
        close(file);
        return 0;
      },
      0, 10);
  EXPECT_EQ(result, 0);
}

TEST_F(FileTest, AtomicWriteReplacesWholeAndLeavesNothingElse) {
  WriteFile("box/target.dat", "old contents");
  std::string target = Path("box/target.dat");
  std::string fresh = Pattern(70000);
  ASSERT_TRUE(FileWriteAtomic(target.c_str(), fresh.data(), fresh.size()));
  EXPECT_EQ(ReadFile("box/target.dat"), fresh);
  // The folder holds the target alone, so no temporary file stayed behind.
  EXPECT_EQ(List("box"), std::vector<std::string>{"target.dat"});
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u & ~static_cast<unsigned>(umask(umask(0))));

  // Streaming: the old file stays as it was until the commit.
  FileReplacement replacement;
  ASSERT_TRUE(FileReplaceBegin(&replacement, target.c_str()));
  EXPECT_TRUE(FileWrite(replacement.file, "part", 4));
  EXPECT_EQ(ReadFile("box/target.dat"), fresh);
  FileReplaceAbort(&replacement);
  EXPECT_EQ(ReadFile("box/target.dat"), fresh);
  EXPECT_EQ(List("box"), std::vector<std::string>{"target.dat"});
  // The same structure can begin again after an abort; the commit then puts the three new bytes in
  // place of the 70000 old ones.
  ASSERT_TRUE(FileReplaceBegin(&replacement, target.c_str()));
  EXPECT_TRUE(FileWrite(replacement.file, "new", 3));
  EXPECT_TRUE(FileReplaceCommit(&replacement));
  EXPECT_EQ(ReadFile("box/target.dat"), "new");

  std::string nowhere = Path("gone/target.dat");
  EXPECT_FALSE(FileWriteAtomic(nowhere.c_str(), "x", 1));
  EXPECT_FALSE(FileReplaceBegin(&replacement, nowhere.c_str()));
  // A failed begin leaves -1 in the structure, so it doesn't look like an open descriptor.
  EXPECT_EQ(replacement.file, -1);
}

TEST_F(FileTest, AtomicWriteThatFailsPartWayLeavesTheOldFileWhole) {
  std::string old = Pattern(5000);
  WriteFile("box/target.dat", old);
  std::string target = Path("box/target.dat");
  // 20000 bytes exceed the child's 8192-byte limit, so the write breaks off after part of the
  // data. The child returns 1 if it nevertheless reports success.
  std::string fresh = Pattern(20000);
  // Writes past 8 KiB fail with EFBIG, as they would on a full disk.
  int result = ChildRun([&] { return FileWriteAtomic(target.c_str(), fresh.data(), fresh.size()) ? 1 : 0; }, 8192, 10);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile("box/target.dat"), old);
  EXPECT_EQ(List("box"), std::vector<std::string>{"target.dat"});
}

TEST_F(FileTest, PathResolveFollowsLinksAndKeepsMissingPaths) {
  WriteFile("real/file.ini", "x");
  ASSERT_EQ(symlink(Path("real/file.ini").c_str(), Path("link.ini").c_str()), 0);
  char *resolved = FilePathResolve(Path("link.ini").c_str());
  // The expected text goes through realpath too, because the temporary home may itself lie behind
  // a link, as /tmp does on macOS.
  char *real = realpath(Path("real/file.ini").c_str(), nullptr);
  ASSERT_NE(resolved, nullptr);
  EXPECT_STREQ(resolved, real);
  free(resolved);
  free(real);
  // A path that doesn't exist comes back unchanged, in a buffer the caller still has to free.
  resolved = FilePathResolve(Path("nothing/here").c_str());
  EXPECT_EQ(std::string(resolved), Path("nothing/here"));
  free(resolved);
}
