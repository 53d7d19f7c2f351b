// Runs one fuzz target's harness over every file of its corpus, fuzz/corpus/<target>/. The harness checks what it
// checks while fuzzing (a failed check aborts), and the sanitizers of the test build watch the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The case is named after the target: FuzzCorpus.<target>.
#define QEV_CORPUS_TEST(name) TEST(FuzzCorpus, name)

std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

QEV_CORPUS_TEST(QEV_FUZZ_TARGET) {
  const std::filesystem::path folder = QEV_FUZZ_CORPUS;
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  const auto files = CorpusFiles(folder);
  ASSERT_FALSE(files.empty()) << "no seeds in " << folder;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Named before it runs: a failed check or a sanitizer report ends the process.
    std::fprintf(stderr, "replaying %s\n", file.filename().c_str());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << file;
  }
}

}  // namespace
