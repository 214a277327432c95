// Files by wide path: whole-file reads with their limit, descriptors, renames.
#include "base/file.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/temp_home.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

class FileTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ToolkitHeadlessReset();
  }
  void TearDown() override {
    // Every error shown was one the test expected, and none it expected is missing.
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
    EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), 0u);
    ToolkitHeadlessReset();
    TempHome::TearDown();
  }
  static std::string Message(uint64_t index) {
    const ToolkitHeadlessDialog *dialog = ToolkitHeadlessDialogAt(index);
    return dialog ? dialog->message : "<none>";
  }
  std::wstring WidePath(const std::string &relative) const { return Widen(Path(relative)); }
};

TEST_F(FileTest, ReadAllRefusesAFileOfExactlyTheLimit) {
  WriteFile("ten.bin", "0123456789");
  uint64_t size = 99;
  ToolkitHeadlessExpectAlert(0);
  uint8_t *data = FileReadAll(nullptr, WidePath("ten.bin").c_str(), 10, "Too big.", &size);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  EXPECT_EQ(Message(0), "Too big.");
  EXPECT_EQ(ToolkitHeadlessDialogAt(0)->window, nullptr);  // no instance: modal

  data = FileReadAll(nullptr, WidePath("ten.bin").c_str(), 11, "Too big.", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(memcmp(data, "0123456789", 10), 0);
  EXPECT_EQ(data[10], 0);
  free(data);
  EXPECT_EQ(ToolkitHeadlessDialogCount(), 1u);
}

TEST_F(FileTest, ReadAllOfAnEmptyFileIsATerminatedEmptyBuffer) {
  WriteFile("empty", "");
  uint64_t size = 5;
  uint8_t *data = FileReadAll(nullptr, WidePath("empty").c_str(), 100, nullptr, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(data[0], 0);
  free(data);
}

TEST_F(FileTest, ReadAllFailuresShowTheMessageOnlyWhenGiven) {
  uint64_t size = 5;
  EXPECT_EQ(FileReadAll(nullptr, WidePath("missing").c_str(), 100, nullptr, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(ToolkitHeadlessDialogCount(), 0u);
  // A folder in place of a file opens but cannot be read.
  WriteFile("folder/inside", "x");
  ToolkitHeadlessExpectAlert(0);
  EXPECT_EQ(FileReadAll(nullptr, WidePath("folder").c_str(), 1u << 30, "No access.", &size), nullptr);
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  EXPECT_EQ(Message(0), "No access.");
}

TEST_F(FileTest, PathsWithHighBytesReachTheSameFile) {
  std::string name = "Caf\xC3\xA9 \xFF.bin";
  WriteFile(name, "bytes");
  uint64_t size;
  uint8_t *data = FileReadAll(nullptr, WidePath(name).c_str(), 100, nullptr, &size);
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

  EXPECT_FALSE(FileHandleIsValid(FileCreateExclusive(path.c_str())));
  file = FileOpenAppend(path.c_str());
  EXPECT_TRUE(FileWrite(file, "!", 1));
  FileClose(file);

  file = FileOpenRead(path.c_str());
  uint64_t size = 0;
  EXPECT_TRUE(FileGetSize(file, &size));
  EXPECT_EQ(size, 12u);
  EXPECT_TRUE(FileSeekRelative(file, 6));
  char word[6] = {};
  EXPECT_TRUE(FileReadExact(file, word, 5));
  EXPECT_STREQ(word, "world");
  bool complete = true;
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
  EXPECT_FALSE(FileRename(path.c_str(), WidePath("again.dat").c_str()));
}
