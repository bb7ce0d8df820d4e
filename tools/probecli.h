// The command-line contract every probe keeps: --help prints the usage on
// standard output and exits 0; a usage error prints the reason and the usage on
// standard error and exits 2; a document that cannot be read (missing, a folder,
// empty) exits 1 with the message on standard error; plain text ends its lines
// with "\n". A window program without a display says so and exits 1.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// Why a named input cannot be read, or empty when it may be: a folder or an
// empty file (the words of the document finder). A missing file is left to the
// reader, whose message names it; pipes and devices are read as they come.
inline std::string InputFault(const std::string& Path) {
  std::error_code ec;
  if (std::filesystem::is_directory(Path, ec)) return Path + " is a folder";
  if (std::filesystem::is_regular_file(Path, ec) && std::filesystem::file_size(Path, ec) == 0)
    return Path + " is empty";
  return std::string();
}

struct TProbeCli {
  const char* Name;
  const char* Usage;  // every option and command, one or more lines ending in "\n"

  // Whether --help is among the arguments (wherever it stands).
  bool HelpAsked(int argc, char** argv) const {
    for (int i = 1; i < argc; ++i)
      if (!std::strcmp(argv[i], "--help")) return true;
    return false;
  }
  int Help() const {
    std::fputs(Usage, stdout);
    return 0;
  }
  int UsageError(const std::string& Why) const {
    if (!Why.empty()) std::fprintf(stderr, "%s: %s\n", Name, Why.c_str());
    std::fputs(Usage, stderr);
    return 2;
  }
  int Failed(const char* What) const {
    std::fprintf(stderr, "%s: %s\n", Name, What);
    return 1;
  }
  // 1 with the message when the input cannot be read (InputFault), else 0.
  int Unreadable(const std::string& Path) const {
    const std::string why = InputFault(Path);
    return why.empty() ? 0 : Failed(why.c_str());
  }
  // "NAME: cannot open display[ VALUE]" and 1: a window program without one
  // would wait for events that never come.
  int NoDisplay() const {
    const char* display = std::getenv("DISPLAY");
    const bool named = display && *display;
    std::fprintf(stderr, "%s: cannot open display%s%s\n", Name, named ? " " : "", named ? display : "");
    return 1;
  }
};

// Text for plain-text output: CR LF and a lone CR become LF.
inline std::string PlainTextLines(const std::string& S) {
  std::string r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] != '\r') {
      r += S[i];
    } else {
      r += '\n';
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
    }
  }
  return r;
}
