// The bank fixture: user folders in the preferences, jobs run through the
// wait page's poll, and the byte-level bank builders and parser.
#include "tests/bank/bank_fixture.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/preferences.h"
#include "content/bank.h"
#include "content/sample_index.h"
#include "content/wav.h"
#include "engine/patch_record.h"
#include "ui/window.h"

const char *const BankInvalidMessage =
    "The selected file does not contain a valid Solvane bank.\r\nMaybe it was saved by a newer version?";

namespace {

void Put64(std::string *out, uint64_t value) {
  for (int i = 0; i < 8; i++) out->push_back(static_cast<char>(value >> (8 * i)));
}

void Put32(std::string *out, uint32_t value) {
  for (int i = 0; i < 4; i++) out->push_back(static_cast<char>(value >> (8 * i)));
}

uint64_t Get64(const std::string &bytes, size_t at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; i--) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

std::string TestBankHeader(uint64_t magic, uint64_t kind, uint64_t size, const std::string &field) {
  std::string out;
  Put64(&out, magic);
  Put64(&out, kind);
  Put64(&out, size);
  std::string padded = field.substr(0, BANK_FIELD_SIZE);
  padded.resize(BANK_FIELD_SIZE, '\0');
  return out + padded;
}

std::string TestBankBytes(const std::vector<TestBankEntry> &entries) {
  std::string out;
  for (const TestBankEntry &entry : entries) {
    std::string field;
    if (entry.kind == BANK_ENTRY_SAMPLE) {
      Put64(&field, entry.sampleId);
      Put32(&field, static_cast<uint32_t>(entry.sampleKind));
      Put32(&field, static_cast<uint32_t>(entry.subcategory));
      field += entry.name;
    } else {
      field = entry.path;
    }
    out += TestBankHeader(MAGIC_PATCH_RECORD, entry.kind, entry.data.size(), field) + entry.data;
  }
  return out;
}

std::vector<TestBankEntry> TestBankParse(const std::string &bytes) {
  std::vector<TestBankEntry> entries;
  for (size_t at = 0; at + BANK_HEADER_SIZE <= bytes.size();) {
    TestBankEntry entry;
    entry.kind = Get64(bytes, at + 8);
    uint64_t size = Get64(bytes, at + 16);
    entry.path = std::string(bytes.c_str() + at + 24, strnlen(bytes.c_str() + at + 24, BANK_FIELD_SIZE));
    at += BANK_HEADER_SIZE;
    entry.data = bytes.substr(at, size);
    at += size;
    entries.push_back(entry);
  }
  return entries;
}

std::string TestStoredSample(int32_t frames, float value) {
  std::string out;
  Put64(&out, MAGIC_SAMPLE_DATA);
  Put32(&out, 44100);
  Put32(&out, 0);
  Put32(&out, static_cast<uint32_t>(frames));
  out.push_back(0);
  out.push_back(0);
  out.push_back(1);
  out.push_back(0);
  for (int32_t i = 0; i < frames; i++) {
    uint32_t bits;
    float v = value * static_cast<float>(i % 7) / 7.0f;
    memcpy(&bits, &v, 4);
    Put32(&out, bits);
  }
  return out;
}

void BankTest::SetUp() {
  DialogTest::SetUp();
  std::filesystem::create_directories(Path("Library/Preferences"));
  std::filesystem::create_directories(Path(patches));
  std::filesystem::create_directories(Path(store));
  PreferencesWrite(L"UserPatches", Widen(Path(patches)).c_str());
  PreferencesWrite(L"UserContentStore", Widen(Path(store)).c_str());
  SampleDatabaseClear();
  BankPauseSetForTesting(0);
}

void BankTest::TearDown() {
  BankPauseSetForTesting(BANK_PAUSE_MILLISECONDS);
  DialogTest::TearDown();
  SampleDatabaseClear();
}

void BankTest::RunJob(bool exportBank, const std::wstring &pattern, int file, const std::string &bankPath) {
  std::wstring wide = Widen(bankPath);
  // The job must keep its own copy: the menu's text changes once it started.
  std::wstring scratch = pattern;
  BankJobStart(instance, BankJobValue(exportBank ? scratch.c_str() : nullptr, exportBank), file, wide.c_str());
  for (wchar_t &c : scratch) c = L'#';
  EditorState *editor = instance->editor;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (editor->openPanel == &BankJobWaitPanel && std::chrono::steady_clock::now() < end) {
    ToolkitMainThreadPump();
    if (BankJobPoll(instance)) editor->openPanel = nullptr;
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(editor->openPanel, nullptr) << "the job did not end";
  while (ToolkitHeadlessPendingCount() > 0 && std::chrono::steady_clock::now() < end) ToolkitMainThreadPump();
}

void BankTest::Export(const std::string &folder, const std::string &bankPath) {
  RunJob(true, Widen(Path(folder) + "/*"), -1, Path(bankPath));
}

void BankTest::Import(const std::string &bankPath, int answer, bool resultExpected) {
  if (answer >= 0) ToolkitHeadlessExpectAlert(answer);
  if (resultExpected) ToolkitHeadlessExpectAlert(0);
  int file = open(Path(bankPath).c_str(), O_RDONLY | O_CLOEXEC);
  RunJob(false, L"", file, Path(bankPath));
}

std::vector<std::string> BankTest::Messages() const {
  std::vector<std::string> messages;
  for (uint64_t i = 0; i < ToolkitHeadlessDialogCount(); i++) messages.push_back(Dialog(i).message);
  return messages;
}

std::vector<std::string> BankTest::Tree(const std::string &relative) const {
  std::vector<std::string> paths;
  std::string root = relative.empty() ? home : Path(relative);
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::string path = std::filesystem::relative(it->path(), root).string();
    if (it->is_directory() && !it->is_symlink()) path += "/";
    paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}
