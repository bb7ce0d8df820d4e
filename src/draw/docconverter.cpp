/*
 * Keeps one list of document converters, created by the first registration that needs it, and
 * routes each conversion through it. A conversion first settles a format key, from the caller, the
 * qualifier or the file extension, then looks up the converter for that key and hands the file or
 * stream over. An unknown format or a missing converter gives an empty string, not an error. The
 * image converter lives apart from the list, so freeing one leaves the other in place.
 */
#include "draw/docconverter.h"

#include <memory>

#include "rtl/fileutils.h"
#include "rtl/streams.h"

VM_IMPLEMENT_CLASS(THtDocumentConverterRec)
VM_IMPLEMENT_CLASS(THtDocumentConverter)

namespace {

THtDocumentConverter* Registry = nullptr;

// The function-local static is built on first use, so a registration made during static
// initialization still finds a constructed slot.
IPtr<IHtImageConverter>& ImageConverterSlot() {
  static IPtr<IHtImageConverter> slot;
  return slot;
}

THtDocumentConverter& Make() {
  if (!Registry) Registry = new THtDocumentConverter();
  return *Registry;
}

// Reads Registry unchecked and casts without a test: callers first make sure that the list exists
// and i is in range.
THtDocumentConverterRec* Rec(Integer i) { return static_cast<THtDocumentConverterRec*>(Registry->Items(i)); }

}  // namespace

void THtDocumentConverter::RegisterConverter(const String& AFileType, const String& AFileExt, const String& AName,
                                             IPtr<IHtDocumentConverter> AConverter) {
  THtDocumentConverter& r = Make();
  for (Integer i = 0; i < r.Count(); ++i)
    if (Rec(i)->FileType == AFileType) {
      // FileExt and Name keep the values of the first registration. The comparison is exact, so
      // "pdf" after "PDF" adds a second record, which GetConverter passes over while the first one
      // stands.
      Rec(i)->Converter = std::move(AConverter);
      return;
    }
  auto* rec = new THtDocumentConverterRec();
  rec->FileType = AFileType;
  rec->FileExt = AFileExt;
  rec->Name = AName;
  rec->Converter = std::move(AConverter);
  r.Add(rec);
}

void THtDocumentConverter::UnRegisterConverter(const TClass* ADocumentClass) {
  if (!Registry) return;
  for (Integer i = 0; i < Registry->Count(); ++i)
    if (Rec(i)->Converter && Rec(i)->Converter->GetDocumentClass() == ADocumentClass) {
      Registry->Delete(i);
      return;
    }
}

void THtDocumentConverter::RegisterFormatQualifier(IPtr<IHtDocumentFormatQualifier> AQualifier) {
  Make().Qualifier = std::move(AQualifier);
}

void THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter> AConverter) {
  ImageConverterSlot() = std::move(AConverter);
}

IPtr<IHtImageConverter> THtDocumentConverter::ImageConverter() { return ImageConverterSlot(); }

IPtr<IHtDocumentConverter> THtDocumentConverter::GetConverter(const String& AFileFormat) {
  if (!Registry) return nullptr;
  for (Integer i = 0; i < Registry->Count(); ++i)
    if (SameText(Rec(i)->FileType, AFileFormat)) return Rec(i)->Converter;
  return nullptr;
}

Integer THtDocumentConverter::ConverterCount() { return Registry ? Registry->Count() : 0; }

THtDocumentConverterRec* THtDocumentConverter::Converters(Integer Index) {
  // Without a registry every index raises, in line with a ConverterCount of 0.
  if (!Registry || Index < 0 || Index >= Registry->Count())
    throw EListError(u"List index out of bounds (%d)", {Index});
  return Rec(Index);
}

String THtDocumentConverter::GetStreamFormat(TStream* ADocument) {
  if (!Registry || !Registry->Qualifier) return String();
  return Registry->Qualifier->GetStreamFormat(ADocument);
}

String THtDocumentConverter::GetFileFormat(const String& AFileName) {
  if (Registry && Registry->Qualifier) return Registry->Qualifier->GetFileFormat(AFileName);
  const String ext = ExtractFileExt(AFileName);
  // The extension comes with its dot: "a.pdf" gives ".pdf" and so "pdf", while no extension or a
  // lone dot gives an empty key.
  return ext.size() > 1 ? ext.substr(1) : String();
}

String THtDocumentConverter::FiletoHTML(const String& AFileName) {
  const String format = GetFileFormat(AFileName);
  IPtr<IHtDocumentConverter> c = format.empty() ? nullptr : GetConverter(format);
  return c ? c->FiletoHTML(AFileName, nullptr) : String();
}

String THtDocumentConverter::StreamtoHTML(TStream* AStream, String AFormat) {
  // A format passed in is used as it stands; the qualifier is asked only when it is empty.
  if (AFormat.empty()) AFormat = GetStreamFormat(AStream);
  if (AFormat.empty()) return String();
  IPtr<IHtDocumentConverter> c = GetConverter(AFormat);
  return c ? c->StreamtoHTML(AStream, nullptr) : String();
}

String THtDocumentConverter::FiletoText(const String& AFileName, const THtTextCallback& AOnText) {
  const String format = GetFileFormat(AFileName);
  IPtr<IHtDocumentConverter> c = format.empty() ? nullptr : GetConverter(format);
  if (!c) return String();
  // Opened only once a converter is found, so an unknown format returns before this open. The
  // stream is local and closes on return, after the converter has finished with it.
  TFileStream f(AFileName, fmOpenRead | fmShareDenyNone);
  return c->StreamtoText(&f, nullptr, AOnText);
}

String THtDocumentConverter::StreamtoText(TStream* AStream, const THtTextCallback& AOnText) {
  const String format = GetStreamFormat(AStream);
  if (format.empty()) return String();
  IPtr<IHtDocumentConverter> c = GetConverter(format);
  return c ? c->StreamtoText(AStream, nullptr, AOnText) : String();
}

// Also sets the pointer to null, so queries find no registry and a later registration starts a new
// one.
void FreeDocumentConverters() { FreeAndNil(Registry); }

void ReleaseImageConverter() { ImageConverterSlot() = nullptr; }
