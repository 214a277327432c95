// Test fixture for bank jobs: a real instance with an open editor and a
// headless toolkit, user folders in a temporary HOME, and bank builders.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "content/bank_reader.h"
#include "tests/platform/dialog_fixture.h"

// One entry of a bank as the tests write and read them.
struct TestBankEntry {
  uint64_t kind;
  std::string path;  // patch and folder, components joined by 0x1C
  std::string data;
  uint64_t sampleId = 0;
  int32_t sampleKind = 1;
  int32_t subcategory = 0;
  std::string name;  // sample
};

// The bytes of a bank holding the entries.
std::string TestBankBytes(const std::vector<TestBankEntry> &entries);
// The header of one entry with every field given, for hand-made faults.
std::string TestBankHeader(uint64_t magic, uint64_t kind, uint64_t size, const std::string &field);
// The entries of a bank's bytes; stops at the first header that is not whole.
std::vector<TestBankEntry> TestBankParse(const std::string &bytes);
// A valid stored sample of one block: frames mono floats, the rate given.
std::string TestStoredSample(int32_t frames, float value);

class BankTest : public DialogTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the job as the patch menu's panel would and waits until the wait
  // page's poll has joined it and every sheet was answered. Export: pattern
  // is the folder's pattern and file -1; import: file is the opened bank.
  void RunJob(bool exportBank, const std::wstring &pattern, int file, const std::string &bankPath);
  void Export(const std::string &folder, const std::string &bankPath);
  // Imports with the question answered by the alert button given (0 Yes,
  // 1 No; -1 when no question is expected), and one more alert scripted when
  // a result text is expected.
  void Import(const std::string &bankPath, int answer, bool resultExpected);
  // The messages of every dialog shown so far.
  std::vector<std::string> Messages() const;
  // Every path below a folder of HOME ("" for HOME), sorted, folders with a trailing '/'.
  std::vector<std::string> Tree(const std::string &relative) const;

  std::string patches = "Patches";  // UserPatches, below HOME
  std::string store = "Store";      // UserContentStore, below HOME
};

extern const char *const BankInvalidMessage;
