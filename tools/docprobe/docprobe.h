// docprobe: what the document engine makes of a page, printed as JSON, for checks
// against a browser (tools/golden/docprobe_chromium.py gets the same facts from
// chromium) and by hand.
//
// Subcommands live in their own files and add themselves to the table with
// VM_PROBE_COMMAND; the driver (docprobe.cpp) reads the options, makes and parses
// the document, and prints the object the subcommand filled.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "render/document.h"

struct TProbeOptions {
  std::string Command, Page, Css;
  int Width = 1024, Height = 768, DPI = 96;
  TCSSMedia Media = cmScreen;
  // Every other "--name value" pair, for the subcommands' own options.
  std::map<std::string, std::string> Extra;
  std::string Get(const std::string& Name, const std::string& Default = "") const;
};

// Runs one subcommand on the parsed document; writes the members of the JSON
// object (without its braces) to Out; answers the exit code.
using TProbeRun = int (*)(THtDocument& Doc, const TProbeOptions& Options, std::string& Out);

struct TProbeCommand {
  const char* Name;
  const char* Usage;  // one line: options and what it prints
  TProbeRun Run;
};

// The table of subcommands (filled before main by VM_PROBE_COMMAND).
std::vector<TProbeCommand>& ProbeCommands();

struct TProbeRegistrar {
  TProbeRegistrar(const char* Name, const char* Usage, TProbeRun Run) { ProbeCommands().push_back({Name, Usage, Run}); }
};

#define VM_PROBE_CONCAT2(a, b) a##b
#define VM_PROBE_CONCAT(a, b) VM_PROBE_CONCAT2(a, b)
#define VM_PROBE_COMMAND(Name, Usage, Run) \
  static const TProbeRegistrar VM_PROBE_CONCAT(gProbeCommand, __LINE__)(Name, Usage, Run)

// JSON helpers shared by the subcommands.
void JsonString(std::string& Out, const std::string& S);
void JsonString(std::string& Out, const String& S);
// A number as JavaScript writes it (at most 4 decimals, no trailing zeros).
std::string JsonNumber(double V);
std::string CssPx(Single V);

// The body (the xbody when there is one) and every element below it in
// document order, text nodes, comments and declarations left out.
std::vector<TElement*> BodyAndBelow(THtDocument& D);
// Whether an element is picked by a selector of the simple forms "tag", "#id"
// and ".class"; an empty selector picks nothing.
bool ProbePicked(TElement* E, const std::string& Selector);
// The shown elements of BodyAndBelow that --select picks (all without it).
std::vector<TElement*> ShownPicked(THtDocument& D, const TProbeOptions& O);
// Opens an element's JSON object with its tag (xbody as body) and id.
void JsonElementStart(std::string& Out, TElement* E);
// "elements": the objects of ShownPicked, each with the members Members gives
// (", \"name\": value ...") after its tag and id.
void JsonPickedElements(THtDocument& D, const TProbeOptions& O, std::string& Out,
                        const std::function<std::string(TElement*)>& Members);
class TBitmap;
// Lays the page out at --width x --height and paints it into Bitmap, so that
// what painting learns (hit areas, svg matrices) is there.
void ProbeLayOutAndPaint(THtDocument& D, const TProbeOptions& O, TBitmap& Bitmap);
