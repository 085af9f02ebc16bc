// Corpus replay for builds without libFuzzer: every file of every folder (or file) named on the
// command line goes once through the fuzz target. Exit code 0 when all inputs ran.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "cannot read %s\n", path.string().c_str());
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty vector has no storage; hand the target a valid pointer anyway.
  static const uint8_t kEmpty = 0;
  LLVMFuzzerTestOneInput(bytes.empty() ? &kEmpty : bytes.data(), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int nFailed = 0;
  int nRun = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
        if (entry.is_regular_file()) {
          nFailed += RunFile(entry.path());
          ++nRun;
        }
      }
    } else {
      nFailed += RunFile(arg);
      ++nRun;
    }
  }
  printf("%d inputs replayed\n", nRun);
  return nFailed == 0 && nRun > 0 ? 0 : 1;
}
