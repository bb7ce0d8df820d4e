// docprobe subcommands about text measured into blocks and intrinsic widths (the
// page laid out at --width x --height):
//   blocks  per text element (--select picks its parent): each block's text,
//           start, count, width and flags
//   minmax  per element (--select picks some; all without it): the min-content
//           and max-content widths of its content box
//   spell   the page painted with spell checking on and a test handler: each
//           word offered and whether it was marked (--reject w1,w2: the words
//           the handler rejects, compared without case; default: none)
#include <iterator>
#include <set>

#include "docprobe.h"
#include "vcl/graphics.h"
#include "render/textelement.h"

namespace {

std::string FlagNames(const THtLineBlock& B) {
  static const char* const kNames[] = {
      "Space",         "Blank",       "RTL",    "BreakBefore", "BreakAfter",     "LineBreak", "ProhibitRightBreak",
      "ProhibitLeftBreak", "Hidden",  "Processed", "Block",    "OutofFlow",      "InlineStart", "InlineEnd",
      "Collapsible",   "Text",        "SpellIncorrect", "Hyphen", "Tab"};
  std::string r;
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (B.Flags.Contains(THtTextRunFlag(i))) {
      if (!r.empty()) r += ' ';
      r += kNames[i];
    }
  return r;
}

int Blocks(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  D.CalcSize(O.Width, O.Height);
  const std::string sel = O.Get("select");
  Out += "\"texts\": [";
  bool first = true;
  for (TElement* e : BodyAndBelow(D)) {
    if (!sel.empty() && !ProbePicked(e, sel)) continue;
    for (THtNode* n : e->Children()) {
      auto* t = dynamic_cast<TTextElement*>(n);
      if (!t || t->LineBlocks().Count() == 0) continue;
      Out += first ? "\n" : ",\n";
      first = false;
      Out += "{\"parent\": ";
      JsonString(Out, LowerCase(e->Tag()));
      Out += ", \"blocks\": [";
      for (Integer i = 0; i < t->LineBlocks().Count(); ++i) {
        const THtLineBlock* b = t->LineBlocks().GetBlock(i);
        Out += i ? ",\n  " : "\n  ";
        Out += "{\"text\": ";
        JsonString(Out, b->DisplayText());
        Out += ", \"start\": " + std::to_string(b->Start) + ", \"count\": " + std::to_string(b->Count) +
               ", \"width\": " + JsonNumber(b->LogicalWidth) + ", \"flags\": ";
        JsonString(Out, FlagNames(*b));
        Out += "}";
      }
      Out += "]}";
    }
  }
  Out += "]";
  return 0;
}

int MinMax(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  D.CalcSize(O.Width, O.Height);
  JsonPickedElements(D, O, Out, [](TElement* e) {
    return ", \"min\": " + JsonNumber(e->MinContentWidth()) + ", \"max\": " + JsonNumber(e->MaxContentWidth());
  });
  return 0;
}

int Spell(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  std::set<String> reject;
  const String list = UTF8ToString(O.Get("reject"));
  for (size_t a = 0; a <= list.size();) {
    size_t b = list.find(u',', a);
    if (b == String::npos) b = list.size();
    if (b > a) reject.insert(LowerCase(list.substr(a, b - a)));
    a = b + 1;
  }
  D.SpellChecking = true;
  D.OnSpellCheck = [&](TElement*, const String& Word) { return !reject.count(LowerCase(Word)); };
  TBitmap bitmap;
  ProbeLayOutAndPaint(D, O, bitmap);
  D.OnSpellCheck = nullptr;
  // The words as painting offered them, element by element in document order,
  // with the mark their blocks carry after the paint.
  Out += "\"words\": [";
  bool first = true;
  for (TElement* e : BodyAndBelow(D)) {
    if (!e->SelfFlow || !e->Flags.Contains(efSpellChecked)) continue;
    THtWord w;
    for (bool more = e->GetFirstWord(w); more; more = e->GetNextSiblingWord(w, true)) {
      const String text = w.Text();
      if (text.empty() || !w.StartBlock->IsLetters()) continue;
      Out += first ? "\n" : ",\n";
      first = false;
      Out += "{\"word\": ";
      JsonString(Out, text);
      Out += std::string(", \"marked\": ") + (w.StartBlock->Flags.Contains(trfSpellIncorrect) ? "true" : "false") + "}";
    }
  }
  Out += "]";
  return 0;
}

}  // namespace

VM_PROBE_COMMAND("spell", "[--reject w1,w2] page.html: each word offered to spell checking and whether it was marked",
                 Spell);
VM_PROBE_COMMAND("blocks", "[--select tag|#id|.class] page.html: the blocks of each text element", Blocks);
VM_PROBE_COMMAND("minmax", "[--select tag|#id|.class] page.html: min-content and max-content widths", MinMax);
