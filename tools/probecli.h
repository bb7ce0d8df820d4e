// The command-line contract every probe keeps: --help prints the usage on
// standard output and exits 0; a usage error prints the reason and the usage on
// standard error and exits 2; a document that cannot be read exits 1 with the
// message on standard error; plain text ends its lines with "\n".
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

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
