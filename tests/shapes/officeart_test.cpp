/*
 * Checks the reading of binary drawing records by building them byte by byte in memory and
 * comparing what the readers return. Most inputs are put together with TOArtWriter or
 * OArtPropertyTable, wrapped in a TBytesStream and passed to ReadTables or ReadBlip, which read a
 * record header first and then hand it with the stream to the reader for the body. Many cases also
 * compare the final stream position, because a wrong position would make the next record start at
 * the wrong byte. The tests share no data of their own, but the bitmap test replaces the image
 * converter registered with THtDocumentConverter and has to put the old one back.
 */
#include <gtest/gtest.h>

#include "core/htzip.h"
#include "draw/docconverter.h"
#include "images/imageconverter.h"
#include "officearttest.h"
#include "shapes/officeart.h"

namespace {

// Reads tables until no further header can be read, gathering the properties of all of them in one
// list in stream order. AEndPos receives the position where reading stopped, so a caller can tell
// whether a damaged table pulled the stream off course.
TOfficeArtProperties ReadTables(const TBytes& AData, Int64* AEndPos = nullptr) {
  TBytesStream s(AData);
  TOfficeArtProperties props;
  TOfficeArtRecordHeader h;
  while (ReadOfficeArtHeader(&s, h)) ReadOfficeArtProperties(props, &s, h);
  if (AEndPos) *AEndPos = s.Position();
  return props;
}

TBytes Concat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TBytes Zlib(const TBytes& AData) {
  TBytes z;
  THtZIP::ZCompress(AData, z);
  return z;
}

// A metafile picture record: identifiers, the 34-byte header, the stored bytes.
TBytes MetafileBlip(Word AType, Word AInstance, bool ATwoUids, const TBytes& APayload, Cardinal AUncompressed,
                    bool ACompressed, Cardinal AEmuW, Cardinal AEmuH) {
  TOArtWriter body;
  body.Zeros(ATwoUids ? 32 : 16);
  body.U32(AUncompressed).U32(0).U32(0).U32(100).U32(50).U32(AEmuW).U32(AEmuH).U32(Cardinal(APayload.size()));
  // The first of the two closing bytes tells the reader whether to inflate: 0 for deflated data,
  // 0xFE for bytes stored as they are.
  body.U8(ACompressed ? 0 : 0xFE).U8(0xFE).Raw(APayload);
  TOArtWriter rec;
  rec.Rec(0, AInstance, AType, body.B);
  return rec.B;
}

// Errors thrown while reading the picture pass through to the caller, which the inflation test
// depends on. The header check is an EXPECT because the fatal ASSERT macros need a function that
// returns void.
TOfficeArtPicture ReadBlip(const TBytes& ARecord, Int64* AEndPos = nullptr) {
  TBytesStream s(ARecord);
  TOfficeArtRecordHeader h;
  TOfficeArtPicture pic;
  EXPECT_TRUE(ReadOfficeArtHeader(&s, h));
  ReadOfficeArtBlip(&s, pic, h);
  if (AEndPos) *AEndPos = s.Position();
  return pic;
}

}  // namespace

TEST(OfficeArtRecords, HeaderFieldsAndFixedPoint) {
  TOArtWriter w;
  // The last argument replaces the length that would be written for the empty body, so the header
  // announces 0x01020304 bytes that do not exist.
  w.Rec(0xF, 0x123, 0xF004, {}, 0x01020304);
  TBytesStream s(w.B);
  TOfficeArtRecordHeader h;
  ASSERT_TRUE(ReadOfficeArtHeader(&s, h));
  EXPECT_EQ(h.Version(), 0xF);
  EXPECT_EQ(h.Instance(), 0x123);
  EXPECT_TRUE(h.IsContainer());
  EXPECT_EQ(h.RecType, 0xF004);
  EXPECT_EQ(h.RecLen, 0x01020304u);
  // The end of a record that claims more than its container holds.
  EXPECT_EQ(OfficeArtRecordEnd(h, 8, 100), 100);
  // The stream held just the 8 header bytes, so a second read has nothing left and must report
  // failure.
  EXPECT_FALSE(ReadOfficeArtHeader(&s, h));

  // Signed 16.16 values: 0xFFFEC000 is -81920 as an integer, and -81920 / 65536 = -1.25. All of
  // these are exact in a double, so comparing with EXPECT_EQ is sound.
  const struct {
    Cardinal Raw;
    double Value;
  } fixed[] = {{0x00018000, 1.5}, {0xFFFEC000, -1.25}, {0xFFFF8000, -0.5}, {0x00010000, 1}, {0x80000000, -32768}};
  for (const auto& c : fixed) EXPECT_EQ(FixedToFloat(Integer(c.Raw)), c.Value) << std::hex << c.Raw;
}

TEST(OfficeArtRecords, LaterTableWinsAndFlagsCleared) {
  const TBytes data = Concat(OArtPropertyTable(0xF00B, {{0x0181, 0x0000FF, {}}, {0x4104, 3, {}}}),
                             OArtPropertyTable(0xF122, {{0x0181, 0x00FF00, {}}}));
  const TOfficeArtProperties props = ReadTables(data);
  // Both entries for 0x0181 stay in the list, giving three properties from two tables. The
  // override comes from the lookup, which returns the later one, and not from merging while
  // reading.
  ASSERT_EQ(props.size(), 3u);
  const TOfficeArtProperty* fill = FindOfficeArtProperty(props, OfficeArtProp::FillColor);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->Value, 0x00FF00);
  const TOfficeArtProperty* pib = FindOfficeArtProperty(props, OfficeArtProp::Picture);
  ASSERT_NE(pib, nullptr);  // found without its blip flag
  EXPECT_EQ(pib->Value, 3);
  EXPECT_EQ(FindOfficeArtProperty(props, OfficeArtProp::LineColor), nullptr);
}

TEST(OfficeArtRecords, ComplexDataSizes) {
  // Vertices of 4-byte points: the size comes from the array header, whatever the
  // property's value says; the following complex value still lands right.
  TOArtWriter verts;
  // The array header is 6 bytes: count, allocated count and element size, where 0xFFF0 stands for
  // 4-byte elements. Ten points therefore take 6 + 10 * 4 = 46 bytes, although the property's
  // value says 999.
  verts.U16(10).U16(10).U16(0xFFF0);
  for (int i = 0; i < 10; ++i) verts.U16(Word(i)).U16(Word(i * 2));
  TOArtWriter segs;
  // Two elements of 2 bytes after the 6-byte header make 10 bytes, while the property's value is
  // 0. Trusting that value would shift the name that follows.
  segs.U16(2).U16(2).U16(2).U16(0x4000).U16(0x8000);
  const TBytes name = {'a', 0, 'b', 0};
  const TBytes data = OArtPropertyTable(0xF00B, {{0x8000 | 325, 999, verts.B}, {0x8000 | 326, 0, segs.B},
                                                 {0x8000 | 0x380, 4, name}});
  Int64 end = 0;
  const TOfficeArtProperties props = ReadTables(data, &end);
  ASSERT_EQ(props.size(), 3u);
  EXPECT_EQ(props[0].Id, 325);
  EXPECT_EQ(props[0].Value, 999);
  EXPECT_EQ(props[0].Data, verts.B);
  EXPECT_EQ(props[0].Data.size(), 46u);
  EXPECT_EQ(props[1].Data, segs.B);
  EXPECT_EQ(props[2].Data, name);
  // Landing exactly on the end shows that the three complex values were consumed in full, with
  // nothing skipped or read twice.
  EXPECT_EQ(end, Int64(data.size()));
}

// Lengths and counts that lie are bounded by the record and the stream.
TEST(OfficeArtRecords, LyingCountsAndLengthsStayInTheRecord) {
  const struct {
    const char* Name;
    TBytes Data;
    size_t Props;
    size_t FirstData;
    Int64 End;  // where the stream is left
  } cases[] = {
      // 4000 properties announced, room for one.
      {"count", [] {
         TOArtWriter w;
         // The instance field carries the property count. Each record here is 8 header bytes plus
         // one 6-byte property, so the two end at 28, and the second is found only if the first
         // stops at its own end.
         w.Rec(3, 4000, 0xF00B, TOArtWriter().U16(0x181).U32(7).B);
         w.Rec(3, 1, 0xF00B, TOArtWriter().U16(0x1C0).U32(8).B);
         return w.B;
       }(), 2, 0, 28},
      // A complex value of 2 GB with 3 bytes in the record: the next record is read.
      {"complex", [] {
         TOArtWriter w;
         // The record is 8 + 6 + 3 = 17 bytes and the next one 14, hence 31. The value keeps just
         // the 3 bytes present.
         w.Rec(3, 1, 0xF00B, TOArtWriter().U16(0x8380).U32(0x7FFFFFFF).U8(1).U8(2).U8(3).B);
         w.Rec(3, 1, 0xF00B, TOArtWriter().U16(0x1C0).U32(8).B);
         return w.B;
       }(), 2, 3, 31},
      // Vertices announcing 60000 elements of 0xFFFF bytes in a record of 10.
      {"array", [] {
         TOArtWriter w;
         // After the 6-byte property only the 6-byte array header is left, so that is all the data
         // returned: 8 + 6 + 6 = 20.
         w.Rec(3, 1, 0xF00B, TOArtWriter().U16(0x8145).U32(0).U16(60000).U16(0).U16(0xFFFF).B);
         return w.B;
       }(), 1, 6, 20},
      // A record claiming more than the stream holds.
      {"stream", [] {
         TOArtWriter w;
         // Two properties are announced and 5000 bytes claimed, but 7 follow the header: one
         // property and a single byte of its data, ending at 15.
         w.Rec(3, 2, 0xF00B, TOArtWriter().U16(0x8380).U32(50).U8(9).B, 5000);
         return w.B;
       }(), 1, 1, 15},
  };
  for (const auto& c : cases) {
    Int64 end = 0;
    const TOfficeArtProperties props = ReadTables(c.Data, &end);
    // Fatal, because the next check indexes props[0].
    ASSERT_EQ(props.size(), c.Props) << c.Name;
    EXPECT_EQ(props[0].Data.size(), c.FirstData) << c.Name;
    EXPECT_EQ(end, c.End) << c.Name;
  }
}

TEST(OfficeArtRecords, BooleanPairs) {
  // A flag's use bit lies 16 places above its value bit, as with 3 and 19 for Line. On is the
  // answer for flags that default to true and Set for those that default to false, so they differ
  // only when the use bit is clear or the property is absent.
  const struct {
    TOfficeArtFlag Flag;
    bool Present;
    Cardinal Value;
    bool On, Set;
  } cases[] = {
      {OfficeArtFlag::Line, false, 0, true, false},
      {OfficeArtFlag::Line, true, 0, true, false},               // use bit clear: on
      {OfficeArtFlag::Line, true, 1u << 19, false, false},       // used and clear: off
      {OfficeArtFlag::Line, true, (1u << 19) | 8, true, true},
      {OfficeArtFlag::Filled, true, 1u << 20, false, false},
      {OfficeArtFlag::Hidden, true, 2, true, false},             // value without use bit: not hidden
      {OfficeArtFlag::Hidden, true, (1u << 17) | 2, true, true},
      {OfficeArtFlag::UserDrawn, true, (1u << 26) | (1u << 10), true, true},
      {OfficeArtFlag::FillUseRect, true, 1u << 17, false, false},
  };
  for (const auto& c : cases) {
    TOfficeArtProperties props;
    if (c.Present) props.push_back({c.Flag.Id, Integer(c.Value), {}});
    EXPECT_EQ(OfficeArtFlagOn(props, c.Flag), c.On) << c.Flag.Id << " " << std::hex << c.Value;
    EXPECT_EQ(OfficeArtFlagSet(props, c.Flag), c.Set) << c.Flag.Id << " " << std::hex << c.Value;
  }
}

TEST(OfficeArtPictures, MetafilesInflateWithTheirSize) {
  TBytes emf(3000);
  // The pattern repeats only every 251 bytes, so data that is shifted or cut short does not
  // compare equal.
  for (size_t i = 0; i < emf.size(); ++i) emf[i] = Byte(i * 7 % 251);
  emf[0] = 1;
  const struct {
    const char* Name;
    Word Type, Instance;
    bool TwoUids, Compressed;
    const char16_t* Format;
    Integer W, H;
  } cases[] = {
      {"emf two ids", 0xF01A, 0x3D5, true, true, u"EMF", 914400, 457200},
      {"emf stored", 0xF01A, 0x3D4, false, false, u"EMF", 914400, 457200},
      {"wmf", 0xF01B, 0x217, true, true, u"WMF", 914400, 457200},
      // PICT has the same header: it is inflated too, and keeps its size unset.
      {"pict", 0xF01C, 0x543, true, true, u"PICT", 0, 0},
      {"pict stored", 0xF01C, 0x542, false, false, u"PICT", 0, 0},
  };
  for (const auto& c : cases) {
    const TBytes payload = c.Compressed ? Zlib(emf) : emf;
    const TBytes rec = MetafileBlip(c.Type, c.Instance, c.TwoUids, payload, Cardinal(emf.size()), c.Compressed,
                                    914400, 457200);
    Int64 end = 0;
    const TOfficeArtPicture pic = ReadBlip(rec, &end);
    EXPECT_EQ(pic.Format, c.Format) << c.Name;
    EXPECT_EQ(pic.Data, emf) << c.Name;
    EXPECT_EQ(pic.Width, c.W) << c.Name;
    EXPECT_EQ(pic.Height, c.H) << c.Name;
    EXPECT_EQ(end, Int64(rec.size())) << c.Name;
  }
}

TEST(OfficeArtPictures, InflationBoundedByTheHeader) {
  const TBytes big(100000, 'x');
  // The header promises 1000 bytes while the data inflates to 100000, so the reader must stop with
  // an error and not let the output grow.
  const TBytes rec = MetafileBlip(0xF01A, 0x3D4, false, Zlib(big), 1000, true, 1, 1);
  EXPECT_THROW(ReadBlip(rec), EZOutputLimitError);
  const TBytes garbage = MetafileBlip(0xF01B, 0x216, false, {1, 2, 3, 4, 5}, 10, true, 1, 1);
  EXPECT_THROW(ReadBlip(garbage), EZDecompressionError);
  // A stored size past the record gives the bytes that are there.
  TBytes cut = MetafileBlip(0xF01B, 0x216, false, {1, 2, 3, 4, 5}, 5, false, 1, 1);
  cut[cut.size() - 9] = 0xFF;  // stored size low byte: 255
  EXPECT_EQ(ReadBlip(cut).Data, (TBytes{1, 2, 3, 4, 5}));
}

TEST(OfficeArtPictures, BitmapsAndStoreEntries) {
  const TBytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3};
  const TBytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 9, 9};
  const struct {
    const char* Name;
    Word Type, Instance;
    // Bytes ahead of the image: one or two 16-byte identifiers and one more byte, 17 or 33. They
    // are filled with 0xAA so that a wrong skip shows up in Data.
    size_t Skip;
    TBytes Payload;
    const char16_t* Format;
  } cases[] = {
      {"png", 0xF01E, 0x6E0, 17, png, u"PNG"},
      {"png two ids", 0xF01E, 0x6E1, 33, png, u"PNG"},
      {"jpeg", 0xF01D, 0x46A, 17, jpeg, u"JPEG"},
      {"jpeg cmyk two ids", 0xF02A, 0x6E3, 33, jpeg, u"JPEG"},
  };
  for (const auto& c : cases) {
    TOArtWriter rec;
    rec.Rec(0, c.Instance, c.Type, Concat(TBytes(c.Skip, 0xAA), c.Payload));
    const TOfficeArtPicture pic = ReadBlip(rec.B);
    EXPECT_EQ(pic.Format, c.Format) << c.Name;
    EXPECT_EQ(pic.Data, c.Payload) << c.Name;
  }
  // An unknown record leaves the picture as it was.
  TOArtWriter other;
  other.Rec(0, 0, 0xF010, {1, 2, 3});
  EXPECT_TRUE(ReadBlip(other.B).Format.empty());

  // A store entry with a 12-byte name: skipped for an inline picture only.
  TOArtWriter blip;
  blip.Rec(0, 0x6E0, 0xF01E, Concat(TBytes(17, 0), png));
  for (const bool inlined : {true, false}) {
    TOArtWriter entry;
    entry.U8(6).U8(6).Zeros(16).U16(0xFF).U32(Cardinal(blip.B.size())).U32(1);
    // This field is the one that differs in the fixed part of the two entries: all ones for the
    // inline picture, 0 otherwise. Both announce a 12-byte name, but only the inline entry has
    // those bytes in front of the picture.
    entry.U32(inlined ? 0xFFFFFFFFu : 0).U8(0).U8(12).U8(0).U8(0);
    if (inlined) entry.Zeros(12);
    entry.Raw(blip.B);
    TBytesStream s(entry.B);
    TOfficeArtBlipStoreEntry e;
    ASSERT_TRUE(ReadOfficeArtBlipStoreEntryFixed(&s, e));
    EXPECT_EQ(e.NameLength, 12);
    TOfficeArtPicture pic;
    ReadBlipStoreEntry(e, &s, pic);
    EXPECT_EQ(pic.Data, png) << inlined;
  }
}

TEST(OfficeArtPictures, DeviceIndependentBitmaps) {
  auto dibHeader = [](Integer w, Integer h, Word bits, Cardinal compression) {
    TOArtWriter d;
    d.U32(40).U32(Cardinal(w)).U32(Cardinal(h)).U16(1).U16(bits).U32(compression).U32(0).U32(0).U32(0).U32(0).U32(0);
    return d.B;
  };
  const TBytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 7};
  TOArtWriter embedded;
  // Compression 5 marks a bitmap whose pixels are a PNG file. The bytes are passed on unchanged,
  // and since this stub holds no dimensions, the 4 by 3 must come from the bitmap header.
  embedded.Rec(0, 0x7A9, 0xF01F, Concat(Concat(TBytes(33, 0), dibHeader(4, 3, 0, 5)), png));
  TOfficeArtPicture pic = ReadBlip(embedded.B);
  EXPECT_EQ(pic.Format, u"PNG");
  EXPECT_EQ(pic.Data, png);
  EXPECT_EQ(pic.Width, 4);
  EXPECT_EQ(pic.Height, 3);

  // A 2x2 24-bit bitmap becomes a PNG through the image converter.
  TBytes bits = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  for (size_t i = 0; i < 4; ++i) bits.insert(bits.end(), 0);
  TOArtWriter plain;
  // A row of two 3-byte pixels is padded from 6 to 8 bytes, so two rows need 16.
  plain.Rec(0, 0x7A8, 0xF01F, Concat(Concat(TBytes(17, 0), dibHeader(2, 2, 24, 0)), TBytes(bits.begin(), bits.begin() + 16)));
  IPtr<IHtImageConverter> before = THtDocumentConverter::ImageConverter();
  THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(new THtImageConverter));
  pic = ReadBlip(plain.B);
  THtBitmapData decoded;
  const bool ok = THtDocumentConverter::ImageConverter()->DecodePNG(pic.Data, decoded);
  // Dimensions that the bytes cannot hold give no picture.
  TOArtWriter huge;
  // The rows would need 90000 * 30000 = 2.7 billion bytes, more than a signed 32-bit integer can
  // hold, and no pixel data follows the header at all. The width is still reported.
  huge.Rec(0, 0x7A8, 0xF01F, Concat(TBytes(17, 0), dibHeader(30000, 30000, 24, 0)));
  const TOfficeArtPicture none = ReadBlip(huge.B);
  // Restored before the checks below, because a failing ASSERT returns at once and would leave the
  // replacement registered for later tests. The results are kept in locals for that reason.
  THtDocumentConverter::RegisterImageConverter(before);
  EXPECT_EQ(pic.Format, u"PNG");
  ASSERT_TRUE(ok);
  EXPECT_EQ(decoded.Width(), 2);
  EXPECT_EQ(decoded.Height(), 2);
  EXPECT_TRUE(none.Data.empty());
  EXPECT_EQ(none.Width, 30000);
}
