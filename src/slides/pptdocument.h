// Presentations in the binary compound-file format: the user edits and persist
// directories, the document container (slide size, fonts, master text styles,
// embedded objects, picture store, slide lists), and each slide or master with
// its drawing, written as one positioned block of shapes.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "convert/binarydocument.h"
#include "rtl/datetime.h"
#include "shapes/officeartshape.h"
#include "shapes/ppttextprops.h"

class TPowerPointDocument;

struct TPPTPersistRec {
  Cardinal StartId = 0;
  Cardinal Count = 0;
  std::vector<Cardinal> Offsets;
};

struct TPPTOleObject {
  Integer ObjectId = 0;
  Integer PersistId = 0;
};

// One slide or master of the document.
// What a slide's headers and footers show (a headers-footers container).
struct TPPTHeadersFooters {
  bool Found = false;
  Word Flags = 0;  // 1 date, 2 today's date, 4 the user's date, 8 slide number, 0x20 footer
  SmallInt DateFormat = 0;  // which of the thirteen date and time forms today's date takes
  String UserDate, Footer;
};

// A date field's text at the given moment in one of the thirteen forms a
// headers-footers atom or a date-time field names (0 "12/16/2026" ... 12
// "1:05:09 PM"); other indexes take form 0.
String PPTDateFieldText(Integer AFormat, TDateTime AMoment);

class TPowerPointSlide : public TOfficeObject {
  VM_CLASS(TPowerPointSlide, TOfficeObject)
 public:
  explicit TPowerPointSlide(TPowerPointDocument* ADocument);

  Integer MasterId = 0;
  TStyleTypeLevelArray ParagraphLevels, CharacterLevels;
  bool HasColorScheme = false;
  Cardinal ColorScheme[8] = {};
  TPowerPointSlide* Master = nullptr;  // not owned
  std::vector<TOfficeText> Texts;
  Integer PersistId = 0;
  Integer SlideId = 0;
  TPowerPointDocument* Document;
  TOfficeArtShapes Shapes;  // every level in file order; groups head their members
  TPPTHeadersFooters HeadersFooters;
  Integer SlideNumber = 0;  // from 1 in the deck's order; 0 for masters

  bool GetImagesEnabled() override;
  String GetFontName(Integer AIndex) override;
  // A colour whose top byte indexes the colour scheme, through the masters.
  Integer GetColor(Integer AColor) override;
  TOfficeArtPicture* GetPicture(Integer AIndex) override;
  TOfficeText GetOfficeText(Integer AIndex) override;
  String GetOLEObjectHTML(Integer AObjectId, Integer AWidth, Integer AHeight) override;
  void MakeTransparent(TBytes& AData, String& AExt, Integer ATransparentColor) override;
  String GetHTML() override;
  THtOfficeDocument* GetDocument() override;

  // One of the slide's shapes takes the place of the master shape with this id.
  bool HasShapeReplacing(Integer AShapeId) const;
  // The elements and text of the slide's HTML.
  void GetInnerText(TInnerTextWriter& AOut);

 private:
  // The shapes the slide shows, in order, with the style each is placed with.
  void WriteShapes(const std::function<void(TOfficeArtShape*, const String&)>& AWrite);
};

// Completes the text runs of a loaded slide's shapes from their master shapes
// and the text levels of the slide and its masters.
void ResolveSlideTextStyles(TPowerPointSlide* ASlide);
// The same, or without AStyles only the runs the text is written in.
void ResolveSlideText(TPowerPointSlide* ASlide, bool AStyles);

class TPowerPointDocument : public THtOfficeBinaryDocument {
  VM_CLASS(TPowerPointDocument, THtOfficeBinaryDocument)
 public:
  TPowerPointDocument();
  ~TPowerPointDocument() override;

  Byte DocumentAtom[40] = {};
  std::vector<std::unique_ptr<TPowerPointSlide>> Masters;
  std::vector<std::unique_ptr<TPowerPointSlide>> Slides;
  std::vector<TPPTPersistRec> PersistDirectory;  // the newest edit's first
  std::vector<TPPTOleObject> OleObjects;
  TPPTTextInfoContainer TextInfo;
  std::vector<TOfficeArtPicture> Pictures;
  // The slides' headers and footers where a slide has none of its own.
  TPPTHeadersFooters SlideHeadersFooters;

  String GetFontName(Integer AIndex) override { return TextInfo.GetFontName(AIndex); }
  // Null outside the store and for a picture that could not be read.
  TOfficeArtPicture* GetPicture(Integer AIndex) override;
  String GetHTML() override;
  // The inner text of the slides' HTML.
  String GetText(const THtTextCallback& OnText) override;
  void Parse() override;
  Integer GetPartCount() override { return Integer(Slides.size()); }
  // Text alone reads the slides' runs without their styles.
  bool SupportsTextOnly() const override { return true; }
  TOfficeObject* GetPart(Integer AIndex) override { return Slides.at(size_t(AIndex)).get(); }
  String GetCSS() override;

  // The offset of a persist object, taken from the newest edit that holds it;
  // false when none does.
  bool FindPersistEntry(Integer APersistId, Cardinal& AOffset) const;
  TStream* MainStream() const { return FMainStream.get(); }
  Integer SlideWidth() const;
  Integer SlideHeight() const;

  void LoadSlide(TPowerPointSlide* ASlide);
  void LoadDrawing(Integer ALength, TPowerPointSlide* ASlide);

 protected:
  // One persist directory atom's body at the main stream's position.
  void ReadPersistDirectory(Integer ALength);

 private:
  std::unordered_map<Cardinal, Cardinal> FPersistIndex;

  void ReadDocument();
  void ReadEnvironment(Int64 AEnd);
  void ReadOleObjects(Int64 AEnd);
  void ReadPictures(Int64 AEnd);
  void ReadHeadersFooters(Int64 AEnd, TPPTHeadersFooters& AInto);
  void ReadSlideList(Int64 AEnd, std::vector<std::unique_ptr<TPowerPointSlide>>& AList);
  void LoadSlidesAndMasters();
};

using TPowerPointConverter = THtOfficeConverter<TPowerPointDocument>;
