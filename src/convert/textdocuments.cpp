#include "convert/textdocuments.h"

#include "convert/activecontent.h"
#include "convert/mdparser.h"
#include "core/filetext.h"
#include "core/htmlnode.h"
#include "core/serialize.h"
#include "rtl/codepages.h"
#include "rtl/unicode.h"

VM_IMPLEMENT_CLASS(THTMLContainer)
VM_IMPLEMENT_CLASS(TTextDocument)
VM_IMPLEMENT_CLASS(TCSVDocument)
VM_IMPLEMENT_CLASS(TMarkDownDocument)

namespace {

// The bytes from the source's position to its end.
TBytes ReadTextSourceBytes(TStream* Source) {
  TBytes bytes;
  if (!Source) return bytes;
  const Int64 size = Source->Size() - Source->Position();
  if (size > 0) {
    bytes.resize(size_t(size));
    Source->ReadBuffer(bytes, size);
  }
  return bytes;
}

}  // namespace

String DecodeTextFileBytes(const uint8_t* P, size_t N) {
  size_t mark = 0;
  switch (DetectBOM(P, N, &mark)) {
    case bomUTF8: return UTF8ToString(P + mark, N - mark);
    case bomUTF16LE: return UTF16LEToString(P + mark, N - mark);
    case bomUTF16BE: return UTF16BEToString(P + mark, N - mark);
    case bomNone: break;
  }
  if (IsNonAsciiUTF8(P, N)) return UTF8ToString(P, N);
  return AnsiToString(P, N);
}

void THTMLContainer::Parse() {
  if (auto* ss = dynamic_cast<TStringStream*>(FSource)) {
    TEncoding* enc = ss->Encoding();
    const TBytes& bytes = ss->Bytes();
    const size_t size = size_t(ss->Size());
    const Integer mark = TEncoding::GetBufferEncoding(bytes.data(), size, enc, enc);
    FHTML->Add(enc->GetString(bytes.data() + mark, size - size_t(mark)));
    return;
  }
  const TBytes bytes = ReadTextSourceBytes(FSource);
  FHTML->Add(DecodeTextFileBytes(bytes.data(), bytes.size()));
}

void TTextDocument::Parse() {
  const TBytes bytes = ReadTextSourceBytes(FSource);
  FText = DecodeTextFileBytes(bytes.data(), bytes.size());
}

String TTextDocument::GetHTML() {
  if (FHTML->TotalLength() == 0) {
    FHTML->Add(u"<div class=\"part docbody\" style=\"white-space: pre-wrap\">");
    FHTML->Add(EncodeHTMLText(FText));
    FHTML->Add(u"</div>");
  }
  return FHTML->AsString();
}

namespace {

// Comma unless strictly more semicolons stand outside quotes; the first line that
// holds either decides.
Char ChooseCSVSeparator(const String& Text) {
  bool quoted = false;
  Integer commas = 0, semicolons = 0, tabs = 0;
  for (Char c : Text) {
    if (c < 32 && c != '\t' && commas + semicolons + tabs > 0) break;
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == ',')
      ++commas;
    else if (!quoted && c == ';')
      ++semicolons;
    else if (!quoted && c == '\t')
      ++tabs;
  }
  // Tab-separated text is what the engine's own table export writes: read back,
  // it must give the same cells rather than a row per cell.
  if (tabs > commas && tabs > semicolons) return u'\t';
  return semicolons > commas ? u';' : u',';
}

// Appends a field escaped as EncodeHTMLText would; runs of plain characters are
// copied without a temporary.
void AddCSVField(TFastString& Out, const Char* P, size_t N) {
  for (size_t i = 0; i < N; ++i) {
    const Char c = P[i];
    const bool plain = (c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>') || (c > 0xA0 && c < 0x100);
    if (!plain) {
      Out.Add(EncodeHTMLText(String(P, N)));
      return;
    }
  }
  Out.Add(P, Integer(N));
}

}  // namespace

String TCSVDocument::GetHTML() {
  if (FHTML->TotalLength() != 0) return FHTML->AsString();
  FHTML->Add(u"<style>.csv {border-collapse:collapse} .csv td {padding: 3px; border: solid #eee 1px}</style>");
  FHTML->Add(u"<div class=\"part docbody\">");
  const Char sep = ChooseCSVSeparator(FText);
  const Char* p = FText.data();
  const size_t n = FText.size();
  // Characters below 32 end the line, but for a tab: a separator or part of its
  // field. A quoted field runs to its closing quote, line breaks and all, as
  // spreadsheet programs and python's csv write a cell of several lines.
  const auto inLine = [&](size_t At) { return p[At] >= 32 || p[At] == '\t'; };
  size_t pos = 0;
  // Empty lines give no rows, also before the first row.
  while (pos < n && !inLine(pos)) ++pos;
  while (pos < n) {
    FHTML->Add(u"<table class=\"csv\">");
    for (Integer rows = 0; pos < n && rows < 1000; ++rows) {
      FHTML->Add(u"<tr>");
      while (pos < n && inLine(pos)) {
        FHTML->Add(u"<td>");
        if (p[pos] == '"') {
          const size_t start = ++pos;
          bool pairs = false;
          while (pos < n) {
            if (p[pos] == '"') {
              if (pos + 1 < n && p[pos + 1] == '"') {
                pairs = true;
                pos += 2;
                continue;
              }
              break;
            }
            ++pos;
          }
          if (pairs) {
            // Each doubled quote stands for one.
            String content;
            content.reserve(pos - start);
            for (size_t r = start; r < pos; ++r) {
              content += p[r];
              if (p[r] == '"' && r + 1 < pos && p[r + 1] == '"') ++r;
            }
            AddCSVField(*FHTML, content.data(), content.size());
          } else {
            AddCSVField(*FHTML, p + start, pos - start);
          }
          if (pos < n && p[pos] == '"') ++pos;
        } else {
          const size_t start = pos;
          while (pos < n && p[pos] != sep && inLine(pos)) ++pos;
          AddCSVField(*FHTML, p + start, pos - start);
        }
        if (pos < n && p[pos] == sep) ++pos;
        FHTML->Add(u"</td>");
      }
      while (pos < n && !inLine(pos)) ++pos;
      FHTML->Add(u"</tr>");
    }
    FHTML->Add(u"</table>");
  }
  FHTML->Add(u"</div>");
  return FHTML->AsString();
}

void TMarkDownDocument::Parse() {
  const TBytes bytes = ReadTextSourceBytes(FSource);
  TMDParser parser(DecodeTextFileBytes(bytes.data(), bytes.size()));
  parser.Render();
  FHTML->Add(u"<div class=\"part docbody\">");
  if (parser.HasRawHTML) {
    // Markup written into the text is the author's: what could run goes.
    THtmlNode root;
    root.Parse(parser.OutStream->AsString(), true);
    DisarmHTML(&root);
    FHTML->Add(root.InnerHTML());
  } else {
    FHTML->Add(parser.OutStream->AsString());
  }
  FHTML->Add(u"</div>");
}

String TMarkDownDocument::GetCSS() {
  return u" pre, code {background: #eee; border-radius: 4px} pre {padding: 5px 8px 5px 8px} code {padding: 2px 3px "
         u"2px 3px}pre code {border-radius: 0px; background: none}blockquote {border-left: solid silver 2px; color: "
         u"gray}a {text-decoration: none; color: steelblue}a:hover {text-decoration: underline}img {max-width: "
         u"90%}table {border-collapse: collapse} td, th { border: solid silver 1px; padding: 3px}";
}
