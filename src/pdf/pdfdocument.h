// The PDF document: the object registry through which objects resolve
// references, the file structure reader (cross-reference chain, object streams),
// and the pages, title and outline taken from the loaded objects.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "convert/officedocument.h"
#include "core/dictionaries.h"
#include "core/lists.h"
#include "css/stylesets.h"
#include "pdf/pdfobjects.h"

class TPDFDocument;
class TOTFFont;
class TPDFEncryption;
class TPDFFont;
class TPDFoutput;
class THtImagePDF;
class THtPDFCanvas;
class THtPDFFontCollection;
class TPDFImageList;

// One page of the document: its size, its content and its rendering as HTML.
class TPDFPage : public TOfficeObject {
  VM_CLASS(TPDFPage, TOfficeObject)
 public:
  // Width and Height from the MediaBox (the parent's when the page has none),
  // A4 without one.
  TPDFPage(TPDFDocument* ADocument, TPDFDictionary* APageDict);
  ~TPDFPage() override;
  TPDFDocument* Document;
  TPDFDictionary* PageDict;  // not owned
  TPDFArray* MediaBox = nullptr;
  TPDFObject* Contents = nullptr;
  Integer Number = 0;  // position in page-tree order
  Integer Rotate = 0;
  THtMatrixData PageMatrix = IdentityMatrix();
  // Why the last rendering of the page stopped before the end of its content;
  // empty when it ran to the end. What came before the stop is kept, and the
  // other pages render as usual.
  String Error;

  bool GetImagesEnabled() override;
  THtOfficeDocument* GetDocument() override;
  // A div of class "part pdfpage" holding the page's positioned text (and
  // pictures); rebuilds the document's style sheet when rendered on its own.
  String GetHTML() override;
  // The same HTML written to a buffer.
  void RenderHTML(TFastString& AOut);
  // The plain text of the text-only mode written to a buffer.
  void RenderText(TFastString& AOut);
  // The page's plain text in text-only mode, else the text of its HTML.
  String GetText(const THtTextCallback& OnText) override;
  // The page's Resources, else its parent's.
  TPDFDictionary* GetResources();
  // The content streams' decoded bytes; each stream of an array follows a space.
  const TBytes& Content();
  // A written page's canvas (AddPage); owned.
  std::unique_ptr<THtPDFCanvas> Canvas;

 private:
  TBytes FContent;
  bool FContentRead = false;
  // Runs the content into the builder; an error stops it and goes to Error.
  void RunContent(TPDFoutput& AOut, const THtMatrixData& AMatrix);
  Single FMediaWidth = 0;  // before a rotation swaps them
  Single FMediaHeight = 0;
};

class TPDFDocument : public THtOfficeDocument {
  VM_CLASS(TPDFDocument, THtOfficeDocument)
 public:
  TPDFDocument();
  ~TPDFDocument() override;

  // Every top-level object, owned, in the order read or added.
  THtObjectList Objects;
  // Object number to the object registered for it (the first one stays); not owning.
  THtIdObjectDictionary ObjectTable;
  // Object number to its offset in the file, while reading.
  THtIdPointerDictionary XRefOffsets;
  // Font dictionaries' numbers to their fonts; filled by rendering.
  THtIdObjectDictionary FontDictionary;
  THtObjectList Pages;  // TPDFPage, owned
  Integer NextObjNum = 0;
  // Font programs loaded from the file (TOTFFont), owned.
  THtObjectList EmbeddedFonts;
  // Shared classes of the page output's repeated inline styles.
  TStyleIndexer StyleIndexer;
  String CSSText;
  // Called for each widget annotation when set: the document, the widget, its
  // rectangle in page pixels, the page matrix and the HTML to fill; true when
  // it filled the HTML, which then stands for the field.
  std::function<bool(TPDFDocument*, TPDFDictionary*, const TRectF&, const THtMatrixData&, String&)> OnFormField;
  // Running number of element ids of the page output.
  Integer IdCounter = 0;
  // The page matrix of the page rendered last.
  THtMatrixData PageMatrix = IdentityMatrix();

  TPDFTokenizer* FileLexer = nullptr;  // while Parse runs
  TPDFDictionary* EncryptTrailer = nullptr;
  TPDFDictionary* InfoTrailer = nullptr;  // after Parse: the information dictionary
  TPDFDictionary* RootTrailer = nullptr;
  TPDFDictionary* RepairTrailer = nullptr;  // owned
  TBytes FileID;
  // The security handler of an encrypted file; owned.
  std::unique_ptr<TPDFEncryption> Encryption;
  TPDFDictionary* Catalog = nullptr;
  TPDFDictionary* PagesDict = nullptr;
  TPDFDictionary* StructTreeRoot = nullptr;
  TPDFObject* Dests = nullptr;

  // Bounds of decoded data: per stream and for the whole document. A stream that
  // would pass them decodes as empty.
  size_t MaxStreamBytes = size_t(256) << 20;
  size_t MaxDocumentBytes = size_t(2048) << 20;

  // The object registered for the number; while Parse runs, an object not loaded
  // yet is read from its offset. The generation is not part of the key.
  virtual TPDFObject* GetObject(Integer ANumber, Integer AGeneration);
  // Registers an object read at the top level: appended to Objects, and an
  // indirect object entered in ObjectTable under its number when that is free.
  void RegisterObject(TPDFObject* AObject);
  Integer NextObjectNumber() { return NextObjNum++; }
  // Numbers the object, registers it (through an indirect wrapper the document
  // owns when it is not indirect itself) and appends it to Objects.
  TPDFObject* AddObject(TPDFObject* AObject);
  bool IsEncrypted() const { return Encryption != nullptr; }

  // ---- Writing ----
  // An empty document to add pages to: Catalog (1) and Pages (2) registered.
  static std::unique_ptr<TPDFDocument> CreateNew();
  // A page of the size in millimetres (MediaBox rounded to points) with its canvas.
  TPDFPage* AddPage(Single AWidthMM, Single AHeightMM);
  // The picture as an image XObject named AName: JPEG as it is, what the image
  // service decodes (PNG, BMP) as JPEG with its alpha as a soft mask, anything
  // else as one transparent pixel.
  void AddImage(THtImagePDF* AImage, const String& AName);
  // Completes the objects (pictures, fonts, page resources and contents) and
  // writes the file; the stream stays the caller's.
  void WritePDF(TStream* AStream);
  // The fonts and pictures of the written pages' canvases.
  THtPDFFontCollection* WriterFonts() const { return FWriterFonts.get(); }
  TPDFImageList* Images() const { return FImages.get(); }
  TPDFDictionary* XObjects = nullptr;
  // Families (CR LF between them) that the standard font names stand for.
  String StandardFonts;

  void Parse() override;
  Integer GetPartCount() override { return Pages.Count(); }
  TOfficeObject* GetPart(Integer Index) override { return static_cast<TOfficeObject*>(Pages.Items(Index)); }
  bool SupportsTextOnly() const override { return true; }
  TPDFPage* Page(Integer Index) const { return static_cast<TPDFPage*>(Pages.Items(Index)); }

  // Every page rendered once, in order; later calls give the same text.
  String GetHTML() override;
  // In text-only mode each page's plain text (OnText after each page, False
  // stops); otherwise the text of the HTML.
  String GetText(const THtTextCallback& OnText) override;
  // The style sheet names the fonts and classes the pages use: the pages are
  // rendered first when they have not been.
  String GetCSS() override;
  // The style sheet of the page output: page size, positioning rules, the
  // embedded fonts' faces (FontCSS) and the shared classes.
  void BuildCSS();

  // Fonts by the object number of their font dictionary.
  TPDFFont* GetFont(Integer ANumber);
  // Loads the font resource and keeps it under the number; the font already
  // there is answered, and a number whose loading raised gives nil from then on.
  TPDFFont* LoadFont(Integer ANumber, TPDFObject* AFontObject);

  // The picture of image stream N for "N" or "N.rrggbb" (the colour of a
  // stencil): prepared on the first request; empty for anything else.
  TBytes GetResource(const String& AId) override;

  // The pictures of inline images by their bytes, dictionary, fill colour and
  // resources: the picture file and whether a mask hid it. Bounded by
  // InlinePictureBytes.
  std::unordered_map<std::string, std::pair<TBytes, bool>> InlinePictures;
  size_t InlinePictureBytes = 0;

  // Structure steps.
  bool ReadXRefChain(TPDFTokenizer& L);
  void ReadXRefTable(TPDFTokenizer& L);
  void ReadXRefStream(TPDFStreamObject* S);
  void ReadFileID(TPDFDictionary* D);
  // Damaged cross-reference data: the offset of every "N G obj" of the file
  // for numbers not loaded yet (the last in the file winning), and the
  // trailers' Root, Info, Encrypt and ID.
  void RebuildXRef(TPDFTokenizer& L);
  // Without a trailer naming a catalog: the newest cross-reference stream
  // naming one.
  void FindRebuiltRoot();
  // Object stream expansion, run when a stream of Type ObjStm is decoded.
  void ExpandObjectStream(TPDFStreamObject* S);
  // Room left in the document's decoding budget, at most one stream's bound.
  size_t DecodeRoom() const;
  void CountDecoded(size_t ABytes) { FDecodedBytes += ABytes; }

  // Pages, title and outline.
  void WalkPageTree();
  void SortPages(Integer L, Integer R);
  void WalkOutline(TPDFDictionary* ANode, Integer ALevel);
  String DestPageId(TPDFObject* ADest, TPDFObject* AOwner);
  Integer DestPageIndex(TPDFObject* ADest);
  // The value after the key AName in a Names array; string keys of an encrypted
  // file are decrypted with the numbers of AHolder, the object that holds them.
  TPDFObject* LookupName(const String& AName, TPDFArray* ANames, TPDFObject* AHolder = nullptr);
  // A string's bytes of object AObjNum, decrypted unless the object came out of
  // an object stream (decrypted whole) or the file is not encrypted.
  TBytes DecryptString(const TBytes& ABytes, Integer AObjNum, Integer AGenNum);

  // Text strings: decrypted (unless their object came out of an object stream,
  // decrypted whole), then UTF-16 with a byte order mark, else PDFDocEncoding;
  // NUL becomes a space.
  String DecodeTextString(const TBytes& ABytes, Integer AObjNum, Integer AGenNum);
  String DecodeObjectText(TPDFObject* AObject, Integer AObjNum, Integer AGenNum);
  // Shown strings of the text operators through the font's maps (pdffont.cpp):
  // literal strings and hexadecimal strings.
  String DecodeStringText(const TBytes& ABytes, TPDFFont* AFont);
  String DecodeHexText(const TBytes& ABytes, TPDFFont* AFont);

 private:
  void LoadFile(TBytes& AData);
  void ReadFont(TPDFFont& F, Integer ANumber, TPDFObject* AFontObject);
  // Differences over no base encoding: the other codes as the font's own
  // encoding gives them (its program's, or Standard for a font not embedded).
  void FillBaseEncoding(TPDFFont& F);
  // A Type 3 font's Differences names of a letter and the code's own number.
  void NameCodesByNumber(TPDFFont& F);
  // The descriptor's font program as the font's EmbeddedFont (pdffontprograms.cpp).
  void LoadFontProgram(TPDFFont& F);
  void LoadType1Program(TPDFFont& F, const TBytes& AData);
  void LoadCFFProgram(TPDFFont& F, const TBytes& AData);
  // Text-only mode: the built-in encoding of the descriptor's program, for a
  // font that wants it, without loading the program as a font.
  void LoadProgramEncoding(TPDFFont& F);
  // Codes a ToUnicode map leaves out decode as the font would without it: a
  // simple font's by its program's glyph names or Windows-1252, a CIDFontType2
  // font's (CIDs as glyph numbers) by its TrueType program's character map.
  void FillToUnicodeGaps(TPDFFont& F, TPDFDictionary* ADescendant);
  // The embedded program's head dates are written as they stand.
  void KeepProgramDates(TPDFFont& F, bool Converted);
  TOTFFont* NewEmbeddedFont(TPDFFont& F);
  // Frees the font's program and takes it out of EmbeddedFonts.
  void DropEmbeddedFont(TPDFFont& F);
  // Makes the security handler; a wrong user password asks OnPassword once.
  void SetUpEncryption(TPDFDictionary* AEncrypt);
  // Reads the object at an offset of the file (once per offset).
  TPDFObject* ReadAtOffset(Int64 AOffset);

  std::unique_ptr<THtPDFFontCollection> FWriterFonts;
  std::unique_ptr<TPDFImageList> FImages;
  std::vector<TPDFIndirectObject*> FWrappers;  // made by AddObject; values in Objects
  TBytes FFileData;
  size_t FDecodedBytes = 0;
  // Offsets already read (nil while being read), so one offset is one object.
  std::unordered_map<Int64, TPDFObject*> FReadOffsets;
  Integer FLazyDepth = 0;
  Integer FExpandDepth = 0;
  std::unordered_set<Integer> FFailedFonts;
};

// The converter of the "PDF" format.
class TPDFConverterInt : public THtOfficeConverter<TPDFDocument> {};

// x + y·256 + z·65536 (and + w·2^24), each argument's low 8 bits.
inline Integer PackColorBytes(Integer X, Integer Y, Integer Z) {
  return (X & 0xFF) | ((Y & 0xFF) << 8) | ((Z & 0xFF) << 16);
}
inline Integer PackColorBytesA(Integer X, Integer Y, Integer Z, Integer W) {
  return Integer(Cardinal(PackColorBytes(X, Y, Z)) | (Cardinal(W & 0xFF) << 24));
}
