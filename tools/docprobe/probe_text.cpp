// docprobe subcommands about text measured into blocks and intrinsic widths (the
// page laid out at --width x --height):
//   blocks  per text element (--select picks its parent): each block's text,
//           start, count, width and flags
//   minmax  per element (--select picks some; all without it): the min-content
//           and max-content widths of its content box
//   spell   the page painted with spell checking on and a test handler: each
//           word offered and whether it was marked (--reject w1,w2: the words
//           the handler rejects, compared without case; default: none)
//   text    select all (its text, HTML, shown length, a save and restore),
//           every hit of the --find words searched down from the start, the
//           contents list, and with --points N the point of every Nth caret
//           position of each text; the text elements (--nodes 1), the text and
//           HTML of given ranges (--ranges) and the caret nearest to given
//           points (--carets)
#include <algorithm>
#include <cstdlib>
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
      "Collapsible",   "Text",        "SpellIncorrect", "Hyphen", "Tab",            "SpaceAfter"};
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
    if (!e->SelfFlow() || !e->Flags.Contains(efSpellChecked)) continue;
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

// ---- Selection, search and contents --------------------------------------------------------------

namespace {

// The body's text elements in document order: what --nodes prints and what the
// node numbers of --ranges, --carets and --points count.
std::vector<TTextElement*> BodyTexts(THtDocument& D) {
  std::vector<TTextElement*> r;
  TElement* body = D.BodyElement ? D.BodyElement : &D;
  for (THtNode* n = body; n && (n == body || n->HasAsParent(body)); n = n->NextNode())
    if (n->Is<TTextElement>()) r.push_back(static_cast<TTextElement*>(n));
  return r;
}

// The integers of a list "a:b:c,d:e:f" (any separators), Width per entry; a
// short last entry is dropped.
std::vector<std::vector<long>> ProbeTuples(const std::string& S, size_t Width) {
  std::vector<std::vector<long>> r;
  std::vector<long> cur;
  const char* p = S.c_str();
  while (*p) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    cur.push_back(v);
    p = end;
    if (cur.size() == Width) {
      r.push_back(cur);
      cur.clear();
    }
  }
  return r;
}

// text: select all (its text and HTML); with --find w1,w2 every hit of each
// word searched down from the start; the contents list; with --points N the
// document point of every Nth caret position of each text; with --nodes the
// text elements; with --ranges the text and HTML of each range "n:p:m:q" (text
// element n position p to text element m position q); with --carets the text
// element and caret position nearest to each point "x:y".
int TextProbe(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  D.CalcSize(O.Width, O.Height);
  D.EnableSelection = true;
  TDocSelection& sel = *D.Selection;
  sel.SelectAll();
  Out += "\"all_selected\": ";
  Out += sel.AllSelected() ? "true" : "false";
  Out += ", \"visible_length\": " + std::to_string(sel.VisibleLength());
  Out += ", \"selected_text\": ";
  JsonString(Out, D.GetSelectedText());
  Out += ", \"selected_html\": ";
  JsonString(Out, D.GetSelectedHTML());
  // Saved, cleared and restored: the same ends again.
  const Integer as = sel.AbsoluteStart(), ae = sel.AbsoluteEnd();
  sel.SaveSelection();
  sel.Clear();
  sel.RestoreSelection();
  Out += ", \"restored\": ";
  Out += sel.AbsoluteStart() == as && sel.AbsoluteEnd() == ae ? "true" : "false";
  sel.Clear();
  Out += ", \"hits\": [";
  const String words = UTF8ToString(O.Get("find"));
  bool first = true;
  for (size_t a = 0; a < words.size();) {
    size_t b = words.find(u',', a);
    if (b == String::npos) b = words.size();
    const String w = words.substr(a, b - a);
    a = b + 1;
    if (w.empty()) continue;
    Integer pos = 1;
    for (TElement* e = D.FindText(w, pos, &D, true, false); e; e = D.FindText(w, ++pos, e, true, false)) {
      Out += first ? "\n" : ",\n";
      first = false;
      Out += "{\"word\": ";
      JsonString(Out, w);
      Out += ", \"node\": ";
      JsonString(Out, static_cast<TTextElement*>(e)->Text());
      Out += ", \"pos\": " + std::to_string(pos) + "}";
    }
  }
  Out += "], \"contents\": ";
  JsonString(Out, D.CreateTableofContents());
  const std::vector<TTextElement*> texts = BodyTexts(D);
  const auto node = [&](long I) { return I >= 0 && size_t(I) < texts.size() ? texts[size_t(I)] : nullptr; };
  const int every = std::atoi(O.Get("points", "0").c_str());
  Out += ", \"points\": [";
  first = true;
  if (every > 0)
    for (size_t i = 0; i < texts.size(); ++i) {
      TTextElement* t = texts[i];
      if (t->LineBlocks().Count() == 0 || t->Empty()) continue;
      for (Integer p = t->FirstChar(); p <= t->LastChar() + 1; p += every) {
        const TPointF pt = t->CharPoint(p, false);
        Out += first ? "\n" : ",\n";
        first = false;
        Out += "{\"node\": " + std::to_string(i) + ", \"pos\": " + std::to_string(p) + ", \"x\": " +
               JsonNumber(pt.X) + ", \"y\": " + JsonNumber(pt.Y) + "}";
      }
    }
  Out += "]";
  if (!O.Get("nodes").empty()) {
    Out += ", \"nodes\": [";
    for (size_t i = 0; i < texts.size(); ++i) {
      Out += i ? ",\n" : "\n";
      JsonString(Out, texts[i]->Text());
    }
    Out += "]";
  }
  Out += ", \"ranges\": [";
  first = true;
  for (const auto& r : ProbeTuples(O.Get("ranges"), 4)) {
    TTextElement* a = node(r[0]);
    TTextElement* b = node(r[2]);
    Out += first ? "\n" : ",\n";
    first = false;
    if (!a || !b) {
      Out += "null";
      continue;
    }
    sel.Clear();
    sel.SetStart(a, Integer(r[1]));
    sel.SetEnd(b, Integer(r[3]));
    Out += "{\"text\": ";
    JsonString(Out, D.GetSelectedText());
    Out += ", \"html\": ";
    JsonString(Out, D.GetSelectedHTML());
    Out += std::string(", \"cell_mode\": ") + (sel.CellMode ? "true" : "false") + "}";
  }
  sel.Clear();
  Out += "], \"carets\": [";
  first = true;
  for (const auto& r : ProbeTuples(O.Get("carets"), 2)) {
    TElement* e = nullptr;
    Integer pos = 0;
    D.GetNearestElement(Integer(r[0]), Integer(r[1]), e, pos);
    const auto at = std::find(texts.begin(), texts.end(), e);
    Out += first ? "\n" : ",\n";
    first = false;
    Out += at == texts.end() ? std::string("null") : "[" + std::to_string(at - texts.begin()) + ", " + std::to_string(pos) + "]";
  }
  Out += "]";
  return 0;
}

}  // namespace

VM_PROBE_COMMAND("text",
                 "[--find w1,w2] [--points N] [--nodes 1] [--ranges n:p:m:q,...] [--carets x:y,...] page.html: select "
                 "all (text, HTML), find hits, the contents list, caret points, text elements, the text of ranges "
                 "and the caret nearest to points",
                 TextProbe);
