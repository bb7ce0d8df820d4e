// The services that components above the drawing layer offer it: document
// converters by format key with the format qualifier that recognises a document
// from its bytes, and the image converter. Registered at start-up, read-only
// afterwards, freed by the layer's shut-down.
#pragma once

#include <functional>

#include "core/faststring.h"
#include "core/lists.h"
#include "rtl/intf.h"

class TStream;
class THtBitmapData;

// Asked for a password; false means none is given.
using THtPasswordEvent = std::function<bool(TObject* Sender, String& APassword)>;
// Called with the text built so far; false stops.
using THtTextCallback = std::function<bool(TObject* Sender, TFastString& AText)>;

class IHtDocumentConverter : public virtual IInterface {
 public:
  virtual String FiletoHTML(const String& AFileName, const THtPasswordEvent& OnPassword) = 0;
  virtual String StreamtoHTML(TStream* AStream, const THtPasswordEvent& OnPassword) = 0;
  virtual String StreamtoText(TStream* AStream, const THtPasswordEvent& OnPassword,
                              const THtTextCallback& OnText) = 0;
  // The document class the converter serves.
  virtual const TClass* GetDocumentClass() = 0;
};

class IHtDocumentFormatQualifier : public virtual IInterface {
 public:
  // The format key of the document, empty when unknown.
  virtual String GetStreamFormat(TStream* ADocument) = 0;
  // The key of the converter for a file, decided by its content and then by its
  // extension; empty when unknown. Never raises.
  virtual String GetFileFormat(const String& AFileName) = 0;
};

class IHtImageConverter : public virtual IInterface {
 public:
  virtual String EMFtoSVG(TObject* Sender, TBytes& PictData, Integer Width, Integer Height, const String& AStyle,
                          bool ATextOnly) = 0;
  virtual void MakeTransparent(TObject* Sender, TBytes& Data, String& Ext, Cardinal TransparentColor) = 0;
  virtual bool DecodeJPEG(TBytes& Data, Integer& FormatBytes) = 0;
  virtual bool DecodeJPEG2000(TBytes& Data) = 0;
  virtual bool DecodePNG(const TBytes& Data, THtBitmapData& Res) = 0;
  virtual bool DecodeGIF(const TBytes& Data, THtBitmapData& Res) = 0;
  virtual bool EncodePNG(THtBitmapData& ABitmap, TBytes& Res) = 0;
  virtual bool EncodeJPEG(THtBitmapData& ABitmap, TBytes& Res) = 0;
  virtual bool HTMLtoPNG(TObject* Sender, const String& HTML, Integer APage, Integer MaxWidth, Integer MaxHeight,
                         TBytes& Res) = 0;
  virtual String WMZtoSVG(TObject* Sender, TBytes& PictData, Integer Width, Integer Height, const String& AStyle) = 0;
  virtual TBytes SVGtoEMF(TObject* Sender, const String& SVG, Integer& Width, Integer& Height) = 0;
  virtual String HTMLtoSVG(const String& HTML, const String& Style, Integer Width, Integer Height, bool Paged) = 0;
};

// One registration.
class THtDocumentConverterRec : public TObject {
  VM_CLASS(THtDocumentConverterRec, TObject)
 public:
  String FileType;  // format key ("PDF"), looked up without regard to case
  String FileExt;   // file mask for open dialogs ("*.pdf")
  String Name;      // display name
  IPtr<IHtDocumentConverter> Converter;
};

// The process-wide registry: records in registration order and the format
// qualifier. Every operation is class-level.
class THtDocumentConverter : public THtObjectList {
  VM_CLASS(THtDocumentConverter, THtObjectList)
 public:
  THtDocumentConverter() : THtObjectList(true) {}
  IPtr<IHtDocumentFormatQualifier> Qualifier;

  // A key registered again (exact case) only gets the new converter.
  static void RegisterConverter(const String& AFileType, const String& AFileExt, const String& AName,
                                IPtr<IHtDocumentConverter> AConverter);
  // Removes the first record whose converter serves the class.
  static void UnRegisterConverter(const TClass* ADocumentClass);
  static void RegisterFormatQualifier(IPtr<IHtDocumentFormatQualifier> AQualifier);
  static void RegisterImageConverter(IPtr<IHtImageConverter> AConverter);
  static IPtr<IHtImageConverter> ImageConverter();
  // The first record's converter whose key equals the format ignoring case.
  static IPtr<IHtDocumentConverter> GetConverter(const String& AFileFormat);
  static Integer ConverterCount();
  // Raises the list's index error outside 0..ConverterCount - 1.
  static THtDocumentConverterRec* Converters(Integer Index);
  static String GetStreamFormat(TStream* ADocument);
  // The qualifier's key for the file; without a qualifier, the extension without
  // its dot. Never raises.
  static String GetFileFormat(const String& AFileName);
  // The conversions of a file ask GetFileFormat, so every caller gets one answer
  // whatever the file is called.
  static String FiletoHTML(const String& AFileName);
  static String StreamtoHTML(TStream* AStream, String AFormat);
  static String FiletoText(const String& AFileName, const THtTextCallback& AOnText);
  static String StreamtoText(TStream* AStream, const THtTextCallback& AOnText);
};

// The drawing layer's shut-down: the registry with its records and qualifier,
// then the image converter.
void FreeDocumentConverters();
void ReleaseImageConverter();
