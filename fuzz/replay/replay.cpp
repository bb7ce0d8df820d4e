// A plain main for the fuzz targets outside libFuzzer: `fuzz_replay <target>
// <file or folder>...` feeds every file named, and every file of every folder
// named, to the target once, in name order. The test run uses it in the sanitizer build so that an input that once
// crashed, leaked or hung keeps failing loudly. A folder with no files is an
// error: a target replaying nothing would pass without checking anything.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "replay/replay.h"

namespace fs = std::filesystem;

namespace {

bool Feed(const FuzzReplayTarget& target, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
  // A copy of exactly the input, so a read past its end is caught.
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  target.run(data.empty() ? nullptr : data.data(), data.size());
  return true;
}

const FuzzReplayTarget* FindTarget(const std::string& name) {
  size_t count = 0;
  const FuzzReplayTarget* targets = FuzzReplayTargets(count);
  for (size_t i = 0; i < count; ++i)
    if (name == targets[i].name) return &targets[i];
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <target> <seed file or folder>...\n", argv[0]);
    return 2;
  }
  const FuzzReplayTarget* target = FindTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "replay: no fuzz target %s\n", argv[1]);
    return 2;
  }
  // The target sees its seeds as its arguments, as under libFuzzer.
  argv[1] = argv[0];
  ++argv;
  --argc;
  if (target->initialize) target->initialize(&argc, &argv);
  size_t fed = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg(argv[i]);
    std::error_code ec;
    if (!fs::is_directory(arg, ec)) {
      if (!Feed(*target, arg)) return 1;
      ++fed;
      continue;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(arg, ec))
      if (e.is_regular_file()) files.push_back(e.path());
    if (ec) {
      std::fprintf(stderr, "replay: cannot list %s: %s\n", arg.c_str(), ec.message().c_str());
      return 1;
    }
    if (files.empty()) {
      std::fprintf(stderr, "replay: %s holds no seed\n", arg.c_str());
      return 1;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      if (!Feed(*target, f)) return 1;
      ++fed;
    }
  }
  std::printf("replayed %zu inputs\n", fed);
  return 0;
}
