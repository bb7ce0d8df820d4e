// OfficeArt drawing records shared by the binary presentation and word readers:
// the record header, shape property tables, the 16.16 fixed-point conversion and
// the pictures of the picture store. All of it reads untrusted bytes: every read
// and allocation is bounded by the enclosing record and the stream.
#pragma once

#include <vector>

#include "convert/officedocument.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

// The 8-byte header in front of every record.
struct TOfficeArtRecordHeader {
  Word VerInstance = 0;
  Word RecType = 0;
  Cardinal RecLen = 0;

  Word Version() const { return VerInstance & 0xF; }
  Word Instance() const { return VerInstance >> 4; }
  bool IsContainer() const { return Version() == 0xF; }
};

// Reads a header at the stream's position; false (position unspecified) when
// fewer than 8 bytes are left.
bool ReadOfficeArtHeader(TStream* AStream, TOfficeArtRecordHeader& AHeader);
// The position just past a record whose header ends at AHeaderEnd, never beyond
// ALimit (the end of the enclosing container or stream).
Int64 OfficeArtRecordEnd(const TOfficeArtRecordHeader& AHeader, Int64 AHeaderEnd, Int64 ALimit);

// One shape property; Id without its blip and complex flag bits.
struct TOfficeArtProperty {
  Word Id = 0;
  Integer Value = 0;
  TBytes Data;  // complex data, empty for a plain property
};
using TOfficeArtProperties = std::vector<TOfficeArtProperty>;

// The fixed part of a picture store entry (36 bytes).
struct TOfficeArtBlipStoreEntry {
  Byte BlipTypeWin32 = 0;
  Byte BlipTypeMacOS = 0;
  Byte Uid[16] = {};
  Word Tag = 0;
  Cardinal Size = 0;
  Cardinal RefCount = 0;
  Cardinal DelayOffset = 0;  // 0xFFFFFFFF: the picture follows the entry
  Byte Usage = 0;
  Byte NameLength = 0;
  Byte Unused2 = 0, Unused3 = 0;
};
// Reads the 36 bytes; false when the stream holds fewer.
bool ReadOfficeArtBlipStoreEntryFixed(TStream* AStream, TOfficeArtBlipStoreEntry& AEntry);

// Property ids that the shape readers and renderers use.
namespace OfficeArtProp {
inline constexpr Word Rotation = 4;
inline constexpr Word TextId = 128;
inline constexpr Word TextLeft = 129;
inline constexpr Word TextRight = 131;
inline constexpr Word WrapText = 133;
inline constexpr Word AnchorText = 135;
inline constexpr Word TextFlow = 136;
inline constexpr Word Picture = 260;
inline constexpr Word PictureTransparent = 263;
inline constexpr Word GeoLeft = 320;
inline constexpr Word GeoTop = 321;
inline constexpr Word GeoRight = 322;
inline constexpr Word GeoBottom = 323;
inline constexpr Word Vertices = 325;
inline constexpr Word SegmentInfo = 326;
inline constexpr Word AdjustValue = 327;  // .. 334 for the eighth
inline constexpr Word Inscribe = 343;
inline constexpr Word GeometryBooleans = 383;
inline constexpr Word FillType = 384;
inline constexpr Word FillColor = 385;
inline constexpr Word FillOpacity = 386;
inline constexpr Word FillBackColor = 387;
inline constexpr Word FillBackOpacity = 388;
inline constexpr Word FillBlip = 390;
inline constexpr Word FillAngle = 395;
inline constexpr Word FillFocus = 396;
inline constexpr Word FillToLeft = 397;
inline constexpr Word FillToTop = 398;
inline constexpr Word FillRectRight = 403;
inline constexpr Word FillRectBottom = 404;
inline constexpr Word FillShadeColors = 407;
inline constexpr Word FillBooleans = 447;
inline constexpr Word LineColor = 448;
inline constexpr Word LineBackColor = 450;
inline constexpr Word LineWidth = 459;
inline constexpr Word LineStyle = 461;
inline constexpr Word LineDashing = 462;
inline constexpr Word LineBooleans = 511;
inline constexpr Word ShadowColor = 513;
inline constexpr Word ShadowOpacity = 516;
inline constexpr Word ShadowOffsetX = 517;
inline constexpr Word ShadowOffsetY = 518;
inline constexpr Word ShadowBooleans = 575;
inline constexpr Word MasterShape = 769;
inline constexpr Word PosV = 913;
inline constexpr Word PosRelV = 914;
inline constexpr Word GroupBooleans = 959;
}  // namespace OfficeArtProp

// A boolean property's flag and its "use" flag.
struct TOfficeArtFlag {
  Word Id;
  Byte ValueBit;
  Byte UseBit;
};
namespace OfficeArtFlag {
inline constexpr TOfficeArtFlag LineOK{OfficeArtProp::GeometryBooleans, 3, 19};
inline constexpr TOfficeArtFlag Filled{OfficeArtProp::FillBooleans, 4, 20};
inline constexpr TOfficeArtFlag FillUseRect{OfficeArtProp::FillBooleans, 1, 17};
inline constexpr TOfficeArtFlag Line{OfficeArtProp::LineBooleans, 3, 19};
inline constexpr TOfficeArtFlag Shadow{OfficeArtProp::ShadowBooleans, 1, 17};
inline constexpr TOfficeArtFlag Hidden{OfficeArtProp::GroupBooleans, 1, 17};
inline constexpr TOfficeArtFlag UserDrawn{OfficeArtProp::GroupBooleans, 10, 26};
}  // namespace OfficeArtFlag

// Reads one property table record (0xF00B, 0xF121, 0xF122) whose header was just
// read; appends its properties and leaves the stream at the record's end.
void ReadOfficeArtProperties(TOfficeArtProperties& AProperties, TStream* AStream,
                             const TOfficeArtRecordHeader& AHeader);
// The last entry with the id (a later table overrides an earlier one), or null.
const TOfficeArtProperty* FindOfficeArtProperty(const TOfficeArtProperties& AProperties, Word AId);
// True unless the use bit is set and the value bit clear (lines, fills, shadows).
bool OfficeArtFlagOn(const TOfficeArtProperties& AProperties, const TOfficeArtFlag& AFlag);
// True only when both bits are set (hidden, user-drawn, fill uses the rectangle).
bool OfficeArtFlagSet(const TOfficeArtProperties& AProperties, const TOfficeArtFlag& AFlag);
// A 16.16 fixed-point value.
double FixedToFloat(Integer AValue);

// Reads the picture of a store entry from the stream, positioned after the 36
// bytes for an inline picture or at the delay offset of the delay stream.
void ReadBlipStoreEntry(const TOfficeArtBlipStoreEntry& AEntry, TStream* AStream, TOfficeArtPicture& APicture);
// Decodes one picture record whose header was just read; the stream is left at
// the record's end. Compressed metafiles that fail to inflate raise the
// compression facade's errors.
void ReadOfficeArtBlip(TStream* AStream, TOfficeArtPicture& APicture, const TOfficeArtRecordHeader& AHeader);

// Inflated metafiles never grow past this, whatever their header claims.
inline constexpr size_t kOfficeArtMaxInflated = size_t(256) << 20;
