// The text atoms of a shape's client text box.
#include <algorithm>

#include "convert/officeutils.h"
#include "shapes/officeartshape.h"

// A negative ALength counts as zero. Field and style atoms look at the Text read so far, so they
// depend on the text atom coming before them.
void TOfficeArtShape::ReadClientTextbox(TStream* AStream, Integer ALength) {
  const Int64 end = std::min(AStream->Position() + Int64(std::max(0, ALength)), AStream->Size());
  TOfficeArtRecordHeader h;
  while (AStream->Position() < end && ReadOfficeArtHeader(AStream, h)) {
    const Int64 at = AStream->Position();
    // Atoms are read no further than the text box holds.
    const Integer len = Integer(std::min<Int64>(h.RecLen, std::max<Int64>(0, end - at)));
    switch (h.RecType) {
      case 3998: {
        Integer index = 0;
        if (len >= 4) AStream->ReadData(index);
        OutlineTextIndex = index;
        LoadTextById(index);
        break;
      }
      case 3999: {
        Cardinal type = 0;
        if (len >= 4) AStream->ReadData(type);
        TextType = Byte(type);
        break;
      }
      case 4000:
      case 4026: {
        // The length is in bytes, two to a character; an odd last byte is dropped.
        String s(size_t(len / 2), u'\0');
        if (!s.empty()) AStream->Read(s.data(), Integer(s.size() * 2));
        Text = std::move(s);
        break;
      }
      case 4008: Text = ReadCodePageString(AStream, len, 0); break;
      case 4056: {
        // An atom too short for a position stores -1, which ShowSlideNumber passes over.
        Integer at = -1;
        if (len >= 4) AStream->ReadData(at);
        SlideNumberFields.push_back(at);
        if (Text == u"*") FieldKind = 8;
        break;
      }
      // Date and time (two forms, and as RTF), header and footer fields.
      case 4087:
      case 4088:
      case 4117:
      case 4089:
      case 4090:
        if (Text == u"*") FieldKind = h.RecType == 4089 ? 10 : h.RecType == 4090 ? 9 : 7;
        break;
      case 4001: {
        // Character runs start wherever the paragraph runs stopped reading, so the two calls
        // cannot be swapped.
        const Int64 e = at + len;
        ReadParagraphRuns(AStream, e, Integer(Text.size()));
        ReadCharacterRuns(AStream, e, Integer(Text.size()));
        break;
      }
      case 4002:
        // Each entry is 6 bytes, a 4-byte count and a 2-byte level; an incomplete last entry is
        // left out.
        for (Int64 p = at; p + 6 <= at + len; p += 6) {
          TOfficeArtMasterTextRun r;
          AStream->ReadData(r.Count);
          AStream->ReadData(r.IndentLevel);
          MasterTextRuns.push_back(r);
        }
        break;
      default: break;
    }
    // Uses the declared length, not the clamped one, so an overlong atom ends the loop.
    AStream->SetPosition(at + Int64(h.RecLen));
  }
}
