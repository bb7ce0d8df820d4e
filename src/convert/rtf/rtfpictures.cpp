// Pictures: the picture group, the shape around it, and the picture's HTML.
#include "convert/rtf/rtfprocessor.h"

#include <algorithm>
#include <cstdint>

#include "core/colormath.h"
#include "core/colors.h"
#include "core/markupescape.h"
#include "core/urlcoding.h"

namespace {

// Appends the digit pairs of AText; the bytes from the first non-digit on stay 0.
void RTFAppendHex(TBytes& AData, const String& AText) {
  const size_t count = AText.size() / 2;
  // The new bytes go after those of earlier text tokens, so a picture whose digits come in several
  // pieces still ends up in one buffer.
  const size_t start = AData.size();
  AData.resize(start + count, 0);
  HexToBin(AText, AData.data() + start, Integer(count));
}

struct TRTFPictureFormat {
  const char16_t* Word;
  const char16_t* Extension;
};

// The extension decides in WritePicture whether the data goes to the metafile converter; the other
// kinds are put into an img element as they are.
const TRTFPictureFormat RTFPictureFormats[] = {
    {u"emfblip", u".emf"},  {u"pngblip", u".png"}, {u"jpegblip", u".jpg"},
    {u"dibitmap", u".bmp"}, {u"wbitmap", u".bmp"}, {u"wmetafile", u".wmf"},
};

}  // namespace

void TRTFProcessor::DoPicture() {
  // Only a group of its own is a picture; a bare word would take its enclosing
  // group's brace for its own.
  if (!HandlerOpenedGroup) return;
  if (Document && !Document->ImagesEnabled) {
    DoSkipGroup();
    return;
  }
  // Taken before ReadPicture moves the tokenizer on, after which Token() is no longer the word
  // that opened the group.
  const bool shape = Token().Text == u"shppict";
  ShapePictureShown = false;
  ReadPicture();
  const bool shown = WritePicture();
  if (shape) ShapePictureShown = shown;
}

// The copy of a shape picture for readers without shapes: shown only when the shape
// picture was not, so a picture never appears twice.
void TRTFProcessor::DoAltPicture() {
  if (!HandlerOpenedGroup) return;
  if (ShapePictureShown) DoSkipGroup();
  // The flag covers one alternative copy only, so it must not hide a later one that has no shape
  // picture before it.
  ShapePictureShown = false;
}

// Starts either on \pict itself or on a word whose group holds the picture and its shape. In the
// second case the groups inside are walked here by hand without pushing a state, which is why the
// inner \pict is read with false.
void TRTFProcessor::ReadPicture() {
  Picture = TRTFPicture();
  ShapeStyle.Clear();
  TRTFTokenizer& t = *Tokenizer;
  if (Token().Text == u"pict") {
    ReadPictureGroup(true);
  } else {
    NextToken();
    while (!t.AtEnd && t.Token.Kind != rtkGroupClose) {
      if (t.Token.Kind != rtkGroupOpen) {
        NextToken();
        continue;
      }
      NextToken();
      if (t.Token.Kind == rtkSymbol && t.Token.Text == u"*") NextToken();
      if (t.Token.Kind == rtkWord && t.Token.Text == u"shpinst") {
        ReadPictureShape();
        // ReadPictureShape stops on its closing brace; left there, it would end this loop before a
        // \pict that follows.
        if (t.Token.Kind == rtkGroupClose) NextToken();
      } else if (t.Token.Kind == rtkWord && t.Token.Text == u"pict") {
        ReadPictureGroup(false);
        break;
      } else {
        SkipGroup();
      }
    }
  }
}

void TRTFProcessor::DoBackground() {
  TRTFTokenizer& t = *Tokenizer;
  NextToken();
  if (t.Token.Kind == rtkGroupOpen) {
    NextToken();
    if (t.Token.Kind == rtkWord && t.Token.Text == u"shp") {
      // Only the shape's fill counts; its picture is not shown.
      ReadPicture();
      // To past the shape's brace, for which nothing was pushed.
      SkipGroup();
      Integer color = 0;
      // The fill colour was collected into ShapeStyle by ReadPictureShapeProperty. If it is absent
      // or not a number, Background keeps its value.
      if (TryStrToInt(ShapeStyle.GetValue(u"fillColor"), color)) Background = ColorToHTML(ColorToARGB(color));
      ShapeStyle.Clear();
    } else {
      SkipGroup();
    }
  }
  DoSkipGroup();
}

// AClosesState tells whether the group's opening brace pushed a state: CloseGroup then has to pop
// it, while a group entered by hand only needs its brace passed. Either way the tokenizer ends up
// behind the group.
void TRTFProcessor::ReadPictureGroup(bool AClosesState) {
  TRTFTokenizer& t = *Tokenizer;
  TRTFPicture& pic = Picture;
  NextToken();
  while (!t.AtEnd) {
    const TRTFToken& tok = t.Token;
    if (tok.Kind == rtkGroupOpen) {
      // Groups inside the picture are skipped whole, so that their text is not taken for picture
      // digits.
      NextToken();
      SkipGroup();
      continue;
    }
    if (tok.Kind == rtkGroupClose) {
      if (AClosesState)
        CloseGroup();
      else
        NextToken();
      return;
    }
    if (tok.Kind == rtkText) {
      RTFAppendHex(pic.Data, Trim(tok.Text));
    } else if (tok.Kind == rtkWord) {
      const String& w = tok.Text;
      const Int64 n = tok.Parameter;
      if (w == u"bin")
        pic.Data = t.BinBytes();
      else if (w == u"picwgoal")
        pic.GoalWidth = n;
      else if (w == u"pichgoal")
        pic.GoalHeight = n;
      else if (w == u"picw")
        pic.Width = n;
      else if (w == u"pich")
        pic.Height = n;
      else if (w == u"picscalex")
        pic.ScaleX = n;
      else if (w == u"picscaley")
        pic.ScaleY = n;
      else
        for (const TRTFPictureFormat& f : RTFPictureFormats)
          if (w == f.Word) pic.Extension = f.Extension;
    }
    NextToken();
  }
}

// Collects the shape's edges and its properties, and returns with the closing brace still current
// for the caller to pass. Since tok refers to the tokenizer's own token, each test after NextToken
// sees the new one.
void TRTFProcessor::ReadPictureShape() {
  TRTFTokenizer& t = *Tokenizer;
  NextToken();
  while (!t.AtEnd) {
    const TRTFToken& tok = t.Token;
    if (tok.Kind == rtkGroupClose) return;
    if (tok.Kind == rtkGroupOpen) {
      NextToken();
      if (tok.Kind == rtkSymbol && tok.Text == u"*") NextToken();
      if (tok.Kind == rtkWord && tok.Text == u"sp") {
        ReadPictureShapeProperty();
        if (tok.Kind == rtkGroupClose) NextToken();
      } else {
        SkipGroup();
      }
      continue;
    }
    if (tok.Kind == rtkWord) {
      if (tok.Text == u"shpleft")
        Picture.Left = tok.Parameter;
      else if (tok.Text == u"shptop")
        Picture.Top = tok.Parameter;
      else if (tok.Text == u"shpright")
        Picture.Right = tok.Parameter;
      else if (tok.Text == u"shpbottom")
        Picture.Bottom = tok.Parameter;
    }
    NextToken();
  }
}

void TRTFProcessor::ReadPictureShapeProperty() {
  // {\sn name}{\sv value}: the value is the group's last text, or the first word of
  // a group inside it; a picture inside it is read as the picture. The property's
  // closing brace stays.
  TRTFTokenizer& t = *Tokenizer;
  String name, value;
  NextToken();
  while (!t.AtEnd) {
    const TRTFToken& tok = t.Token;
    if (tok.Kind == rtkGroupClose) break;
    if (tok.Kind != rtkGroupOpen) {
      NextToken();
      continue;
    }
    NextToken();
    if (tok.Kind == rtkWord && tok.Text == u"sn") {
      NextToken();
      if (tok.Kind == rtkText) name = Trim(tok.Text);
      SkipGroup();
    } else if (tok.Kind == rtkWord && tok.Text == u"sv") {
      NextToken();
      while (!t.AtEnd && tok.Kind != rtkGroupClose) {
        if (tok.Kind == rtkText) {
          value = Trim(tok.Text);
          NextToken();
        } else if (tok.Kind == rtkGroupOpen) {
          NextToken();
          if (tok.Kind == rtkSymbol && tok.Text == u"*") NextToken();
          if (tok.Kind == rtkWord && tok.Text == u"pict") {
            ReadPictureGroup(false);
          } else {
            if (tok.Kind == rtkWord && value.empty()) value = tok.Text;
            SkipGroup();
          }
        } else {
          NextToken();
        }
      }
      // Goes past the brace of the value's group; otherwise the outer loop would take it for the
      // end of the property.
      if (!t.AtEnd) NextToken();
    } else {
      SkipGroup();
    }
  }
  if (name.empty()) return;
  if (name == u"fBehindDocument" && value == u"1") Picture.BehindDocument = true;
  ShapeStyle.SetValue(name, value);
}

// Tells whether the picture counts as shown, which DoPicture keeps for DoAltPicture. False, for
// missing data or a metafile that could not be converted, lets the alternative copy appear.
bool TRTFProcessor::WritePicture() {
  TRTFPicture& pic = Picture;
  if (pic.Data.empty()) return false;
  if (pic.Extension.empty()) pic.Extension = u".bmp";
  // In 64 bits: sizes and scales come from the file.
  if (pic.ScaleX != 0) {
    // Scales are percentages, and 0 means none was given: a goal of 3000 at 50 becomes 1500.
    pic.GoalWidth = pic.GoalWidth * pic.ScaleX / 100;
    pic.Width = pic.Width * pic.ScaleX / 100;
  }
  if (pic.ScaleY != 0) {
    pic.GoalHeight = pic.GoalHeight * pic.ScaleY / 100;
    pic.Height = pic.Height * pic.ScaleY / 100;
  }
  // Done after the scaling, so that a size borrowed from the goal is not scaled twice.
  if (pic.Width == 0) pic.Width = pic.GoalWidth;
  if (pic.Height == 0) pic.Height = pic.GoalHeight;
  // An edge of -1 was not given; the shape's edges supply the size only when the picture has no
  // goal of its own.
  if (pic.GoalWidth == 0 && pic.Left != -1 && pic.Right != -1) pic.GoalWidth = pic.Right - pic.Left;
  if (pic.GoalHeight == 0 && pic.Top != -1 && pic.Bottom != -1) pic.GoalHeight = pic.Bottom - pic.Top;
  const bool placed = pic.Left != -1 && pic.Top != -1;
  const String position = placed ? u"position: absolute; left: " + IntToStr((pic.Left - pic.GoalWidth / 2) / 15) +
                                       u"px; top: " + IntToStr((pic.Top - pic.GoalHeight / 2) / 15) + u"px;"
                                 : String();
  String html;
  IPtr<IHtImageConverter> converter = THtDocumentConverter::ImageConverter();
  if (converter && (pic.Extension == u".emf" || pic.Extension == u".wmf")) {
    try {
      // Clamped while still in 64 bits, since an oversized value would not survive the narrowing
      // to Integer.
      auto pixels = [](Int64 ATwips) { return Integer(std::clamp<Int64>(ATwips / 15, INT32_MIN, INT32_MAX)); };
      html = converter->EMFtoSVG(this, pic.Data, pixels(pic.Width), pixels(pic.Height), position, false);
    } catch (const Exception&) {
      // A metafile the converter cannot read is left out, not the document.
      return false;
    }
  } else {
    // Without a Document there is no image URL to point to, so the data is embedded.
    const bool embed = !Document || Document->EmbedImages;
    if (embed) {
      html = u"<img src=\"data:image/bitmap;base64," + BytesToBase64(pic.Data) + u"\" ";
    } else {
      // The number is formed before the picture is stored, so it matches its index: with a base of
      // 10 and two pictures already kept, this one is 12.
      html = u"<img src=\"" + EncodeHTMLAttr(Document->ImageURLPrefix) + IntToStr(Int64(PictureBase) + Int64(Pictures.size())) + u"\"";
      Pictures.push_back(std::move(pic.Data));
    }
    // There are 15 twips to a pixel, so 3000 becomes 200. Unless both sizes are known, neither is
    // written and the image keeps its natural size.
    if (pic.GoalWidth != 0 && pic.GoalHeight != 0)
      html += u" width=\"" + IntToStr(pic.GoalWidth / 15) + u"\" height=\"" + IntToStr(pic.GoalHeight / 15) + u"\"";
    if (placed) html += u" style=\"" + position + u"\"";
    html += u"/>";
  }
  // Nothing is added to the text, yet the picture counts as shown, so its alternative copy stays
  // hidden too.
  if (pic.BehindDocument) return true;
  // AddModelMark flushes the pending text first, which keeps the picture behind the words that
  // precede it.
  AddModelMark(wrkPicture, -1, html);
  return true;
}
