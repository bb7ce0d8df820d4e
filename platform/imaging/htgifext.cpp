// GIF extension blocks and their two registries.
#include <algorithm>
#include <cstring>

#include "imaging/htgif.h"

namespace {

// The application classes refine their class from the block's identifier.
template <class T>
struct TGIFAppMetaImpl : TGIFExtensionMeta::Impl<T> {
  using TGIFExtensionMeta::Impl<T>::Impl;
  // One step of the search run by TGIFExtension::FindExtension: returns a more specific class,
  // this class itself to end the search, or null when the stream gives out.
  const TGIFExtensionMeta* FindSubExtension(TStream* Stream) const override;
};

}  // namespace

VM_IMPLEMENT_CLASS(TGIFExtensionList)
VM_IMPLEMENT_CLASS(TGIFExtension)
VM_IMPLEMENT_CLASS(TGIFGraphicControlExtension)
VM_IMPLEMENT_CLASS(TGIFTextExtension)
VM_IMPLEMENT_CLASS(TGIFCommentExtension)
VM_IMPLEMENT_CLASS_WITH(TGIFApplicationExtension, TGIFAppMetaImpl<TGIFApplicationExtension>)
VM_IMPLEMENT_CLASS_WITH(TGIFUnknownAppExtension, TGIFAppMetaImpl<TGIFUnknownAppExtension>)
VM_IMPLEMENT_CLASS_WITH(TGIFAppExtNSLoop, TGIFAppMetaImpl<TGIFAppExtNSLoop>)
VM_IMPLEMENT_CLASS(TGIFBlock)

TGIFExtension* TGIFExtensionMeta::Create(THtGIFFrame*) const { throw EAbstractError(); }

namespace {

// Ties the label byte that follows an extension introducer to the class that reads the block.
struct TGifLabelEntry {
  TGIFExtensionClass Class;
  Byte Label;
};
// Ties the 11 identifier bytes of an application block to its class.
struct TGifAppEntry {
  TGIFExtensionClass Class;
  TGIFApplicationRec Ident;
};

std::vector<TGifLabelEntry>& GifLabelRegistry() {
  // Built on the first call, so a class registered during static initialisation elsewhere finds
  // the list ready, whatever the order of the files.
  static std::vector<TGifLabelEntry> r = {
      {&TGIFTextExtension::ClassInfo(), 0x01},
      {&TGIFGraphicControlExtension::ClassInfo(), 0xF9},
      {&TGIFCommentExtension::ClassInfo(), 0xFE},
      {&TGIFApplicationExtension::ClassInfo(), 0xFF},
  };
  return r;
}

TGIFApplicationRec GifIdent(const char* Text) {
  TGIFApplicationRec r;
  // Text must have at least 11 characters: eight for the identifier and three for the
  // authentication code.
  std::memcpy(&r, Text, 11);
  return r;
}

std::vector<TGifAppEntry>& GifAppRegistry() {
  static std::vector<TGifAppEntry> r = {
      {&TGIFAppExtNSLoop::ClassInfo(), GifIdent("NETSCAPE2.0")},
      {&TGIFAppExtNSLoop::ClassInfo(), GifIdent("ANIMEXTS1.0")},
  };
  return r;
}

template <class T>
const TGIFExtensionMeta* TGIFAppMetaImpl<T>::FindSubExtension(TStream* Stream) const {
  const Int64 at = Stream->Position();
  Byte size = 0;
  if (Stream->Read(&size, 1) != 1) return nullptr;
  Byte ident[11];
  // For a block that starts with 11 and "NETSCAPE2.0", the loop class is returned. Asked in its
  // turn, that class meets the next length byte, 3, steps back and returns itself, which stops the
  // search.
  if (size == 11) {
    if (Stream->Read(ident, 11) != 11) {
      Stream->Seek(at, soBeginning);
      return this;
    }
    const auto& r = GifAppRegistry();
    // Searched from the newest entry, so a later registration overrides a built-in one with the
    // same identifier.
    for (auto it = r.rbegin(); it != r.rend(); ++it)
      if (std::memcmp(&it->Ident, ident, 11) == 0) return it->Class;
    return &TGIFUnknownAppExtension::ClassInfo();
  }
  if (size == 10) {
    if (Stream->Read(ident, 10) != 10) return nullptr;
    return &TGIFUnknownAppExtension::ClassInfo();
  }
  // Any other size belongs to data that isn't an identifier, so the byte is given back and the
  // present class stands.
  Stream->Seek(at, soBeginning);
  return this;
}

}  // namespace

// ---- Extension list ------------------------------------------------------------------

TGIFExtension* TGIFExtensionList::Extensions(Integer Index) const { return static_cast<TGIFExtension*>(Items(Index)); }

void TGIFExtensionList::SetExtension(Integer Index, TGIFExtension* Extension) { SetItems(Index, Extension); }

THtGifImage* TGIFExtensionList::GetImage() const { return FFrame->Image(); }

// Reads extensions for as long as the introducer 0x21 follows. The first other byte is put back,
// for the frame to see whether an image descriptor or the trailer comes next.
void TGIFExtensionList::LoadFromStream(TStream* Stream) {
  for (;;) {
    Byte b = 0;
    if (Stream->Read(&b, 1) != 1) return;
    if (b != 0x21) {
      Stream->Seek(-1, soCurrent);
      return;
    }
    TGIFExtensionClass cls = TGIFExtension::FindExtension(Stream);
    if (!cls) RaiseGIFError(sGIFUnknownExtension);
    // FindExtension leaves the stream at the label. One step back reaches the introducer, which
    // the extension's own LoadFromStream reads and checks again.
    Stream->Seek(-1, soCurrent);
    TGIFExtension* ext = cls->Create(FFrame);
    try {
      ext->LoadFromStream(Stream);
    } catch (...) {
      // The constructor has already put the extension in the frame's list; its destructor takes it
      // out again.
      delete ext;
      throw;
    }
    Add(ext);
  }
}

void TGIFExtensionList::Assign(const TGIFExtensionList* Source) {
  // Copies by writing the source's extensions to memory and reading them back, so each copy is
  // built by the registered class for its bytes and belongs to this list's frame. The copies are
  // appended; whoever wants a replacement clears first, as THtGIFFrame::Assign does.
  TMemoryStream m;
  for (Integer i = 0; i < Source->Count(); ++i) Source->Items(i)->SaveToStream(&m);
  m.SetPosition(0);
  LoadFromStream(&m);
}

// ---- Extension base ---------------------------------------------------------------------

TGIFExtension::TGIFExtension(THtGIFFrame* AFrame) : THtGIFPart(AFrame->Image()), FFrame(AFrame) {
  // An extension joins its frame on construction, and the frame's list owns it from then on.
  FFrame->Extensions()->Add(this);
}

TGIFExtension::~TGIFExtension() {
  // Needed when an extension is deleted directly. When the list deletes it, the back pointer is
  // already null and Remove does nothing.
  if (FFrame && FFrame->Extensions()) FFrame->Extensions()->Remove(this);
}

void TGIFExtension::RegisterExtension(Byte ELabel, TGIFExtensionClass EClass) {
  // FindExtension searches from the end, so a new entry takes precedence over an older one with
  // the same label.
  GifLabelRegistry().push_back({EClass, ELabel});
}

TGIFExtensionClass TGIFExtension::FindExtension(TStream* Stream) {
  const Int64 at = Stream->Position();
  Byte label = 0;
  if (Stream->Read(&label, 1) != 1) return nullptr;
  TGIFExtensionClass cls = nullptr;
  const auto& r = GifLabelRegistry();
  for (auto it = r.rbegin(); it != r.rend(); ++it)
    if (it->Label == label) {
      cls = it->Class;
      break;
    }
  // Each class may name a more specific one, until a class returns itself or null. Label 0xFF
  // first gives the general application class, which then looks at the identifier.
  while (cls) {
    TGIFExtensionClass next = cls->FindSubExtension(Stream);
    if (next == cls) break;
    cls = next;
  }
  // Whatever the search has read is given back, so the caller finds the stream at the label again.
  Stream->Seek(at, soBeginning);
  return cls;
}

void TGIFExtension::Assign(TPersistent* Source) {
  if (Source && Source->Is<TGIFExtension>()) {
    // Copies through the saved form. The load checks the label, so a source with another label
    // raises an extension mismatch.
    TMemoryStream m;
    static_cast<TGIFExtension*>(Source)->SaveToStream(&m);
    m.SetPosition(0);
    LoadFromStream(&m);
  } else {
    THtGIFPart::Assign(Source);
  }
}

void TGIFExtension::SaveToStream(TStream* Stream) {
  // Writes the introducer and the label only; subclasses call this first and then add their own
  // data.
  const Byte b[2] = {0x21, GetExtensionType()};
  Stream->Write(b, 2);
}

void TGIFExtension::LoadFromStream(TStream* Stream) {
  Byte b[2];
  StreamReadExact(Stream, b, 2);
  if (b[0] != 0x21) RaiseGIFError(sGIFBadExtensionIntroducer);
  if (b[1] != GetExtensionType()) RaiseGIFError(sGIFExtensionMismatch);
}

// ---- Graphic control ----------------------------------------------------------------------

TGIFGraphicControlExtension::TGIFGraphicControlExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame) {
  FGCExtension.BlockSize = 4;
  // The first graphic control block of a frame becomes the one the frame uses. Later ones stay in
  // the list without effect on FGCE.
  if (!FFrame->FGCE) FFrame->FGCE = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // Keeps the frame from holding a pointer to a deleted block.
  if (FFrame && FFrame->FGCE == this) FFrame->FGCE = nullptr;
}

void TGIFGraphicControlExtension::SaveToStream(TStream* Stream) {
  TGIFExtension::SaveToStream(Stream);
  // Six bytes: the block size of 4, the four bytes it counts, and the terminator.
  Stream->Write(&FGCExtension, 6);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream* Stream) {
  TGIFExtension::LoadFromStream(Stream);
  Stream->Read(&FGCExtension, 6);
}

void TGIFGraphicControlExtension::SetTransparent(bool V) {
  if (V) {
    FGCExtension.PackedFields |= 1;
    // Passes the stored index through the setter again, because the colour table may have changed
    // since it was set.
    SetTransparentColorIndex(FGCExtension.TransparentColorIndex);
  } else {
    FGCExtension.PackedFields &= ~1;
  }
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(Integer V) {
  TGIFColorTable* t = FFrame->ActiveColorTable();
  const Integer n = t->Count();
  // An index just past the end adds a black entry to hold it, and anything further falls back to
  // 0. With four colours, 4 adds an entry and stays 4, while 9 becomes 0. With an empty table the
  // value is stored unchecked.
  if (n > 0 && V >= n) {
    if (V == n && n < 256)
      t->Add(0);
    else
      V = 0;
  }
  FGCExtension.TransparentColorIndex = Byte(V);
}

Cardinal TGIFGraphicControlExtension::TransparentColor() const {
  return FFrame->ActiveColorTable()->GetColor(FGCExtension.TransparentColorIndex);
}

void TGIFGraphicControlExtension::SetTransparentColor(Cardinal C) {
  // A colour the active table lacks is added to it, which raises if that table already has 256
  // entries.
  FGCExtension.TransparentColorIndex = Byte(FFrame->ActiveColorTable()->AddUnique(C));
}

// ---- Plain text and comment ------------------------------------------------------------------

TGIFTextExtension::TGIFTextExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame), FText(new TStringList) {
  FPlainTextExtension.BlockSize = 12;
}

void TGIFTextExtension::SaveToStream(TStream* Stream) {
  TGIFExtension::SaveToStream(Stream);
  // The size byte of 12 plus the twelve bytes it counts; the text follows as ordinary sub-blocks.
  Stream->Write(&FPlainTextExtension, 13);
  WriteTextBlocks(Stream, FText.get());
}

void TGIFTextExtension::LoadFromStream(TStream* Stream) {
  TGIFExtension::LoadFromStream(Stream);
  StreamReadExact(Stream, &FPlainTextExtension, 13);
  ReadTextBlocks(Stream, FText.get());
}

Cardinal TGIFTextExtension::ForegroundColor() const {
  return FFrame->ColorTable()->GetColor(FPlainTextExtension.TextFGColorIndex);
}

Cardinal TGIFTextExtension::BackgroundColor() const {
  return FFrame->ActiveColorTable()->GetColor(FPlainTextExtension.TextBGColorIndex);
}

TGIFCommentExtension::TGIFCommentExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame), FText(new TStringList) {}

void TGIFCommentExtension::SaveToStream(TStream* Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteTextBlocks(Stream, FText.get());
}

void TGIFCommentExtension::LoadFromStream(TStream* Stream) {
  TGIFExtension::LoadFromStream(Stream);
  ReadTextBlocks(Stream, FText.get());
}

// ---- Application extensions ----------------------------------------------------------------

TGIFApplicationExtension::TGIFApplicationExtension(THtGIFFrame* AFrame, const TGIFApplicationRec& Ident)
    : TGIFExtension(AFrame), FIdent(Ident) {}

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& EIdent, TGIFExtensionClass EClass) {
  GifAppRegistry().push_back({EClass, EIdent});
}

void TGIFApplicationExtension::SaveToStream(TStream* Stream) {
  TGIFExtension::SaveToStream(Stream);
  StreamWriteByte(Stream, 11);
  Stream->Write(&FIdent, 11);
  // The identifier block comes first and the subclass adds its sub-blocks, including the closing
  // zero.
  SaveData(Stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream* Stream) {
  TGIFExtension::LoadFromStream(Stream);
  Byte n = 0;
  StreamReadExact(Stream, &n, 1);
  if (n == 10) FIdent = TGIFApplicationRec{};
  // A block of more than 11 bytes is refused as well: no class reads its surplus.
  if (n < 10 || n > 11) RaiseGIFError(sGIFUnsupportedAppBlockSize);
  StreamReadExact(Stream, &FIdent, 11);
  // A 10-byte identifier is one byte shorter than the record just read, so the stream steps back
  // for LoadData to start on the next length byte.
  if (n == 10) Stream->Seek(-1, soCurrent);
  LoadData(Stream);
}

// Only subclasses can save or load the data that follows the identifier; the base class raises in
// both directions.
void TGIFApplicationExtension::SaveData(TStream*) { throw EAbstractError(); }

void TGIFApplicationExtension::LoadData(TStream*) { RaiseGIFError(sGIFUnsupportedAppBlockSize); }

namespace {

String GifIdentText(const Byte* P, Integer N) {
  String s;
  for (Integer i = 0; i < N; ++i) s += Char(P[i]);
  return s;
}

void SetGifIdentText(Byte* P, Integer N, StringView V) {
  // The fields have a fixed width: longer text is cut and shorter text is padded with spaces, so
  // "AB" in a field of three becomes "AB" and 0x20.
  for (Integer i = 0; i < N; ++i) P[i] = size_t(i) < V.size() ? Byte(V[size_t(i)]) : 0x20;
}

}  // namespace

String TGIFApplicationExtension::Identifier() const { return GifIdentText(FIdent.Identifier, 8); }
void TGIFApplicationExtension::SetIdentifier(StringView V) { SetGifIdentText(FIdent.Identifier, 8, V); }
String TGIFApplicationExtension::Authentication() const { return GifIdentText(FIdent.Authentication, 3); }
void TGIFApplicationExtension::SetAuthentication(StringView V) { SetGifIdentText(FIdent.Authentication, 3, V); }

void TGIFBlock::SaveToStream(TStream* Stream) const {
  StreamWriteByte(Stream, FSize);
  Stream->Write(FData.data(), FSize);
}

// Reads the data only. The length byte was consumed by LoadData, which needs it to build the block
// and to spot the terminator, whereas SaveToStream writes both.
void TGIFBlock::LoadFromStream(TStream* Stream) { StreamReadExact(Stream, FData.data(), FSize); }

// Keeps the sub-blocks as they come, so data of an application that isn't registered survives
// loading and saving.
void TGIFUnknownAppExtension::LoadData(TStream* Stream) {
  FBlocks.clear();
  for (;;) {
    Byte n = 0;
    if (Stream->Read(&n, 1) != 1 || n == 0) break;
    auto b = std::make_unique<TGIFBlock>(n);
    b->LoadFromStream(Stream);
    FBlocks.push_back(std::move(b));
  }
}

void TGIFUnknownAppExtension::SaveData(TStream* Stream) {
  for (const auto& b : FBlocks) b->SaveToStream(Stream);
  StreamWriteByte(Stream, 0);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(THtGIFFrame* AFrame) : TGIFApplicationExtension(AFrame, GifIdent("NETSCAPE2.0")) {}

void TGIFAppExtNSLoop::LoadData(TStream* Stream) {
  Byte s = 0;
  if (Stream->Read(&s, 1) != 1) return;
  // The length s counts the id byte as well: a loop block has s = 3, one id and two count bytes,
  // which leaves nothing to skip.
  while (s != 0) {
    Byte id = 0;
    if (Stream->Read(&id, 1) != 1) return;
    Integer rest;
    // The low three bits of the id choose the meaning. Other ids are skipped by their length, as
    // are surplus bytes behind a known value.
    switch (id & 7) {
      case 1:
        if (s < 3) RaiseGIFError(sGIFInvalidData);
        StreamReadExact(Stream, &FLoops, 2);
        rest = s - 3;
        break;
      case 2:
        if (s < 5) RaiseGIFError(sGIFInvalidData);
        StreamReadExact(Stream, &FBufferSize, 4);
        rest = s - 5;
        break;
      default:
        rest = s - 1;
    }
    if (rest > 0) Stream->Seek(rest, soCurrent);
    if (Stream->Read(&s, 1) != 1) return;
  }
}

void TGIFAppExtNSLoop::SaveData(TStream* Stream) {
  // Values go out low byte first, so 300 loops give 3, 1, 0x2C, 0x01. The buffer size block is
  // added only when a size is set, and the closing zero comes after both.
  const Byte loop[5] = {3, 1, Byte(FLoops), Byte(FLoops >> 8), 0};
  Stream->Write(loop, 4);
  if (FBufferSize != 0) {
    const Byte buf[6] = {5, 2, Byte(FBufferSize), Byte(FBufferSize >> 8), Byte(FBufferSize >> 16), Byte(FBufferSize >> 24)};
    Stream->Write(buf, 6);
  }
  StreamWriteByte(Stream, 0);
}
