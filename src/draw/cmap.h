// Character maps: codes of up to 16 bits to UTF-16 text through a list of code
// ranges, decoded through a direct lookup array built from the ranges.
#pragma once

#include <unordered_map>

#include "rtl/object.h"

// One code range: code c of [CStart, CEnd] maps to CBase + (c - CStart),
// followed by the second unit CBaseH when that is not 0.
struct THtCMapRec {
  Word CStart = 0;
  Word CEnd = 0;
  Integer CBase = 0;
  Integer CBaseH = 0;
  // Kept for the map's users; a non-zero value also reserves second-unit entries.
  Integer CBase2 = 0;
  String CName;
  // Units decoded after the second for every code of the range (a ToUnicode
  // destination longer than two units); empty for most ranges.
  String CTail;
};

// Points into the range list; valid until the list is next changed.
using PCMAPRec = THtCMapRec*;
using THtCMAPRecs = std::vector<THtCMapRec>;

class THtCMap : public TObject {
  VM_CLASS(THtCMap, TObject)
 public:
  // Appends a range. The lookup arrays are left alone: call FillMap after adding.
  void AddRec(Word AStartChar, Word AEndChar, Integer ACIDBase, Integer ABaseH = 0,
              const String& AName = String(), Integer ABase2 = 0, const String& ATail = String());
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  const THtCMAPRecs& List() const { return FList; }

  // Rebuilds FMap and HMap from the ranges; where ranges overlap the later wins.
  void FillMap();
  // Replaces the ranges by a copy of ASource's and refills.
  void Assign(const THtCMap* ASource);
  // Adds ASource's ranges where they fall into gaps between this map's ranges
  // (which keep every code they hold), then refills.
  void Merge(const THtCMap* ASource);

  // The first UTF-16 unit of a code; 0 beyond the lookup array.
  Word Decode(Word c) const { return c < FMap.size() ? static_cast<Word>(FMap[c]) : 0; }
  // The code's character when its destination is that one UTF-16 unit; 0 for
  // the first unit of several (a ligature's "fi" names no "f").
  Word DecodeSingle(Word c) const {
    if ((c < HMap.size() && HMap[c] != 0) || (!TailMap.empty() && TailMap.count(c))) return 0;
    return Decode(c);
  }
  // The range maps each code to one unit only.
  static bool SingleUnits(const THtCMapRec& R) { return R.CBaseH == 0 && R.CBase2 == 0 && R.CTail.empty(); }
  // The first range in list order that holds c, or nullptr.
  PCMAPRec Find(Word c);
  // The range before the first one (in list order) that starts above c, or that
  // range itself when it is the first; nullptr when no range starts above c.
  PCMAPRec FindNearest(Word c);

  // Big-endian two-byte codes to text; an odd last byte is one more code.
  String DecodeBytes(const TBytes& B) const;
  // One-byte codes to text.
  String DecodeANSIBytes(const TBytes& B) const;

  // Direct map by code: the mapped value, low 16 bits the decoded unit. Holds at
  // least 256 entries after FillMap, so one-byte codes always index it.
  std::vector<Cardinal> FMap;
  // Second UTF-16 unit by code, 0 for none; empty when no range has one.
  std::vector<Word> HMap;
  // The units after the second, by code, of the codes whose range has a tail.
  std::unordered_map<uint32_t, String> TailMap;

 protected:
  THtCMAPRecs FList;

 private:
  void AppendCode(String& s, uint32_t c) const;
};
