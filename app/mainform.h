// Glyphwick's one window: a toolbar, the list of a PDF file's fonts, the glyph
// table and the glyph editor, each a page of HTML the window writes.
#pragma once

#include "panel/panel.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

class TOTFFont;
class TPDFDocument;

class TMainForm : public TForm {
  VM_CLASS(TMainForm, TForm)
 public:
  explicit TMainForm(TComponent* AOwner = nullptr);
  ~TMainForm() override;

  THtPanel* Toolbar = nullptr;
  THtPanel* FontList = nullptr;
  TSplitter* Splitter1 = nullptr;
  TPanel* Panel1 = nullptr;
  THtPanel* GlyphTable = nullptr;
  THtPanel* GlyphView = nullptr;
  TSplitter* Splitter2 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TSaveDialog* SaveDialog1 = nullptr;
  // The font shown; owned when FreeFont, else one of PDF's.
  TOTFFont* Font = nullptr;
  bool FreeFont = false;
  // The last PDF file opened, owning the fonts of the font list.
  TPDFDocument* PDF = nullptr;
  Integer SelectedGlyph = 0;

  // The toolbar's methods (reached from its script). FileName is not used: the
  // file comes from the open dialog. A file that fails to load is reported in a
  // message; the window keeps an empty font and goes on.
  void OpenFontFile(const String& FileName);
  // Opens the font file (TrueType, OpenType, WOFF, or a PDF's embedded fonts)
  // as a choice in the open dialog does; the program's argument comes here.
  void LoadFontFile(const String& FileName);
  void LoadPDFFonts(const String& AFileName);
  void UpdateFontTable();
  void SaveTTF();
  void TextChange(const String& Value);

  void FontListElementClick(TObject* Sender, TElement* Element);
  void GlyphTableElementClick(TObject* Sender, TElement* Element);
  void GlyphViewElementClick(TObject* Sender, TElement* Element);
  void GlyphViewElementDragEnd(TObject* Sender, TElement* Element, TPoint Point);
  void FormDestroy(TObject* Sender);

 protected:
  void BuildForm() override;
  // The panels have their pages once loading ends: the toolbar is fitted then.
  void Loaded() override;

 private:
  String KerningHTML();
  void ReleaseFont();
  void ClearFontTable();
};

// One block per font of the document with a program, in the font dictionary's
// order: its object number as id, its name as text.
String PDFFontListHTML(const TPDFDocument& Doc);
