// The panel's find and replace dialogs, and word and paragraph selection on
// double and triple clicks.
#include "panel/panel.h"
#include "render/textelement.h"
#include "rtl/letters.h"
#include "rtl/timing.h"
#include "vcl/dialogs.h"
#include "vcl/messages.h"

void THtPanel::FindDialog(TFindDialog* ADialog) {
  if (!ADialog) {
    // Owned by the panel: its events call into the panel, so it must not
    // outlive it.
    if (!fFindDialog) fFindDialog = new TFindDialog(this);
    ADialog = fFindDialog;
  }
  const std::shared_ptr<bool> alive = FAlive;
  ADialog->OnFind = [this, alive](TObject* Sender) {
    if (*alive) DoFind(Sender);
  };
  ADialog->Execute();
}

void THtPanel::ReplaceDialog(TReplaceDialog* ADialog) {
  if (!ADialog) {
    if (!fReplaceDialog) fReplaceDialog = new TReplaceDialog(this);
    ADialog = fReplaceDialog;
  }
  const std::shared_ptr<bool> alive = FAlive;
  ADialog->OnFind = [this, alive](TObject* Sender) {
    if (*alive) DoFind(Sender);
  };
  ADialog->OnReplace = [this, alive](TObject* Sender) {
    if (*alive) DoReplace(Sender);
  };
  ADialog->Execute();
}

namespace {

bool LetterAt(const String& S, Integer Index) {
  return Index >= 1 && Index <= Integer(S.size()) && IsLetterCodePoint(S[size_t(Index - 1)]);
}

}  // namespace

bool THtPanel::FindNextMatch(const String& Text, bool Down, bool MatchCase, bool WholeWord) {
  TDocSelection* sel = FDoc ? FDoc->Selection.get() : nullptr;
  if (!sel || Text.empty()) return false;
  TElement* from = FDoc.get();
  Integer pos = 1;
  if (!sel->Empty()) {
    // Up: one position before the current match, which a search up from its
    // start would find again (it ends there).
    from = Down ? sel->RealEndElement : sel->RealStartElement;
    pos = Down ? sel->RealEndPos : sel->RealStartPos - 1;
  }
  const Integer m = Integer(Text.size());
  TElement* e = FDoc->FindText(Text, pos, from, Down, MatchCase);
  // A match inside a word: on from it, until a whole word or no match.
  while (e && WholeWord) {
    const String& t = static_cast<TTextElement*>(e)->Text();
    if (!LetterAt(t, pos - 1) && !LetterAt(t, pos + m)) break;
    pos = Down ? pos + 1 : pos + m - 2;
    e = FDoc->FindText(Text, pos, e, Down, MatchCase);
  }
  if (!e) return false;
  sel->Clear();
  sel->SetStart(e, pos);
  sel->SetEnd(e, pos + m);
  return true;
}

void THtPanel::DoFind(TObject* Sender) {
  auto* d = dynamic_cast<TFindDialog*>(Sender);
  if (!d || !FDoc || d->FindText().empty()) return;
  const TFindOptions o = d->Options();
  if (FindNextMatch(d->FindText(), o.Contains(frDown), o.Contains(frMatchCase), o.Contains(frWholeWord))) {
    FDoc->UpdateSelectionRanges();
    ScrollSelectionIntoView();
  } else if (FDoc->Selection) {
    FDoc->Selection->Clear();
  }
  FDoc->NeedRepaint = true;
  Repaint();
}

void THtPanel::DoReplace(TObject* Sender) {
  auto* d = dynamic_cast<TReplaceDialog*>(Sender);
  if (!d || !FDoc || !FDoc->Selection || d->FindText().empty()) return;
  TDocSelection* sel = FDoc->Selection.get();
  if (d->Options().Contains(frReplaceAll)) {
    // From the start, each search going on after the text just put in (never
    // into it, so replacing "a" by "ba" ends). The document is laid out once,
    // at the end.
    const String& find = d->FindText();
    TElement* from = FDoc.get();
    Integer pos = 1;
    bool any = false;
    while (TElement* e = FDoc->FindText(find, pos, from, true, d->Options().Contains(frMatchCase))) {
      sel->Clear();
      sel->SetStart(e, pos);
      sel->SetEnd(e, pos + Integer(find.size()));
      sel->SetText(d->ReplaceText(), false);
      // The selection now covers what was put in (empty for an empty text).
      from = e;
      pos = sel->EndPos;
      any = true;
    }
    if (any) FDoc->Refresh();
  } else if (!sel->Empty()) {
    sel->SetText(d->ReplaceText());
  }
  FDoc->UpdateSelectionRanges();
  FDoc->NeedRepaint = true;
  Repaint();
}

void THtPanel::SelectOnMultipleClick(TShiftState Shift) {
  TDocSelection* sel = FDoc ? FDoc->Selection.get() : nullptr;
  const Int64 now = Int64(GetTickCount64());
  TElement* start = sel ? sel->StartElement : nullptr;
  auto* text = start && start->IsText() ? static_cast<TTextElement*>(start) : nullptr;
  if (DoubleClickTime != 0 && now - DoubleClickTime <= Int64(GetDoubleClickTime())) {
    // A third click soon after a double click: the paragraph.
    if (text) text->SelectPara();
  } else {
    if (!Shift.Contains(ssDouble)) return;
    DoubleClickTime = now;
    if (text) text->SelectWordAt(sel->StartPos);
  }
  if (!text) return;
  FDoc->UpdateSelectionRanges();
  FDoc->NeedRepaint = true;
  Repaint();
}
