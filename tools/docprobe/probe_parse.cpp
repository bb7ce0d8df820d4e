// docprobe subcommands about parsing and style:
//   tree    tag and class of the body and every element below it
//   title   title, quirks mode and encoding
//   style   computed properties (--props a,b,...) of the elements --select picks,
//           written as a browser's getComputedStyle writes them
#include <cmath>

#include "docprobe.h"

namespace {

// Writes a packed colour, alpha in the top byte and then red, green and blue, as CSS text.
// 0xFF102030 gives rgb(16, 32, 48), while 0x80FF0000 has alpha 128 / 255 and gives rgba(255, 0, 0,
// 0.502). Only full alpha takes the short form.
std::string Color(Cardinal C) {
  // The engine's "transparent" (00FFFFFF) and "no colour" (1FFFFFFF, left by
  // background: none) both compute to transparent black in CSS.
  if (C == 0x00FFFFFFu || C == 0x1FFFFFFFu) C = 0;
  const unsigned a = C >> 24, r = (C >> 16) & 255, g = (C >> 8) & 255, b = C & 255;
  char buf[64];
  if (a == 255)
    snprintf(buf, sizeof buf, "rgb(%u, %u, %u)", r, g, b);
  else
    snprintf(buf, sizeof buf, "rgba(%u, %u, %u, %s)", r, g, b, JsonNumber(a / 255.0).c_str());
  return buf;
}

// The declared family list, families separated by ", ", names with blanks quoted.
std::string FontFamilies(TElement* E, TElementStyle* S) {
  const TCSSValue* v = S->FindProp(cspFontFamily, true);
  // Without a declared family the engine's default font name is the answer, written as it stands,
  // without the quoting done below.
  if (!v) return ToUTF8(E->GetDefaultFontName());
  std::vector<std::string> fams;
  std::string cur;
  bool quoted = false;
  // Ends the family gathered in cur. It is quoted when a string token was part of it or when it
  // holds a blank, so Times New Roman, serif comes out as "Times New Roman", serif.
  const auto flush = [&] {
    if (cur.empty()) return;
    fams.push_back(quoted || cur.find(' ') != std::string::npos ? "\"" + cur + "\"" : cur);
    cur.clear();
    quoted = false;
  };
  for (const TCSSToken& t : v->Tokens) {
    if (t.CType == ctComma) {
      flush();
    } else if (t.CType == ctString || t.CType == ctIdent) {
      // A family of several identifiers arrives as one token per word; the words are joined by
      // single blanks until a comma ends the name.
      if (!cur.empty()) cur += ' ';
      cur += ToUTF8(t.Name);
      quoted = quoted || t.CType == ctString;
    }
  }
  // No comma follows the last family, so it would be lost without this call.
  flush();
  std::string r;
  for (const std::string& f : fams) r += (r.empty() ? "" : ", ") + f;
  return r;
}

std::string LengthOrNone(TMeasure M) { return M.GetAuto() ? "none" : CssPx(M.GetPx()); }

// Answers one property as text. An element without a style and a name not handled here both give
// an empty string, so the output doesn't tell the two apart.
std::string Property(TElement* E, const std::string& Name) {
  TElementStyle* S = E->Style();
  if (!S) return "";
  if (Name == "color") return Color(S->TextColor());
  if (Name == "background-color") {
    Cardinal c = 0;
    // When the property isn't found, 0 is passed on, which Color writes as transparent black.
    return Color(S->GetColorProp(cspBackgroundColor, c, false, false) ? c : 0);
  }
  if (Name == "display") {
    // Indexed directly by fDisplay with no range check: the order must match that enumeration, and
    // a value added to it needs its entry here.
    static const char* const names[] = {"inline", "block",     "inline-block", "none",    "table",       "table-row",
                                        "table-row-group", "table-cell", "list-item", "flex", "inline-flex",
                                        "inline-table"};
    return names[S->fDisplay];
  }
  if (Name == "font-family") return FontFamilies(E, S);
  if (Name == "font-size") return CssPx(S->IntFontSize * S->Zoom);
  if (Name == "max-width") return LengthOrNone(S->MaxWidth());
  if (Name == "min-width") return LengthOrNone(S->MinWidth());
  static const char* const sides[] = {"top", "right", "bottom", "left"};
  // The index i stands for the same side in sides and in each array below, so all of them must
  // keep the order top, right, bottom, left.
  for (int i = 0; i < 4; ++i) {
    const std::string side = sides[i];
    const TLineStyle st[] = {S->BorderTopStyle(), S->BorderRightStyle(), S->BorderBottomStyle(), S->BorderLeftStyle()};
    if (Name == "border-" + side + "-width") {
      const Single w[] = {S->BorderTopWidthPx(), S->BorderRightWidthPx(), S->BorderBottomWidthPx(),
                          S->BorderLeftWidthPx()};
      // In CSS a border whose style is none or hidden has a computed width of 0, whatever width
      // was declared.
      return CssPx(st[i] == lsNone || st[i] == lsHidden ? 0 : w[i]);
    }
    // Cuts the two-letter prefix off the enumerator's name, so lsHidden becomes hidden.
    if (Name == "border-" + side + "-style") return ToUTF8(LowerCase(String(EnumName(st[i]).substr(2))));
    if (Name == "border-" + side + "-color") {
      const Cardinal c[] = {S->BorderTopColor(), S->BorderRightColor(), S->BorderBottomColor(), S->BorderLeftColor()};
      return Color(c[i]);
    }
    if (Name == "margin-" + side) {
      const Single m[] = {S->MarginTopPx(), S->MarginRightPx(), S->MarginBottomPx(), S->MarginLeftPx()};
      return CssPx(m[i]);
    }
    if (Name == "padding-" + side) {
      const Single p[] = {S->PaddingTopPx(), S->PaddingRightPx(), S->PaddingBottomPx(), S->PaddingLeftPx()};
      return CssPx(p[i]);
    }
  }
  return "";
}

// Needs only the parsed document, so nothing is laid out. The list is flat and in document order;
// nesting isn't shown.
int Tree(THtDocument& D, const TProbeOptions&, std::string& Out) {
  Out += "\"elements\": [";
  bool first = true;
  for (TElement* e : BodyAndBelow(D)) {
    Out += first ? "\n" : ",\n";
    first = false;
    Out += "{\"tag\": ";
    JsonString(Out, LowerCase(e->Tag() == u"xbody" ? String(u"body") : e->Tag()));
    Out += ", \"class\": ";
    JsonString(Out, e->GetAttribute(u"class"));
    Out += "}";
  }
  Out += "]";
  return 0;
}

// An encoding other than the three tested is reported as default.
int Title(THtDocument& D, const TProbeOptions&, std::string& Out) {
  Out += "\"title\": ";
  JsonString(Out, D.Title);
  Out += std::string(", \"quirks\": ") + (D.FQuirksMode ? "true" : "false");
  const char* enc = D.Encoding == heUTF8    ? "UTF-8"
                    : D.Encoding == heUTF16 ? "UTF-16"
                    : D.Encoding == heANSI  ? "ANSI"
                                            : "default";
  Out += ", \"encoding\": ";
  JsonString(Out, std::string(enc));
  return 0;
}

// Reads values from the elements' styles without laying the page out. With no --select nothing is
// picked and the list stays empty.
int Style(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  std::vector<std::string> props;
  const std::string list = O.Get("props");
  // Splits at commas and skips empty parts: "color,,display" gives two names. Blanks aren't
  // trimmed, so a name after ", " keeps its blank and matches no property.
  for (size_t p = 0; p < list.size();) {
    size_t q = list.find(',', p);
    // Stopping at the list's end also ends the loop: npos + 1 would wrap to 0 and start over.
    if (q == std::string::npos) q = list.size();
    if (q > p) props.push_back(list.substr(p, q - p));
    p = q + 1;
  }
  const std::string sel = O.Get("select");
  Out += "\"elements\": [";
  bool first = true;
  for (TElement* e : BodyAndBelow(D)) {
    if (!ProbePicked(e, sel)) continue;
    Out += first ? "\n" : ",\n";
    first = false;
    Out += "{\"tag\": ";
    JsonString(Out, LowerCase(e->Tag()));
    Out += ", \"props\": {";
    for (size_t i = 0; i < props.size(); ++i) {
      if (i) Out += ", ";
      JsonString(Out, props[i]);
      Out += ": ";
      // Every value is written as a JSON string, under the name exactly as it was asked for.
      JsonString(Out, Property(e, props[i]));
    }
    Out += "}}";
  }
  Out += "]";
  return 0;
}

}  // namespace

// The functions are local to this file, so the driver reaches them only through the table these
// lines fill. The registrar's variable is named after its line number, so two registrations can't
// share a line.
VM_PROBE_COMMAND("tree", "tag and class of the body and every element below it", Tree);
VM_PROBE_COMMAND("title", "title, quirks mode and encoding", Title);
VM_PROBE_COMMAND("style", "--select tag|#id|.class|* --props a,b: computed properties of the picked elements", Style);
