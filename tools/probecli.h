// The command-line contract every probe keeps: --help prints the usage on
// standard output and exits 0; a usage error prints the reason and the usage on
// standard error and exits 2; a document that cannot be read (missing, a folder,
// empty) exits 1 with the message on standard error; plain text ends its lines
// with "\n". A window program without a display says so and exits 1.
#pragma once

#include <cctype>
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

// An SVG picture as a file of its own. The engine writes SVG for HTML pages,
// where names are read without regard to case and no namespace is needed; an
// SVG file is XML: the root gets the SVG namespace (and XLink's when links use
// it), the mixed-case names SVG defines get their case back, and HTML's &nbsp;
// becomes a character reference.
inline std::string StandaloneSVG(std::string S) {
  const size_t root = S.find("<svg");
  if (root == std::string::npos) return S;
  const size_t rootEnd = S.find('>', root);
  const std::string head = S.substr(root, rootEnd == std::string::npos ? std::string::npos : rootEnd - root);
  std::string ns;
  if (head.find(" xmlns=") == std::string::npos) ns += " xmlns=\"http://www.w3.org/2000/svg\"";
  if (S.find("xlink:") != std::string::npos && head.find(" xmlns:xlink=") == std::string::npos)
    ns += " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
  S.insert(root + 4, ns);
  static const char* const kMixed[] = {
      "viewBox", "preserveAspectRatio", "gradientUnits", "gradientTransform", "patternUnits",
      "patternContentUnits", "patternTransform", "clipPathUnits", "maskUnits", "maskContentUnits",
      "spreadMethod", "textLength", "lengthAdjust", "startOffset", "stdDeviation", "markerWidth",
      "markerHeight", "markerUnits", "refX", "refY", "linearGradient", "radialGradient", "clipPath",
      "textPath", "foreignObject", "feGaussianBlur", "feOffset", "feColorMatrix", "feBlend", "feFlood",
      "feComposite", "feMerge", "feMergeNode"};
  auto lower = [](std::string T) {
    for (char& c : T) c = char(std::tolower(static_cast<unsigned char>(c)));
    return T;
  };
  for (const char* name : kMixed) {
    const std::string low = lower(name);
    for (const std::string& form : {" " + low + "=", "<" + low, "</" + low})
      for (size_t at = 0; (at = S.find(form, at)) != std::string::npos; at += form.size()) {
        const char next = at + form.size() < S.size() ? S[at + form.size()] : '\0';
        // Whole names only: "<clippath" but not "<clippathx".
        if (form.back() != '=' && std::isalnum(static_cast<unsigned char>(next))) continue;
        S.replace(at + (form[1] == '/' ? 2 : 1), low.size(), name);
      }
  }
  for (size_t at; (at = S.find("&nbsp;")) != std::string::npos;) S.replace(at, 6, "&#160;");
  return S;
}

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
