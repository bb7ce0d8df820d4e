// The text layer of the raster core: font sets, faces and layouts over Pango.
#include "gdi/rastertext.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <harfbuzz/hb.h>
#include <harfbuzz/hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "gdi/rastercairo.h"

VM_IMPLEMENT_CLASS(TRasterFontSet)
VM_IMPLEMENT_CLASS(TRasterFont)

namespace {

constexpr double kMinSize = 1.0 / 64, kMaxSize = 16384;
// Widths beyond this (in units) do not fit the shaper's fixed point: no box.
constexpr double kMaxBox = 1 << 20;

PangoLayout* PL(Pointer P) { return static_cast<PangoLayout*>(P); }
PangoFontDescription* PD(Pointer P) { return static_cast<PangoFontDescription*>(P); }
cairo_t* TextCairo(Pointer P) { return static_cast<cairo_t*>(P); }

double FromPango(int V) { return double(V) / PANGO_SCALE; }

// ---- UTF-16 to UTF-8 with the offset of every unit ----------------------------------------

void IndexedUTF8(const Char* S, Integer N, std::string& Out, std::vector<Integer>& Index) {
  Out.clear();
  Out.reserve(size_t(N) + size_t(N) / 2);
  Index.resize(size_t(N) + 1);
  auto put = [&](Cardinal c) {
    if (c < 0x80) {
      Out += char(c);
    } else if (c < 0x800) {
      Out += char(0xC0 | c >> 6);
      Out += char(0x80 | (c & 63));
    } else if (c < 0x10000) {
      Out += char(0xE0 | c >> 12);
      Out += char(0x80 | (c >> 6 & 63));
      Out += char(0x80 | (c & 63));
    } else {
      Out += char(0xF0 | c >> 18);
      Out += char(0x80 | (c >> 12 & 63));
      Out += char(0x80 | (c >> 6 & 63));
      Out += char(0x80 | (c & 63));
    }
  };
  for (Integer i = 0; i < N; ++i) {
    Index[i] = Integer(Out.size());
    Cardinal c = S[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < N && S[i + 1] >= 0xDC00 && S[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      // Both halves of a pair start its character.
      Index[i + 1] = Index[i];
      ++i;
      put(c);
      continue;
    }
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // unpaired half
    if (c == 0) c = 0x2060;                      // NUL would end the shaper's text
    put(c);
  }
  Index[N] = Integer(Out.size());
}

// ---- Fonts in memory ---------------------------------------------------------------------

// The next descriptor number a font file may take: fonts are known to the
// rasteriser's caches by file name, so no two files of a process share one.
int GNextFontFd = 0;

int UniqueDescriptor(int Fd) {
  if (GNextFontFd == 0) {
    // Room for many font files: the soft limit goes up to the hard one.
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max && rl.rlim_cur < 65536) {
      rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, 65536);
      setrlimit(RLIMIT_NOFILE, &rl);
    }
    GNextFontFd = 1024;
  }
  rlimit rl{};
  const rlim_t limit = getrlimit(RLIMIT_NOFILE, &rl) == 0 ? rl.rlim_cur : 1024;
  if (rlim_t(GNextFontFd) + 64 >= limit) GNextFontFd = std::max<int>(int(limit / 2), 16);
  const int n = fcntl(Fd, F_DUPFD_CLOEXEC, GNextFontFd);
  if (n < 0) return Fd;
  close(Fd);
  GNextFontFd = n + 1;
  return n;
}

// Whether the shaper can read the bytes as a font with glyphs and a character map.
bool Readable(const TBytes& Data) {
  if (Data.empty() || Data.size() > 0x7FFFFFFF) return false;
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(Data.data()), unsigned(Data.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_t* cmap = hb_face_reference_table(face, HB_TAG('c', 'm', 'a', 'p'));
  const bool ok = hb_face_get_glyph_count(face) > 0 && hb_blob_get_length(cmap) > 0;
  hb_blob_destroy(cmap);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return ok;
}

String FamilyOf(FcPattern* P) {
  FcChar8* name = nullptr;
  Integer pick = 0;
  FcChar8* lang = nullptr;
  for (int k = 0; FcPatternGetString(P, FC_FAMILYLANG, k, &lang) == FcResultMatch; ++k)
    if (std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0) {
      pick = k;
      break;
    }
  if (FcPatternGetString(P, FC_FAMILY, pick, &name) != FcResultMatch &&
      FcPatternGetString(P, FC_FAMILY, 0, &name) != FcResultMatch)
    return {};
  return UTF8ToString(reinterpret_cast<const char*>(name));
}

// Families fontconfig gives metric-compatible stand-ins for, and those stand-ins.
const struct {
  const char16_t* Family;
  const char16_t* StandIn;
} kMetricAliases[] = {{u"Arial", u"Liberation Sans"},
                      {u"Times New Roman", u"Liberation Serif"},
                      {u"Courier New", u"Liberation Mono"}};

void ApplyFontOptions(PangoContext* Ctx, bool RTL) {
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(Ctx, fo);
  cairo_font_options_destroy(fo);
  pango_context_set_round_glyph_positions(Ctx, FALSE);
  // The language layouts itemize in, set: a font loaded for the context then
  // shares the font list (matched and sorted once) its layouts' items use.
  pango_context_set_language(Ctx, pango_language_get_default());
  pango_context_set_base_dir(Ctx, RTL ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
}

TRasterFontSet* GSystem = nullptr;

// Font maps not finalized yet: the shaper sorts fonts on worker threads that
// hold their map until they finish.
std::atomic<Integer> GLiveFontMaps{0};
void FontMapGone(gpointer, GObject*) { --GLiveFontMaps; }

}  // namespace

// ---- Font sets ------------------------------------------------------------------------------

struct TRasterFontSet::TFile {
  int Fd = -1;
  std::string Path;
  ~TFile() {
    if (Fd >= 0) close(Fd);
  }
};

TRasterFontSet::~TRasterFontSet() {
  if (FContextLTR) g_object_unref(FContextLTR);
  if (FContextRTL) g_object_unref(FContextRTL);
  if (FFontMap) {
    pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(FFontMap));
    // The map lets go of its configuration only when told to.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(FFontMap), nullptr);
    // A shaper thread may still hold the map; its configuration below must
    // outlive it, so wait (briefly) for the map to go.
    const Integer before = GLiveFontMaps;
    g_object_unref(FFontMap);
    for (Integer i = 0; i < 1000 && GLiveFontMaps >= before; ++i) g_usleep(1000);
  }
  if (FConfig) FcConfigDestroy(static_cast<FcConfig*>(FConfig));
}

void TRasterFontSet::Open(Pointer Config) {
  FConfig = Config;
  PangoFontMap* fm = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fm), static_cast<FcConfig*>(Config));
  FFontMap = fm;
  TrackRasterFontMap(fm);
  for (bool rtl : {false, true}) {
    PangoContext* ctx = pango_font_map_create_context(fm);
    ApplyFontOptions(ctx, rtl);
    (rtl ? FContextRTL : FContextLTR) = ctx;
  }
}

TRasterFontSet* TRasterFontSet::System() {
  if (!GSystem) {
    GSystem = new TRasterFontSet;
    GSystem->_AddRef();
    GSystem->FSystem = true;
    FcInit();
    GSystem->Open(FcConfigReference(nullptr));
  }
  return GSystem;
}

IPtr<TRasterFontSet> TRasterFontSet::CreatePrivate(const std::vector<const TBytes*>& Fonts,
                                                   std::vector<std::vector<String>>* Families) {
  FcInit();
  IPtr<TRasterFontSet> set(new TRasterFontSet);
  FcConfig* cfg = FcConfigCreate();
  // The installed configuration's rules (aliases, defaults), without its fonts:
  // those come after the added ones, so a tie goes to the document's font.
  FcConfigParseAndLoad(cfg, nullptr, FcFalse);
  if (Families) Families->assign(Fonts.size(), {});
  for (size_t i = 0; i < Fonts.size(); ++i) {
    const TBytes* data = Fonts[i];
    if (!data || !Readable(*data)) continue;
    const int raw = memfd_create("font", MFD_CLOEXEC);
    if (raw < 0) continue;
    auto f = std::make_unique<TFile>();
    f->Fd = UniqueDescriptor(raw);
    size_t done = 0;
    while (done < data->size()) {
      const ssize_t w = write(f->Fd, data->data() + done, data->size() - done);
      if (w <= 0) break;
      done += size_t(w);
    }
    if (done != data->size()) continue;
    f->Path = "/proc/self/fd/" + std::to_string(f->Fd);
    int count = 0;
    FcPattern* pat = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(f->Path.c_str()), 0, nullptr, &count);
    if (!pat) continue;
    const String fam = FamilyOf(pat);
    std::vector<String> names;
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(pat, FC_FAMILY, k, &name) == FcResultMatch; ++k)
      names.push_back(UTF8ToString(reinterpret_cast<const char*>(name)));
    FcPatternDestroy(pat);
    if (!FcConfigAppFontAddFile(cfg, reinterpret_cast<const FcChar8*>(f->Path.c_str()))) continue;
    if (!fam.empty()) set->FOwnFamilies.push_back(fam);
    if (Families) (*Families)[i] = names;
    set->FFiles.push_back(std::move(f));
  }
  // The installed fonts, each top folder once (subfolders come with it).
  std::vector<std::string> dirs;
  FcStrList* l = FcConfigGetFontDirs(FcConfigGetCurrent());
  for (FcChar8* d; (d = FcStrListNext(l));) dirs.emplace_back(reinterpret_cast<const char*>(d));
  FcStrListDone(l);
  for (const std::string& d : dirs) {
    const bool sub = std::any_of(dirs.begin(), dirs.end(), [&](const std::string& o) {
      return o.size() < d.size() && d.compare(0, o.size(), o) == 0 && d[o.size()] == '/';
    });
    if (!sub) FcConfigAppFontAddDir(cfg, reinterpret_cast<const FcChar8*>(d.c_str()));
  }
  set->Open(cfg);
  return set;
}

void TRasterFontSet::Families(std::vector<String>& List) const {
  if (!FSystem) {
    List.insert(List.end(), FOwnFamilies.begin(), FOwnFamilies.end());
    return;
  }
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
  FcFontSet* fs = FcFontList(static_cast<FcConfig*>(FConfig), pat, os);
  std::vector<String> names;
  for (int i = 0; fs && i < fs->nfont; ++i) {
    const String n = FamilyOf(fs->fonts[i]);
    if (!n.empty()) names.push_back(n);
  }
  if (fs) FcFontSetDestroy(fs);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  auto has = [&](const char16_t* n) { return std::binary_search(names.begin(), names.end(), String(n)); };
  for (const auto& a : kMetricAliases)
    if (!has(a.Family) && has(a.StandIn)) names.insert(std::lower_bound(names.begin(), names.end(), String(a.Family)), a.Family);
  List.insert(List.end(), names.begin(), names.end());
}

bool TRasterFontSet::HasFamily(const String& Family) const {
  std::vector<String> names;
  Families(names);
  const String key = AnsiLowerCase(Family);
  return std::any_of(names.begin(), names.end(), [&](const String& n) { return AnsiLowerCase(n) == key; });
}

namespace {

// One line of text (a layout's, no line breaks or tabs) in items as the layout
// makes them, in the font of Description and the attributes Attrs (may be null):
// runs of one font of the context's choice, script and direction. Each(item)
// sees every item; ShapeLine shapes each with the line around it, as the layout
// does, and Each(item, glyphs) sees the glyphs too.
template <class TEach>
void ItemizeLine(Pointer Context, Pointer Description, Pointer Attrs, const char* Text, int Length, TEach&& Each) {
  // The layout's font as an attribute over the text, as the layout applies it.
  PangoAttrList* attrs = Attrs ? pango_attr_list_copy(static_cast<PangoAttrList*>(Attrs)) : pango_attr_list_new();
  PangoAttribute* font = pango_attr_font_desc_new(PD(Description));
  font->start_index = 0;
  font->end_index = PANGO_ATTR_INDEX_TO_TEXT_END;
  pango_attr_list_insert_before(attrs, font);
  GList* items = pango_itemize(static_cast<PangoContext*>(Context), Text, 0, Length, attrs, nullptr);
  for (GList* it = items; it; it = it->next) {
    auto* item = static_cast<PangoItem*>(it->data);
    Each(item);
    pango_item_free(item);
  }
  g_list_free(items);
  pango_attr_list_unref(attrs);
}

template <class TEach>
void ShapeLine(Pointer Context, Pointer Description, Pointer Attrs, const char* Text, int Length, TEach&& Each) {
  PangoGlyphString* glyphs = pango_glyph_string_new();
  ItemizeLine(Context, Description, Attrs, Text, Length, [&](PangoItem* Item) {
    pango_shape_item(Item, Text, Length, nullptr, glyphs, PANGO_SHAPE_NONE);
    Each(Item, glyphs);
  });
  pango_glyph_string_free(glyphs);
}

bool AsciiLetter(Char C) { return (C | 0x20) >= 'a' && (C | 0x20) <= 'z'; }

// Sets of printable ASCII characters: bit c - 0x20 of two words.
void AddChar(uint64_t* Mask, unsigned C) { Mask[(C - 0x20) >> 6] |= uint64_t(1) << ((C - 0x20) & 63); }
bool HasChar(const uint64_t* Mask, unsigned C) { return (Mask[(C - 0x20) >> 6] >> ((C - 0x20) & 63) & 1) != 0; }

// How a layout shapes an item of a font, script and language, left to right and
// with no features of its own: the shaper called as the layout calls it for
// printable ASCII the font has (the layout's own font functions only stand in
// for characters a font lacks).
struct TItemShaping {
  hb_font_t* Font = nullptr;
  hb_script_t Script = HB_SCRIPT_INVALID;
  hb_language_t Language = HB_LANGUAGE_INVALID;
  void Shape(const char* Text, int Length, hb_buffer_t* Buffer) const {
    hb_buffer_clear_contents(Buffer);
    hb_buffer_add_utf8(Buffer, Text, Length, 0, Length);
    hb_buffer_set_direction(Buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(Buffer, Script);
    hb_buffer_set_language(Buffer, Language);
    hb_buffer_set_flags(Buffer, hb_buffer_flags_t(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
    hb_shape(Font, Buffer, nullptr, 0);
  }
};

// The kerning of a first character with each second one, as measured.
struct TPairKerns {
  uint64_t Known[2] = {0, 0};
  uint64_t Failed[2] = {0, 0};  // pairs that did not come out a glyph each
  int32_t Of[95] = {};
};

}  // namespace

// What a layout in this font measures of the face's printable ASCII whose glyphs
// the face moves by single adjustments and the kerning of each pair alone
// (TJoins::Word), in the shaper's units: each character alone, and each pair's
// kerning (the pair less its two characters). Kept for text with letters
// (Latin script) and for text without (common script), which the face may
// position by other lookups or by its kern table.
struct TRasterFont::TWords {
  struct TScript {
    bool Made = false;
    // An item of this face and script as a layout makes it (nullptr: none), and
    // how its text is shaped.
    PangoItem* Item = nullptr;
    TItemShaping Shaping;
    uint64_t Usable[2] = {0, 0};  // drawn in this face and script (in Item)
    uint64_t Summed[2] = {0, 0};  // of those, in TJoins::Word and a glyph each alone
    uint64_t Known[2] = {0, 0};   // of Alone
    int32_t Alone[95] = {};
    std::unique_ptr<TPairKerns> Kerns[95];  // of a first character (made when first needed)
    // The widths of the characters around a stop, shaped as they stand, by
    // their text: the same few ("fil", "ffe") recur in word after word.
    std::unordered_map<std::string, Int64> Windows;
    ~TScript() {
      if (Item) pango_item_free(Item);
    }
  };
  TScript Scripts[2];  // Latin, common
  hb_buffer_t* Buffer = hb_buffer_create();
  // The face at its em size, whose advances are font units (TJoins::OneValue);
  // made when first needed, not where the font's own adjustments depend on its
  // size (device tables, variations).
  int8_t UnitsUsable = 0;  // 0 not yet known, 1 made, -1 not usable
  hb_font_t* Units = nullptr;
  // The kerning at this size of pairs by their value in font units.
  std::unordered_map<int32_t, int32_t> Scaled;
  ~TWords() {
    hb_buffer_destroy(Buffer);
    if (Units) hb_font_destroy(Units);
  }
};

// ---- Fonts ----------------------------------------------------------------------------------

TRasterFont::TRasterFont(TRasterFontSet* Set, const TRasterFontRequest& Request) : FSet(Set), FRequest(Request) {
  PangoFontDescription* d = pango_font_description_new();
  const std::string fam = ToUTF8(Request.Family);
  pango_font_description_set_family(d, fam.c_str());
  pango_font_description_set_weight(d, PangoWeight(std::clamp(Request.Weight, 100, 1000)));
  pango_font_description_set_stretch(d, PangoStretch(std::clamp(Request.Stretch, 1, 9) - 1));
  pango_font_description_set_style(d, Request.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  const double size = std::isfinite(Request.Size) ? std::clamp(Request.Size, kMinSize, kMaxSize) : 16;
  FRequest.Size = size;
  pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
  FDescription = d;
}

TRasterFont::~TRasterFont() {
  if (FFace) g_object_unref(FFace);
  pango_font_description_free(PD(FDescription));
}

Pointer TRasterFont::Face() const {
  if (!FFace)
    FFace = pango_font_map_load_font(static_cast<PangoFontMap*>(FSet->FontMap()),
                                     static_cast<PangoContext*>(FSet->Context(false)), PD(FDescription));
  return FFace;
}

namespace {

// Big-endian reads inside a table, 0 past its end.
struct TTable {
  hb_blob_t* Blob;
  const Byte* Data;
  unsigned Length;
  TTable(hb_face_t* Face, hb_tag_t Tag) : Blob(hb_face_reference_table(Face, Tag)) {
    Data = reinterpret_cast<const Byte*>(hb_blob_get_data(Blob, &Length));
  }
  ~TTable() { hb_blob_destroy(Blob); }
  bool Has(unsigned Size) const { return Data && Length >= Size; }
  Integer U16(unsigned At) const { return At + 2 <= Length ? Integer(Data[At] << 8 | Data[At + 1]) : 0; }
  Integer S16(unsigned At) const { return Integer(int16_t(uint16_t(U16(At)))); }
  unsigned U32(unsigned At) const { return unsigned(U16(At)) << 16 | unsigned(U16(At + 2)); }
};

}  // namespace

TRasterFaceMetrics TRasterFont::Metrics() const {
  TRasterFaceMetrics m;
  PangoFont* font = static_cast<PangoFont*>(Face());
  hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr;
  if (!hb) {
    m.Ascent = 800;
    m.Descent = 200;
    m.UnderlinePosition = -100;
    m.UnderlineThickness = 50;
    m.StrikeoutPosition = 300;
    m.StrikeoutThickness = 50;
    return m;
  }
  hb_face_t* face = hb_font_get_face(hb);
  const TTable head(face, HB_TAG('h', 'e', 'a', 'd')), hhea(face, HB_TAG('h', 'h', 'e', 'a')),
      os2(face, HB_TAG('O', 'S', '/', '2')), post(face, HB_TAG('p', 'o', 's', 't'));
  const Integer upem = head.U16(18);
  m.UnitsPerEm = upem >= 16 && upem <= 16384 ? upem : 1000;
  if (os2.Has(78)) {
    const bool typo = (os2.U16(62) & 0x80) != 0;
    m.Ascent = typo ? os2.S16(68) : os2.U16(74);
    m.Descent = typo ? -os2.S16(70) : os2.U16(76);
    // Without typographic metrics the gap is the external leading: what the
    // hhea line spacing adds beyond the Windows ascent and descent.
    const Integer hheaSpacing = hhea.Has(10) ? hhea.S16(4) - hhea.S16(6) + hhea.S16(8) : 0;
    m.LineGap = typo ? os2.S16(72) : std::max<Integer>(0, hheaSpacing - (m.Ascent + m.Descent));
  } else if (hhea.Has(10)) {
    m.Ascent = hhea.S16(4);
    m.Descent = -hhea.S16(6);
    m.LineGap = hhea.S16(8);
  } else {
    m.Ascent = m.UnitsPerEm * 4 / 5;
    m.Descent = m.UnitsPerEm / 5;
  }
  if (post.Has(12) && post.S16(10) > 0) {
    m.UnderlinePosition = post.S16(8);
    m.UnderlineThickness = post.S16(10);
  } else {
    m.UnderlinePosition = -m.UnitsPerEm / 10;
    m.UnderlineThickness = std::max(1, m.UnitsPerEm / 20);
  }
  if (os2.Has(30) && os2.S16(26) > 0) {
    m.StrikeoutThickness = os2.S16(26);
    m.StrikeoutPosition = os2.S16(28);
  } else {
    m.StrikeoutThickness = m.UnderlineThickness;
    m.StrikeoutPosition = m.Ascent / 3;
  }
  return m;
}

String TRasterFont::FaceFamily() const {
  auto* f = static_cast<PangoFont*>(Face());
  if (!f || !PANGO_IS_FC_FONT(f)) return {};
  return FamilyOf(pango_fc_font_get_pattern(PANGO_FC_FONT(f)));
}

String TRasterFont::FaceFile() const {
  auto* f = static_cast<PangoFont*>(Face());
  FcChar8* file = nullptr;
  if (!f || !PANGO_IS_FC_FONT(f) ||
      FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(f)), FC_FILE, 0, &file) != FcResultMatch)
    return {};
  return UTF8ToString(reinterpret_cast<const char*>(file));
}

bool TRasterFont::UseFace(TRasterGlyphRun& Run) const {
  auto* f = static_cast<PangoFont*>(Face());
  hb_font_t* hb = f ? pango_font_get_hb_font(f) : nullptr;
  if (!hb) return false;
  Run.Font = f;
  Run.EmSize = FRequest.Size;
  if (Run.Advances.size() != Run.Glyphs.size()) {
    int xs = 0, ys = 0;
    hb_font_get_scale(hb, &xs, &ys);
    const double k = xs != 0 ? FRequest.Size / std::abs(double(xs)) : 0;
    Run.Advances.resize(Run.Glyphs.size());
    for (size_t i = 0; i < Run.Glyphs.size(); ++i) Run.Advances[i] = hb_font_get_glyph_h_advance(hb, Run.Glyphs[i]) * k;
  }
  return true;
}

namespace {

// Feature tags no shaper applies unless asked (or, for fractions, unless the
// text holds a fraction slash, U+2044): lookups reached only through them never
// run on plain text. Any other feature (the ones on by default for some script,
// private and unknown ones) counts as applied.
bool AskedOnly(hb_tag_t T) {
  static const hb_tag_t kAsked[] = {
      HB_TAG('a', 'a', 'l', 't'), HB_TAG('a', 'f', 'r', 'c'), HB_TAG('c', '2', 'p', 'c'), HB_TAG('c', '2', 's', 'c'),
      HB_TAG('c', 'a', 's', 'e'), HB_TAG('c', 'p', 'c', 't'), HB_TAG('d', 'l', 'i', 'g'), HB_TAG('d', 'n', 'o', 'm'),
      HB_TAG('e', 'x', 'p', 't'), HB_TAG('f', 'r', 'a', 'c'), HB_TAG('n', 'u', 'm', 'r'),
      HB_TAG('f', 'a', 'l', 't'), HB_TAG('f', 'w', 'i', 'd'), HB_TAG('h', 'a', 'l', 't'), HB_TAG('h', 'i', 's', 't'),
      HB_TAG('h', 'k', 'n', 'a'), HB_TAG('h', 'l', 'i', 'g'), HB_TAG('h', 'n', 'g', 'l'), HB_TAG('h', 'o', 'j', 'o'),
      HB_TAG('h', 'w', 'i', 'd'), HB_TAG('i', 't', 'a', 'l'), HB_TAG('j', 'a', 'l', 't'), HB_TAG('j', 'p', '0', '4'),
      HB_TAG('j', 'p', '7', '8'), HB_TAG('j', 'p', '8', '3'), HB_TAG('j', 'p', '9', '0'), HB_TAG('l', 'f', 'b', 'd'),
      HB_TAG('l', 'n', 'u', 'm'), HB_TAG('m', 'g', 'r', 'k'), HB_TAG('n', 'a', 'l', 't'), HB_TAG('n', 'l', 'c', 'k'),
      HB_TAG('o', 'n', 'u', 'm'), HB_TAG('o', 'p', 'b', 'd'), HB_TAG('o', 'r', 'd', 'n'), HB_TAG('o', 'r', 'n', 'm'),
      HB_TAG('p', 'a', 'l', 't'), HB_TAG('p', 'c', 'a', 'p'), HB_TAG('p', 'k', 'n', 'a'), HB_TAG('p', 'n', 'u', 'm'),
      HB_TAG('p', 'w', 'i', 'd'), HB_TAG('q', 'w', 'i', 'd'), HB_TAG('r', 't', 'b', 'd'), HB_TAG('r', 'u', 'b', 'y'),
      HB_TAG('s', 'a', 'l', 't'), HB_TAG('s', 'i', 'n', 'f'), HB_TAG('s', 'i', 'z', 'e'), HB_TAG('s', 'm', 'c', 'p'),
      HB_TAG('s', 'm', 'p', 'l'), HB_TAG('s', 's', 't', 'y'), HB_TAG('s', 'u', 'b', 's'), HB_TAG('s', 'u', 'p', 's'),
      HB_TAG('s', 'w', 's', 'h'), HB_TAG('t', 'i', 't', 'l'), HB_TAG('t', 'n', 'a', 'm'), HB_TAG('t', 'n', 'u', 'm'),
      HB_TAG('t', 'r', 'a', 'd'), HB_TAG('t', 'w', 'i', 'd'), HB_TAG('u', 'n', 'i', 'c'), HB_TAG('v', 'a', 'l', 't'),
      HB_TAG('v', 'e', 'r', 't'), HB_TAG('v', 'h', 'a', 'l'), HB_TAG('v', 'k', 'n', 'a'), HB_TAG('v', 'k', 'r', 'n'),
      HB_TAG('v', 'p', 'a', 'l'), HB_TAG('v', 'r', 't', '2'), HB_TAG('z', 'e', 'r', 'o')};
  const auto digit = [](unsigned C) { return C >= '0' && C <= '9'; };
  // Stylistic sets (ss01 .. ss20) and character variants (cv01 .. cv99).
  if (((T >> 24 == 's' && (T >> 16 & 255) == 's') || (T >> 24 == 'c' && (T >> 16 & 255) == 'v')) &&
      digit(T >> 8 & 255) && digit(T & 255))
    return true;
  return std::find(std::begin(kAsked), std::end(kAsked), T) != std::end(kAsked);
}

// Steps left for reading a face's layout tables: a damaged or hostile font may
// point many records at one long list; once they are spent every answer is the
// cautious one.
struct TReadBudget {
  Int64 Left = Int64(1) << 24;
  bool Spend(unsigned N) { return (Left -= Int64(N) + 1) >= 0; }
};

std::vector<hb_tag_t> FeatureTags(hb_face_t* Face, hb_tag_t Table) {
  std::vector<hb_tag_t> tags(hb_ot_layout_table_get_feature_tags(Face, Table, 0, nullptr, nullptr));
  unsigned n = unsigned(tags.size());
  hb_ot_layout_table_get_feature_tags(Face, Table, 0, &n, tags.data());
  tags.resize(n);
  return tags;
}

// The lookups of a layout table that plain text may run: those of the features
// not in AskedOnly, and of every required feature whatever its tag. Unkerned
// (if given) receives those reached through a feature not tagged kern.
void AppliedLookups(hb_face_t* Face, hb_tag_t Table, hb_set_t* Lookups, TReadBudget& Budget,
                    hb_set_t* Unkerned = nullptr) {
  const std::vector<hb_tag_t> tags = FeatureTags(Face, Table);
  const auto addFeature = [&](unsigned Feature) {
    const unsigned count = hb_ot_layout_feature_get_lookups(Face, Table, Feature, 0, nullptr, nullptr);
    if (!Budget.Spend(count)) return;
    std::vector<unsigned> list(count);
    unsigned n = unsigned(list.size());
    hb_ot_layout_feature_get_lookups(Face, Table, Feature, 0, &n, list.data());
    const bool kern = Feature < tags.size() && tags[Feature] == HB_TAG('k', 'e', 'r', 'n');
    for (unsigned i = 0; i < n; ++i) {
      hb_set_add(Lookups, list[i]);
      if (Unkerned && !kern) hb_set_add(Unkerned, list[i]);
    }
  };
  for (unsigned i = 0; i < tags.size() && Budget.Left >= 0; ++i)
    if (!AskedOnly(tags[i])) addFeature(i);
  const unsigned scripts = hb_ot_layout_table_get_script_tags(Face, Table, 0, nullptr, nullptr);
  for (unsigned s = 0; s < scripts && Budget.Spend(0); ++s) {
    const unsigned langs = hb_ot_layout_script_get_language_tags(Face, Table, s, 0, nullptr, nullptr);
    if (!Budget.Spend(langs)) return;
    for (unsigned l = 0; l <= langs; ++l) {
      unsigned feature = 0;
      const unsigned lang = l == langs ? HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX : l;
      if (hb_ot_layout_language_get_required_feature(Face, Table, s, lang, &feature, nullptr)) addFeature(feature);
    }
  }
}

// Where the coverage table at At lists Glyph: its coverage index, -1 where it
// is not listed, -2 for a form it cannot read.
Integer CoverageIndex(const TTable& T, unsigned At, hb_codepoint_t Glyph, TReadBudget& Budget) {
  const Integer format = T.U16(At);
  const unsigned count = unsigned(T.U16(At + 2));
  if (!Budget.Spend(count)) return -2;
  if (format == 1) {
    for (unsigned i = 0; i < count; ++i)
      if (hb_codepoint_t(T.U16(At + 4 + 2 * i)) == Glyph) return Integer(i);
    return -1;
  }
  if (format == 2) {
    for (unsigned i = 0; i < count; ++i) {
      const hb_codepoint_t first = hb_codepoint_t(T.U16(At + 4 + 6 * i));
      if (first <= Glyph && Glyph <= hb_codepoint_t(T.U16(At + 6 + 6 * i)))
        return T.U16(At + 8 + 6 * i) + Integer(Glyph - first);
    }
    return -1;
  }
  return -2;
}

// A lookup of a layout table: its type (that of an extension's subtables) and
// where its subtables start.
struct TLookupAt {
  Integer Type = 0;
  Integer Flags = 0;
  std::vector<unsigned> Subtables;
};

TLookupAt ReadLookup(const TTable& T, unsigned Index, Integer Extension, TReadBudget& Budget) {
  TLookupAt r;
  const unsigned list = unsigned(T.U16(8));
  const unsigned lookup = list + unsigned(T.U16(list + 2 + 2 * Index));
  r.Type = T.U16(lookup);
  r.Flags = T.U16(lookup + 2);
  const bool extension = r.Type == Extension;
  const unsigned subtables = unsigned(T.U16(lookup + 4));
  if (!Budget.Spend(subtables)) {
    r.Type = 0;  // read as a lookup of no known type: it reaches what it lists
    return r;
  }
  for (unsigned i = 0; i < subtables; ++i) {
    unsigned sub = lookup + unsigned(T.U16(lookup + 6 + 2 * i));
    if (extension) {
      // The subtables of an extension share the type they stand in for.
      if (i == 0) r.Type = T.U16(sub + 2);
      sub += T.U32(sub + 4);
    }
    r.Subtables.push_back(sub);
  }
  return r;
}

// Whether a class-based context subtable (format 2 of a context or chained
// context lookup) has a rule position of class 0, which matches every glyph its
// class table leaves out: the collected glyphs do not hold those.
bool MatchesUnlisted(const TTable& T, unsigned Sub, bool Chained, TReadBudget& Budget) {
  if (T.U16(Sub) != 2) return false;
  const unsigned sets = unsigned(T.U16(Sub + (Chained ? 10 : 6)));
  if (!Budget.Spend(sets)) return true;
  for (unsigned i = 0; i < sets; ++i) {
    const unsigned off = unsigned(T.U16(Sub + (Chained ? 12 : 8) + 2 * i));
    if (off == 0) continue;
    const unsigned set = Sub + off;
    const unsigned rules = unsigned(T.U16(set));
    for (unsigned k = 0; k < rules; ++k) {
      if (!Budget.Spend(8)) return true;
      unsigned at = set + unsigned(T.U16(set + 2 + 2 * k));
      // Chained: backtrack, input (less the first) and lookahead, each after its
      // count; plain: the input count, the record count, then the input.
      const Integer parts = Chained ? 3 : 1;
      for (Integer p = 0; p < parts; ++p) {
        unsigned n = unsigned(T.U16(at));
        at += Chained ? 2 : 4;
        if ((!Chained || p == 1) && n > 0) --n;  // the input's first glyph is the covered one
        if (!Budget.Spend(n)) return true;
        for (unsigned j = 0; j < n; ++j, at += 2)
          if (T.U16(at) == 0) return true;
      }
    }
  }
  return false;
}

}  // namespace

// Per printable ASCII character (bit c - 0x20): whether its glyph is out of reach
// of every lookup plain text runs (Apart: text ending or starting in it shapes as
// its parts do apart), or reached only by pair kerning whose second glyph keeps
// its advance and by single adjustments (Pair: across a join only the two
// characters' own kerning acts). Both empty for a face whose layout the lookups
// do not say all of (AAT tables, feature variations, a kern table of other
// than pairs, context rules of class 0).
//
// Word: the characters a word may hold where the lookups move each glyph only
// by itself and by the next glyph (single adjustments, pair kerning whose second
// glyph keeps its advance, the kern table's pairs), so that the word shapes as
// its characters and each pair's kerning add up; no other lookup starts at their
// glyphs, except ones that need a pair of them next to each other: Stops[c]
// holds the characters that may not follow c in such a word. Empty for a face
// whose layout the tables do not say all of (AAT tables, feature variations,
// a kern table of other than pairs).
//
// OneValue: the characters after which the kerning of a pair of Word
// characters comes from one value of the face at most (one pair-kerning lookup
// covers the first, or the kern table of one subtable; the two never run
// together), so that the pair's kerning at any size is that value scaled, the
// same for every pair of the same value. Units keeps the kerning in font units
// of the pairs measured, for text with letters and for text without.
struct TRasterFont::TJoins {
  uint64_t Apart[2] = {0, 0};
  uint64_t Pair[2] = {0, 0};
  uint64_t Word[2] = {0, 0};
  uint64_t Stops[95][2] = {};
  uint64_t OneValue[2] = {0, 0};
  // Seconds[c]: the characters pair kerning may move c against when they
  // follow it (every one where the tables do not say): a pair of Word
  // characters outside it shapes as its two characters apart.
  uint64_t Seconds[95][2] = {};
  // LigatureReach: where not 0, the only lookups Stops stand for are ligatures
  // of Word characters, of 1 + LigatureReach components at most, whose glyphs
  // nothing but single adjustments and pair kerning reads: a word changes
  // around a stop only from the character before it to LigatureReach + 1
  // characters after it, which shaped alone as they stand come out as in the
  // word, but for the kerning of the last with the character after.
  uint8_t LigatureReach = 0;
  // Of Word, the characters no single adjustment moves: as wide alone as
  // their glyphs' advances.
  uint64_t Plain[2] = {0, 0};
  struct TUnits {
    hb_script_t Script = HB_SCRIPT_INVALID;
    hb_language_t Language = HB_LANGUAGE_INVALID;
    uint64_t Known[2] = {0, 0}, Failed[2] = {0, 0};  // of Alone
    int32_t Alone[95] = {};
    std::unique_ptr<TPairKerns> Kerns[95];
  };
  // Fonts of the face at every size share it, perhaps from other threads.
  mutable std::mutex Lock;
  mutable TUnits Units[2];
  static TJoins* Make(hb_font_t* Font);
};

namespace {

// Printable ASCII characters and their glyphs, in the order of the glyphs.
using TAsciiGlyphs = std::vector<std::pair<unsigned, hb_codepoint_t>>;

// The first of Ascii whose glyph is Glyph or after.
TAsciiGlyphs::const_iterator GlyphAt(const TAsciiGlyphs& Ascii, hb_codepoint_t Glyph) {
  return std::lower_bound(Ascii.begin(), Ascii.end(), Glyph,
                          [](const std::pair<unsigned, hb_codepoint_t>& P, hb_codepoint_t G) { return P.second < G; });
}

// The characters whose glyphs the coverage table at At lists (all of them for a
// form it cannot read).
void CoveredChars(const TTable& T, unsigned At, const TAsciiGlyphs& Ascii, uint64_t* Mask, TReadBudget& Budget) {
  const auto add = [&](hb_codepoint_t First, hb_codepoint_t Last) {
    for (auto it = GlyphAt(Ascii, First); it != Ascii.end() && it->second <= Last; ++it) AddChar(Mask, it->first);
  };
  const Integer format = T.U16(At);
  const unsigned count = unsigned(T.U16(At + 2));
  if (!Budget.Spend(count) || (format != 1 && format != 2)) return add(0, hb_codepoint_t(-1));
  for (unsigned i = 0; i < count; ++i)
    if (format == 1)
      add(hb_codepoint_t(T.U16(At + 4 + 2 * i)), hb_codepoint_t(T.U16(At + 4 + 2 * i)));
    else
      add(hb_codepoint_t(T.U16(At + 4 + 6 * i)), hb_codepoint_t(T.U16(At + 6 + 6 * i)));
}

// The pairs of the face's kern table as the shaper applies them: each pair of
// glyphs next to each other by itself. False for a table of other forms.
// Tables receives the number of subtables.
bool KernTablePairs(hb_face_t* Face, const TAsciiGlyphs& Ascii, uint64_t* Kerned, uint64_t (*Seconds)[2],
                    unsigned& Tables, TReadBudget& Budget) {
  const TTable kern(Face, HB_TAG('k', 'e', 'r', 'n'));
  Tables = 0;
  if (kern.Length == 0) return true;
  if (kern.U16(0) != 0) return false;  // the 32-bit version of other systems
  const unsigned tables = unsigned(kern.U16(2));
  Tables = tables;
  unsigned at = 4;
  for (unsigned t = 0; t < tables; ++t) {
    const unsigned pairs = unsigned(kern.U16(at + 6));
    if (kern.U16(at + 4) >> 8 != 0 || !Budget.Spend(pairs)) return false;
    // Most pairs are of glyphs past the last printable ASCII one.
    const hb_codepoint_t top = Ascii.empty() ? 0 : Ascii.back().second;
    for (unsigned i = 0; i < pairs; ++i) {
      const hb_codepoint_t left = hb_codepoint_t(kern.U16(at + 14 + 6 * i)),
                           right = hb_codepoint_t(kern.U16(at + 16 + 6 * i));
      const auto l0 = left <= top ? GlyphAt(Ascii, left) : Ascii.end();
      const auto r0 = right <= top ? GlyphAt(Ascii, right) : Ascii.end();
      for (auto l = l0; l != Ascii.end() && l->second == left; ++l) AddChar(Kerned, l->first);
      for (auto r = r0; r != Ascii.end() && r->second == right; ++r) AddChar(Kerned, r->first);
      for (auto l = l0; l != Ascii.end() && l->second == left; ++l)
        for (auto r = r0; r != Ascii.end() && r->second == right; ++r) AddChar(Seconds[l->first - 0x20], r->first);
    }
    // A long last table may overflow its 16-bit length.
    const unsigned length = unsigned(kern.U16(at + 2));
    if (t + 1 < tables && length < 14 + 6 * pairs) return false;
    at += length;
  }
  return true;
}

// The ligatures starting at printable ASCII a face makes (TJoins::LigatureReach):
// their glyphs and most components; Other where a rule of context needs a pair
// to start.
struct TLigatures {
  hb_set_t* Glyphs = hb_set_create();
  unsigned Components = 0;
  bool Other = false;
  TLigatures() = default;
  TLigatures(const TLigatures&) = delete;
  TLigatures& operator=(const TLigatures&) = delete;
  ~TLigatures() { hb_set_destroy(Glyphs); }
};

// Where a lookup of a layout table (Gpos or not) may act in a word of printable
// ASCII other than by moving a glyph by itself or the next: the characters it
// may start at whatever follows (into Starts), and the pairs it needs next to
// each other to start (into Stops), as TJoins::Word says; the ligatures those
// pairs start into Ligatures.
void WordStarts(const TTable& T, bool Gpos, const TLookupAt& L, const TAsciiGlyphs& Ascii, uint64_t* Starts,
                uint64_t (*Stops)[2], TLigatures& Ligatures, TReadBudget& Budget) {
  const auto stop = [&](const uint64_t* First, const uint64_t* Second) {
    for (const auto& f : Ascii)
      if (HasChar(First, f.first))
        for (const auto& n : Ascii)
          if (HasChar(Second, n.first)) AddChar(Stops[f.first - 0x20], n.first);
  };
  // Looking past base glyphs, a lookup may join glyphs apart in the text.
  const bool adjacent = (L.Flags & 2) == 0;
  for (const unsigned sub : L.Subtables) {
    const Integer format = T.U16(sub);
    const bool context = L.Type == (Gpos ? 7 : 5), chained = L.Type == (Gpos ? 8 : 6);
    if ((context || chained) && format == 3 && adjacent) {
      // A rule of coverages: it starts at the first input glyph where each of its
      // glyphs (backtrack, input, lookahead) is in the word.
      std::vector<unsigned> before, input, after;
      unsigned at = sub + 2;
      const auto read = [&](std::vector<unsigned>& Into) {
        const unsigned n = unsigned(T.U16(at));
        at += 2;
        if (!Budget.Spend(n)) return;
        for (unsigned i = 0; i < n; ++i, at += 2) Into.push_back(sub + unsigned(T.U16(at)));
      };
      if (chained) read(before);
      if (context) {
        const unsigned n = unsigned(T.U16(at));
        at += 4;  // the glyph count, then the count of lookup records
        if (Budget.Spend(n))
          for (unsigned i = 0; i < n; ++i, at += 2) input.push_back(sub + unsigned(T.U16(at)));
      } else {
        read(input);
        read(after);
      }
      if (input.empty() || Budget.Left < 0) {
        for (const auto& [c, g] : Ascii) AddChar(Starts, c);
        continue;
      }
      // The characters each glyph of the rule may be, in text order.
      std::vector<std::array<uint64_t, 2>> sets(before.size() + input.size() + after.size());
      bool possible = true;
      for (size_t i = 0; i < sets.size() && possible; ++i) {
        const unsigned cov = i < before.size() ? before[before.size() - 1 - i]
                             : i < before.size() + input.size() ? input[i - before.size()]
                                                                : after[i - before.size() - input.size()];
        CoveredChars(T, cov, Ascii, sets[i].data(), Budget);
        possible = sets[i][0] != 0 || sets[i][1] != 0;
      }
      if (!possible) continue;
      const size_t first = before.size();
      Ligatures.Other = Ligatures.Other || sets.size() > 1;
      if (sets.size() == 1)
        Starts[0] |= sets[0][0], Starts[1] |= sets[0][1];
      else if (first + 1 < sets.size())
        stop(sets[first].data(), sets[first + 1].data());
      else
        stop(sets[first - 1].data(), sets[first].data());
      continue;
    }
    if (!Gpos && L.Type == 4 && format == 1 && adjacent) {
      // Ligatures start at their first component where the second follows it.
      const unsigned cov = sub + unsigned(T.U16(sub + 2)), sets = unsigned(T.U16(sub + 4));
      for (const auto& [c, g] : Ascii) {
        const Integer k = CoverageIndex(T, cov, g, Budget);
        if (k == -1) continue;
        if (k < 0 || unsigned(k) >= sets) {
          AddChar(Starts, c);
          continue;
        }
        const unsigned set = sub + unsigned(T.U16(sub + 6 + 2 * unsigned(k)));
        const unsigned ligatures = unsigned(T.U16(set));
        if (!Budget.Spend(ligatures)) {
          AddChar(Starts, c);
          continue;
        }
        for (unsigned i = 0; i < ligatures; ++i) {
          const unsigned lig = set + unsigned(T.U16(set + 2 + 2 * i));
          if (T.U16(lig + 2) < 2) {
            AddChar(Starts, c);
            continue;
          }
          const unsigned components = unsigned(T.U16(lig + 2));
          hb_set_add(Ligatures.Glyphs, hb_codepoint_t(T.U16(lig)));
          Ligatures.Components = std::max(Ligatures.Components, components);
          const hb_codepoint_t second = hb_codepoint_t(T.U16(lig + 4));
          for (auto it = GlyphAt(Ascii, second); it != Ascii.end() && it->second == second; ++it)
            AddChar(Stops[c - 0x20], it->first);
        }
      }
      continue;
    }
    // Otherwise the lookup starts at the glyphs of its first coverage, where
    // the forms the shaper reads keep it.
    bool known;
    if (Gpos)
      known = ((L.Type == 1 || L.Type == 2 || L.Type == 7 || L.Type == 8) && (format == 1 || format == 2)) ||
              (L.Type >= 3 && L.Type <= 6 && format == 1);
    else
      known = ((L.Type == 1 || L.Type == 5 || L.Type == 6) && (format == 1 || format == 2)) ||
              (((L.Type >= 2 && L.Type <= 4) || L.Type == 8) && format == 1);
    if (known)
      CoveredChars(T, sub + unsigned(T.U16(sub + 2)), Ascii, Starts, Budget);
    else
      for (const auto& [c, g] : Ascii) AddChar(Starts, c);
  }
}

// The glyph to class map of a class table as the shaper reads it, for the
// glyphs of Ascii in their order; false for a form or an order it may read
// otherwise (a search of unsorted ranges).
bool AsciiClasses(const TTable& T, unsigned At, const TAsciiGlyphs& Ascii, std::vector<unsigned>& Classes,
                  TReadBudget& Budget) {
  Classes.assign(Ascii.size(), 0);
  const Integer format = T.U16(At);
  if (format == 1) {
    const unsigned start = unsigned(T.U16(At + 2)), count = unsigned(T.U16(At + 4));
    if (!Budget.Spend(count) || Int64(At) + 6 + 2 * Int64(count) > T.Length) return false;
    for (size_t i = 0; i < Ascii.size(); ++i)
      if (Ascii[i].second >= start && Ascii[i].second - start < count)
        Classes[i] = unsigned(T.U16(At + 6 + 2 * (Ascii[i].second - start)));
    return true;
  }
  if (format != 2) return false;
  const unsigned ranges = unsigned(T.U16(At + 2));
  if (!Budget.Spend(ranges) || Int64(At) + 4 + 6 * Int64(ranges) > T.Length) return false;
  // Both in glyph order: one walk.
  Int64 last = -1;
  size_t i = 0;
  for (unsigned r = 0; r < ranges; ++r) {
    const unsigned at = At + 4 + 6 * r;
    const Int64 first = T.U16(at), end = T.U16(at + 2);
    if (first <= last || end < first) return false;
    last = end;
    while (i < Ascii.size() && Ascii[i].second < first) ++i;
    for (; i < Ascii.size() && Ascii[i].second <= end; ++i) Classes[i] = unsigned(T.U16(at + 4));
  }
  return true;
}

// The coverage indexes of the glyphs of Ascii in a coverage table (-1 for a
// glyph it does not list); false for a form or an order the shaper may read
// otherwise.
bool AsciiCoverage(const TTable& T, unsigned At, const TAsciiGlyphs& Ascii, std::vector<Integer>& Index,
                   TReadBudget& Budget) {
  Index.assign(Ascii.size(), -1);
  const Integer format = T.U16(At);
  const unsigned count = unsigned(T.U16(At + 2));
  const unsigned size = format == 1 ? 2 : 6;
  if ((format != 1 && format != 2) || !Budget.Spend(count) || Int64(At) + 4 + Int64(size) * count > T.Length)
    return false;
  Int64 last = -1;
  size_t i = 0;
  for (unsigned k = 0; k < count; ++k) {
    const unsigned at = At + 4 + size * k;
    const Int64 first = T.U16(at), end = format == 1 ? first : T.U16(at + 2);
    if (first <= last || end < first) return false;
    last = end;
    while (i < Ascii.size() && Ascii[i].second < first) ++i;
    for (; i < Ascii.size() && Ascii[i].second <= end; ++i)
      Index[i] = format == 1 ? Integer(k) : T.U16(at + 4) + Integer(Ascii[i].second - first);
  }
  return true;
}

// The characters a pair-kerning subtable whose second glyphs keep their
// values may move against each first character it covers (into Seconds): the
// second glyphs its pair set lists, or those of the classes whose values are
// not all zero; every character where it cannot be read as the shaper does.
void PairSeconds(const TTable& T, unsigned Sub, const TAsciiGlyphs& Ascii, uint64_t (*Seconds)[2],
                 TReadBudget& Budget) {
  std::vector<Integer> index;
  const Integer format = T.U16(Sub);
  const bool covered = AsciiCoverage(T, Sub + unsigned(T.U16(Sub + 2)), Ascii, index, Budget);
  const Int64 record = 2 * Int64(std::popcount(unsigned(T.U16(Sub + 4))) + std::popcount(unsigned(T.U16(Sub + 6))));
  std::vector<unsigned> classes1, classes2;
  const bool classed = format == 2 && AsciiClasses(T, Sub + unsigned(T.U16(Sub + 8)), Ascii, classes1, Budget) &&
                       AsciiClasses(T, Sub + unsigned(T.U16(Sub + 10)), Ascii, classes2, Budget);
  const Int64 count1 = T.U16(Sub + 12), count2 = T.U16(Sub + 14);
  std::unordered_map<unsigned, std::array<uint64_t, 2>> rows;
  for (size_t i = 0; i < Ascii.size(); ++i) {
    uint64_t* into = Seconds[Ascii[i].first - 0x20];
    if (covered && index[i] < 0) continue;
    if (!covered || (format == 1 && index[i] >= T.U16(Sub + 8)) || (format == 2 && !classed) ||
        (format != 1 && format != 2)) {
      into[0] = into[1] = ~uint64_t(0);
      continue;
    }
    if (format == 1) {
      const Int64 set = Sub + Int64(T.U16(Sub + 10 + 2 * unsigned(index[i])));
      const Int64 n = T.U16(unsigned(set));
      if (!Budget.Spend(unsigned(n)) || set + 2 + n * (2 + record) > T.Length) {
        into[0] = into[1] = ~uint64_t(0);
        continue;
      }
      for (Int64 k = 0; k < n; ++k) {
        const hb_codepoint_t second = hb_codepoint_t(T.U16(unsigned(set + 2 + k * (2 + record))));
        for (auto it = GlyphAt(Ascii, second); it != Ascii.end() && it->second == second; ++it)
          AddChar(into, it->first);
      }
      continue;
    }
    // The shaper kerns no pair of a class beyond the counts.
    if (classes1[i] >= count1) continue;
    // Most first characters share their class with others: each row is read once.
    auto row = rows.find(classes1[i]);
    if (row == rows.end()) {
      std::array<uint64_t, 2> seconds{};
      bool readable = Budget.Spend(unsigned(Ascii.size()));
      for (size_t j = 0; j < Ascii.size() && readable; ++j) {
        if (classes2[j] >= count2) continue;
        const Int64 at = Sub + 16 + (Int64(classes1[i]) * count2 + classes2[j]) * record;
        readable = at + record <= T.Length;
        for (Int64 v = 0; v < record && readable; v += 2)
          if (T.U16(unsigned(at + v)) != 0) {
            AddChar(seconds.data(), Ascii[j].first);
            break;
          }
      }
      if (!readable) seconds = {~uint64_t(0), ~uint64_t(0)};
      row = rows.emplace(classes1[i], seconds).first;
    }
    into[0] |= row->second[0];
    into[1] |= row->second[1];
  }
}

}  // namespace

TRasterFont::TJoins* TRasterFont::TJoins::Make(hb_font_t* Font) {
  auto* joins = new TJoins;
  hb_face_t* face = hb_font_get_face(Font);
  for (hb_tag_t t : {HB_TAG('k', 'e', 'r', 'x'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('m', 'o', 'r', 't'),
                     HB_TAG('t', 'r', 'a', 'k')}) {
    hb_blob_t* b = hb_face_reference_table(face, t);
    const bool has = hb_blob_get_length(b) > 0;
    hb_blob_destroy(b);
    if (has) return joins;
  }
  const TTable gsub(face, HB_TAG('G', 'S', 'U', 'B')), gpos(face, HB_TAG('G', 'P', 'O', 'S'));
  // Version 1.1 may swap a feature's lookups under conditions.
  for (const TTable* t : {&gsub, &gpos})
    if (t->Length > 0 && t->U16(2) >= 1 && t->U32(10) != 0) return joins;
  TAsciiGlyphs ascii;
  for (unsigned c = 0x21; c < 0x7F; ++c) {
    hb_codepoint_t g = 0;
    if (hb_font_get_nominal_glyph(Font, c, &g) && g != 0) ascii.emplace_back(c, g);
  }
  std::sort(ascii.begin(), ascii.end(), [](const auto& A, const auto& B) { return A.second < B.second; });
  TReadBudget budget;
  // Of its own, so that reading pairs never costs the rest its answers.
  TReadBudget seconds;
  // The kern table is applied where the positioning table has no kerning for
  // the text's script: its pairs count as pair kerning.
  uint64_t kerned[2] = {0, 0};
  unsigned kernTables = 0;
  if (!KernTablePairs(face, ascii, kerned, joins->Seconds, kernTables, budget)) return joins;
  uint64_t starts[2] = {0, 0};
  hb_set_t* reached = hb_set_create();  // by any lookup but kerning pairs and single adjustments
  hb_set_t* paired = hb_set_create();   // by those
  hb_set_t* lookups = hb_set_create();
  bool unlisted = false;
  const auto collect = [&](hb_tag_t Table, unsigned L, hb_set_t* Into) {
    hb_ot_layout_lookup_collect_glyphs(face, Table, L, Into, Into, Into, nullptr);
  };
  TLigatures ligatures;
  std::vector<unsigned> substitutions, unsimple;  // applied substitutions, positionings not simple
  AppliedLookups(face, HB_OT_TAG_GSUB, lookups, budget);
  for (hb_codepoint_t l = HB_SET_VALUE_INVALID; budget.Left >= 0 && hb_set_next(lookups, &l);) {
    substitutions.push_back(l);
    const TLookupAt at = ReadLookup(gsub, l, 7, budget);
    WordStarts(gsub, false, at, ascii, starts, joins->Stops, ligatures, budget);
    if (unlisted) continue;
    for (unsigned sub : at.Subtables) unlisted = unlisted || ((at.Type == 5 || at.Type == 6) &&
                                                              MatchesUnlisted(gsub, sub, at.Type == 6, budget));
    collect(HB_OT_TAG_GSUB, l, reached);
  }
  hb_set_clear(lookups);
  hb_set_t* unkerned = hb_set_create();  // lookups a feature not tagged kern runs
  hb_set_t* pairGlyphs = hb_set_create();
  hb_set_t* adjusted = hb_set_create();  // by single adjustments
  AppliedLookups(face, HB_OT_TAG_GPOS, lookups, budget, unkerned);
  // Pair-kerning lookups that reach printable ASCII, whether a feature other
  // than kern runs one of them, and the characters their first glyphs cover
  // (in one lookup, in more).
  unsigned pairLookups = 0;
  bool pairUnkerned = false;
  uint64_t firstOnce[2] = {0, 0}, firstMore[2] = {0, 0};
  for (hb_codepoint_t l = HB_SET_VALUE_INVALID; budget.Left >= 0 && hb_set_next(lookups, &l);) {
    const TLookupAt at = ReadLookup(gpos, l, 9, budget);
    // A pair that moves its second glyph also steps past it, so the next pair
    // would start after it: such kerning reaches more than the two characters,
    // as does one that looks past base glyphs for its second.
    bool simple = (at.Type == 1 || at.Type == 2) && (at.Flags & 2) == 0;
    for (unsigned sub : at.Subtables)
      if (at.Type == 2 && gpos.U16(sub + 6) != 0) simple = false;
    if (!simple) {
      WordStarts(gpos, true, at, ascii, starts, joins->Stops, ligatures, budget);
      unsimple.push_back(l);
    }
    if (simple && at.Type == 1) collect(HB_OT_TAG_GPOS, l, adjusted);
    if (simple && at.Type == 2) {
      hb_set_clear(pairGlyphs);
      collect(HB_OT_TAG_GPOS, l, pairGlyphs);
      if (std::any_of(ascii.begin(), ascii.end(), [&](const auto& A) { return hb_set_has(pairGlyphs, A.second); })) {
        ++pairLookups;
        pairUnkerned = pairUnkerned || hb_set_has(unkerned, l);
        uint64_t firsts[2] = {0, 0};
        for (unsigned sub : at.Subtables) CoveredChars(gpos, sub + unsigned(gpos.U16(sub + 2)), ascii, firsts, budget);
        for (unsigned sub : at.Subtables) PairSeconds(gpos, sub, ascii, joins->Seconds, seconds);
        for (unsigned w = 0; w < 2; ++w) {
          firstMore[w] |= firstOnce[w] & firsts[w];
          firstOnce[w] |= firsts[w];
        }
      }
    }
    if (unlisted) continue;
    if (at.Type >= 4 && at.Type <= 6) {
      // Mark attachment runs at a mark and looks back for its base: of its two
      // coverages only the marks' (the first) decides where it runs.
      uint64_t marks[2] = {0, 0};
      for (unsigned sub : at.Subtables) CoveredChars(gpos, sub + unsigned(gpos.U16(sub + 2)), ascii, marks, budget);
      for (const auto& [c, g] : ascii)
        if (HasChar(marks, c)) hb_set_add(reached, g);
      continue;
    }
    for (unsigned sub : at.Subtables)
      unlisted = unlisted || ((at.Type == 7 || at.Type == 8) && MatchesUnlisted(gpos, sub, at.Type == 8, budget));
    collect(HB_OT_TAG_GPOS, l, simple ? paired : reached);
  }
  if (budget.Left >= 0)
    for (const auto& [c, g] : ascii) {
      // Marks, ligatures and components may be passed over by a lookup.
      const hb_ot_layout_glyph_class_t cls = hb_ot_layout_get_glyph_class(face, g);
      if (cls != HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED && cls != HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH) continue;
      if (!HasChar(starts, c)) AddChar(joins->Word, c);
      if (!HasChar(starts, c) && !hb_set_has(adjusted, g)) AddChar(joins->Plain, c);
      if (unlisted || hb_set_has(reached, g)) continue;
      AddChar(joins->Pair, c);
      if (!hb_set_has(paired, g) && !HasChar(kerned, c)) AddChar(joins->Apart, c);
    }
  if (seconds.Left < 0)
    for (auto& c : joins->Seconds) c[0] = c[1] = ~uint64_t(0);
  // The kern table runs only where the positioning table has no kern feature
  // for the text, so never together with a lookup that only kern features run.
  if (budget.Left >= 0 && kernTables <= 1 && !(pairLookups > 0 && kernTables == 1 && pairUnkerned))
    for (unsigned w = 0; w < 2; ++w) joins->OneValue[w] = ~firstMore[w];
  // Ligatures of a pair of Word characters, whose glyphs no lookup reads but
  // single adjustments and pair kerning (nor a rule of class 0 that may), change
  // a word only within their reach: a word of Word characters holds no other
  // glyphs, so components of other glyphs never match.
  bool apart = budget.Left >= 0 && !unlisted && !ligatures.Other && ligatures.Components >= 2 &&
               ligatures.Components <= 16;
  hb_set_t* read = hb_set_create();
  for (const auto& [table, list] : {std::pair{HB_OT_TAG_GSUB, &substitutions}, std::pair{HB_OT_TAG_GPOS, &unsimple}})
    for (size_t i = 0; apart && i < list->size(); ++i) {
      hb_set_clear(read);
      collect(table, (*list)[i], read);
      for (hb_codepoint_t g = HB_SET_VALUE_INVALID; apart && hb_set_next(ligatures.Glyphs, &g);)
        apart = !hb_set_has(read, g);
    }
  hb_set_destroy(read);
  if (apart) joins->LigatureReach = uint8_t(ligatures.Components - 1);
  hb_set_destroy(adjusted);
  hb_set_destroy(pairGlyphs);
  hb_set_destroy(unkerned);
  hb_set_destroy(lookups);
  hb_set_destroy(paired);
  hb_set_destroy(reached);
  return joins;
}

namespace {
hb_user_data_key_t GFaceJoinsKey;
}  // namespace

const TRasterFont::TJoins* TRasterFont::Joins() const {
  if (FJoinsRead) return FJoins;
  FJoinsRead = true;
  auto* f = static_cast<PangoFont*>(Face());
  hb_font_t* hb = f ? pango_font_get_hb_font(f) : nullptr;
  if (!hb) return nullptr;
  // Features the configuration turns on for the face go to the shaper too.
  FcChar8* feature = nullptr;
  if (!PANGO_IS_FC_FONT(f) ||
      FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(f)), FC_FONT_FEATURES, 0, &feature) != FcResultNoMatch)
    return nullptr;
  // Kept with the face, for every size of it.
  hb_face_t* face = hb_font_get_face(hb);
  auto* joins = static_cast<TJoins*>(hb_face_get_user_data(face, &GFaceJoinsKey));
  if (!joins) {
    joins = TJoins::Make(hb);
    if (!hb_face_set_user_data(face, &GFaceJoinsKey, joins, [](void* P) { delete static_cast<TJoins*>(P); },
                               false)) {
      delete joins;
      joins = static_cast<TJoins*>(hb_face_get_user_data(face, &GFaceJoinsKey));
    }
  }
  FJoins = joins;
  return joins;
}

TRasterTextJoin TRasterFont::TextJoin(Char A, Char B) const {
  if (A <= 0x20 || A >= 0x7F || B <= 0x20 || B >= 0x7F) return rtjShaped;
  const TJoins* joins = Joins();
  if (!joins) return rtjShaped;
  if (HasChar(joins->Apart, A) && HasChar(joins->Apart, B)) return rtjApart;
  return HasChar(joins->Pair, A) && HasChar(joins->Pair, B) ? rtjPair : rtjShaped;
}

namespace {

// The width of Text (printable ASCII) shaped as an item's text: the shaper's
// units, or false where a character does not come out as a glyph of its own.
bool ItemWidth(const TItemShaping& Item, const char* Text, int Length, hb_buffer_t* Buffer, int32_t& Width) {
  Item.Shape(Text, Length, Buffer);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(Buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(Buffer, nullptr);
  if (n != unsigned(Length)) return false;
  Int64 w = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (info[i].cluster != i || info[i].codepoint == 0) return false;
    w += pos[i].x_advance;
  }
  if (w < INT32_MIN || w > INT32_MAX) return false;
  Width = int32_t(w);
  return true;
}

// The advance of C's glyph in Font: the width of C shaped alone where nothing
// but its advance places it (TJoins::Plain).
bool GlyphAdvance(hb_font_t* Font, Char C, int32_t& Width) {
  hb_codepoint_t g = 0;
  if (!hb_font_get_nominal_glyph(Font, C, &g) || g == 0) return false;
  Width = hb_font_get_glyph_h_advance(Font, g);
  return true;
}

// The width of Text (printable ASCII) shaped as an item's text, whatever glyphs
// it comes out as: what a layout of it measures where it makes that item of it.
Int64 ShapedItemWidth(const TItemShaping& Item, const char* Text, int Length, hb_buffer_t* Buffer) {
  Item.Shape(Text, Length, Buffer);
  unsigned n = 0;
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(Buffer, &n);
  Int64 w = 0;
  for (unsigned i = 0; i < n; ++i) w += pos[i].x_advance;
  return w;
}

}  // namespace

bool TRasterFont::UnitKern(Integer Script, Char A, Char B, int32_t& Units) const {
  TWords& words = *FWords;
  if (words.UnitsUsable == 0) {
    words.UnitsUsable = -1;
    auto* f = static_cast<PangoFont*>(Face());
    hb_font_t* hb = f ? pango_font_get_hb_font(f) : nullptr;
    unsigned coords = 0, xppem = 0, yppem = 0;
    if (hb) {
      hb_font_get_var_coords_normalized(hb, &coords);
      hb_font_get_ppem(hb, &xppem, &yppem);
    }
    if (!hb || coords != 0 || xppem != 0 || yppem != 0) return false;
    // A new font's scale is the em in font units.
    words.Units = hb_font_create(hb_font_get_face(hb));
    words.UnitsUsable = 1;
  }
  if (words.UnitsUsable < 0) return false;
  // Shaped as the layout's item is, in the face at its em size.
  TItemShaping units = words.Scripts[Script].Shaping;
  units.Font = words.Units;
  const auto width = [&](const char* T, int N, int32_t& W) { return ItemWidth(units, T, N, words.Buffer, W); };
  const std::lock_guard<std::mutex> lock(FJoins->Lock);
  TJoins::TUnits& u = FJoins->Units[Script];
  if (u.Script == HB_SCRIPT_INVALID) {
    u.Script = units.Script;
    u.Language = units.Language;
  } else if (u.Script != units.Script || u.Language != units.Language) {
    return false;
  }
  const auto alone = [&](Char C, int32_t& W) {
    if (HasChar(u.Failed, C)) return false;
    if (!HasChar(u.Known, C)) {
      const char t = char(C);
      if (!(HasChar(FJoins->Plain, C) && GlyphAdvance(units.Font, C, u.Alone[C - 0x20])) &&
          !width(&t, 1, u.Alone[C - 0x20])) {
        AddChar(u.Failed, C);
        return false;
      }
      AddChar(u.Known, C);
    }
    W = u.Alone[C - 0x20];
    return true;
  };
  std::unique_ptr<TPairKerns>& k = u.Kerns[A - 0x20];
  if (!k) k = std::make_unique<TPairKerns>();
  if (!HasChar(k->Known, B)) {
    const char t[2] = {char(A), char(B)};
    int32_t a = 0, b = 0, both = 0;
    if (HasChar(k->Failed, B) || !alone(A, a) || !alone(B, b) || !width(t, 2, both)) {
      AddChar(k->Failed, B);
      return false;
    }
    k->Of[B - 0x20] = both - a - b;
    AddChar(k->Known, B);
  }
  Units = k->Of[B - 0x20];
  return true;
}

bool TRasterFont::WordAdvance(const Char* Text, Integer Length, double& Width) const {
  if (!Text || Length <= 0) return false;
  bool latin = false;
  for (Integer i = 0; i < Length; ++i) {
    if (Text[i] <= 0x20 || Text[i] >= 0x7F) return false;
    latin = latin || AsciiLetter(Text[i]);
  }
  const TJoins* joins = Joins();
  if (!joins) return false;
  if (!FWords) FWords = std::make_unique<TWords>();
  TWords::TScript& s = FWords->Scripts[latin ? 0 : 1];
  if (!s.Made) {
    // The characters itemized together: the layout gives each its font alone,
    // and those it gives this face in this script are usable; the item they
    // come in is the one every text of them gets.
    s.Made = true;
    std::string text;
    for (Char c = 0x21; c < 0x7F; ++c)
      if (latin || !AsciiLetter(c)) text += char(c);
    PangoFont* face = static_cast<PangoFont*>(Face());
    ItemizeLine(FSet->Context(false), FDescription, nullptr, text.data(), Integer(text.size()), [&](PangoItem* Item) {
      const PangoAnalysis& a = Item->analysis;
      if (a.font != face || (a.level & 1) != 0 || a.script != (latin ? PANGO_SCRIPT_LATIN : PANGO_SCRIPT_COMMON) ||
          a.extra_attrs || PANGO_GRAVITY_IS_VERTICAL(a.gravity) || Item->num_chars != Item->length ||
          (s.Item && (a.language != s.Item->analysis.language || a.gravity != s.Item->analysis.gravity ||
                      a.flags != s.Item->analysis.flags)))
        return;
      if (!s.Item) {
        s.Item = pango_item_copy(Item);
        // The shaper's script is the ISO 15924 code, its language the item's.
        s.Shaping = {pango_font_get_hb_font(face), hb_script_t(g_unicode_script_to_iso15924(GUnicodeScript(a.script))),
                     hb_language_from_string(pango_language_to_string(a.language), -1)};
      }
      for (int i = 0; i < Item->length; ++i) AddChar(s.Usable, Char(text[size_t(Item->offset + i)]));
    });
    for (unsigned w = 0; w < 2; ++w) s.Summed[w] = s.Usable[w] & joins->Word[w];
  }
  if (!s.Item) return false;
  // Most words a page measures hold only characters and pairs measured
  // before and no stop: added up from the kept values alone. Anything else
  // takes the full way below, from the start.
  {
    Int64 w = 0;
    Integer i = 0;
    for (; i < Length; ++i) {
      const unsigned c = unsigned(Text[i]) - 0x20;
      if (!(s.Summed[c >> 6] >> (c & 63) & 1) || !(s.Known[c >> 6] >> (c & 63) & 1)) break;
      w += s.Alone[c];
      if (i + 1 == Length) continue;
      const unsigned n = unsigned(Text[i + 1]) - 0x20;
      if (joins->Stops[c][n >> 6] >> (n & 63) & 1) break;
      if (joins->Apart[c >> 6] >> (c & 63) & 1) continue;
      const TPairKerns* k = s.Kerns[c].get();
      if (!k || !(k->Known[n >> 6] >> (n & 63) & 1)) break;
      w += k->Of[n];
    }
    if (i == Length) {
      Width = double(w) / PANGO_SCALE;
      return true;
    }
  }
  bool summed = true;
  for (Integer i = 0; i < Length; ++i) {
    if (!HasChar(s.Usable, Text[i])) return false;
    summed = summed && HasChar(s.Summed, Text[i]);
  }
  // Text from First to Last as the item the layout makes of it, in the
  // shaper's units.
  const auto shapedUnits = [&](Integer First, Integer Last) {
    const Integer n = Last - First + 1;
    char t[64];
    std::string long_;
    char* p = t;
    if (n > Integer(sizeof t)) {
      long_.resize(size_t(n));
      p = long_.data();
    }
    for (Integer i = 0; i < n; ++i) p[i] = char(Text[First + i]);
    return ShapedItemWidth(s.Shaping, p, n, FWords->Buffer);
  };
  // A text the face may shape in context (ligatures, context rules) is shaped
  // as the item the layout makes of it.
  const auto shaped = [&] {
    Width = double(shapedUnits(0, Length - 1)) / PANGO_SCALE;
    return true;
  };
  if (!summed) return shaped();
  // Each character and each pair is measured once.
  const auto alone = [&](Char C, int32_t& W) {
    if (!HasChar(s.Known, C)) {
      const char t = char(C);
      if (!(HasChar(joins->Plain, C) && GlyphAdvance(s.Shaping.Font, C, s.Alone[C - 0x20])) &&
          !ItemWidth(s.Shaping, &t, 1, FWords->Buffer, s.Alone[C - 0x20])) {
        s.Summed[(C - 0x20) >> 6] &= ~(uint64_t(1) << ((C - 0x20) & 63));  // shaped from now on
        return false;
      }
      AddChar(s.Known, C);
    }
    W = s.Alone[C - 0x20];
    return true;
  };
  // The kerning of C then N, C alone being A wide.
  const auto kerning = [&](Char C, Char N, int32_t A, Int64& Kern) {
    Kern = 0;
    // No kerning starts at a glyph no lookup reaches.
    if (HasChar(joins->Apart, C)) return true;
    std::unique_ptr<TPairKerns>& k = s.Kerns[C - 0x20];
    if (!k) k = std::make_unique<TPairKerns>();
    if (!HasChar(k->Known, N)) {
      const char t[2] = {char(C), char(N)};
      int32_t b = 0, both = 0, units = 0;
      if (HasChar(k->Failed, N) || !alone(N, b)) return false;
      // A pair of one value kerns as every pair of that value at this size:
      // shaped only for the first of them, and not for a value of none, nor
      // for a pair no kerning reaches.
      const bool none = !HasChar(joins->Seconds[C - 0x20], N);
      const bool valued = !none && HasChar(joins->OneValue, C) && UnitKern(latin ? 0 : 1, C, N, units);
      const auto scaled = valued ? FWords->Scaled.find(units) : FWords->Scaled.end();
      Int64 kern = 0;
      if (none || (valued && units == 0)) {
        kern = 0;
      } else if (scaled != FWords->Scaled.end()) {
        kern = scaled->second;
      } else {
        if (!ItemWidth(s.Shaping, t, 2, FWords->Buffer, both)) {
          AddChar(k->Failed, N);
          return false;
        }
        kern = Int64(both) - A - b;
        if (kern < INT32_MIN || kern > INT32_MAX) return false;
        if (valued) FWords->Scaled.emplace(units, int32_t(kern));
      }
      k->Of[N - 0x20] = int32_t(kern);
      AddChar(k->Known, N);
    }
    Kern = k->Of[N - 0x20];
    return true;
  };
  const auto stopAt = [&](Integer I) { return I + 1 < Length && HasChar(joins->Stops[Text[I] - 0x20], Text[I + 1]); };
  const Integer reach = joins->LigatureReach;
  Int64 w = 0;
  for (Integer i = 0; i < Length;) {
    // A stop here (at the start) or next: the characters its ligature may
    // take and one on either side are shaped as they stand, stops within or
    // next to them widening them (TJoins::LigatureReach).
    const Integer stop = stopAt(i) ? i : stopAt(i + 1) ? i + 1 : -1;
    if (stop >= 0) {
      if (reach == 0) return shaped();
      Integer last = stop + reach + 1;
      for (Integer j = stop + 1; j <= last + 1 && j < Length; ++j)
        if (stopAt(j)) last = std::max(last, j + reach + 1);
      last = std::min(last, Length - 1);
      if (i == 0 && last == Length - 1) return shaped();
      std::string window(size_t(last - i + 1), '\0');
      for (Integer j = i; j <= last; ++j) window[size_t(j - i)] = char(Text[j]);
      auto kept = s.Windows.find(window);
      if (kept == s.Windows.end()) kept = s.Windows.emplace(std::move(window), shapedUnits(i, last)).first;
      w += kept->second;
      if (last + 1 < Length) {
        int32_t a = 0;
        Int64 kern = 0;
        if (!alone(Text[last], a) || !kerning(Text[last], Text[last + 1], a, kern)) return shaped();
        w += kern;
      }
      i = last + 1;
      continue;
    }
    const Char c = Text[i];
    int32_t a = 0;
    Int64 kern = 0;
    if (!alone(c, a)) return shaped();
    w += a;
    if (i + 1 < Length) {
      if (!kerning(c, Text[i + 1], a, kern)) return shaped();
      w += kern;
    }
    ++i;
  }
  Width = double(w) / PANGO_SCALE;
  return true;
}

void TRasterFont::ShapeInFace(const Char* Text, Integer Length, bool RTL, TRasterGlyphRun& Run) const {
  Run = TRasterGlyphRun{};
  Run.EmSize = FRequest.Size;
  Run.TextLength = std::max(0, Length);
  auto* f = static_cast<PangoFont*>(Face());
  hb_font_t* hb = f ? pango_font_get_hb_font(f) : nullptr;
  if (!hb || !Text || Length <= 0) return;
  Run.Font = f;
  Run.BidiLevel = RTL ? 1 : 0;
  hb_buffer_t* buf = hb_buffer_create();
  // Unpaired surrogates become the replacement character, as in layouts.
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(Text), Length, 0, Length);
  // Without RTL the script decides: a run of Hebrew comes out right to left.
  if (RTL) hb_buffer_set_direction(buf, HB_DIRECTION_RTL);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hb, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  int xs = 0, ys = 0;
  hb_font_get_scale(hb, &xs, &ys);
  // The shaper's units per em of this font.
  const double k = xs != 0 ? FRequest.Size / std::abs(double(xs)) : 0;
  Run.Glyphs.resize(n);
  Run.Advances.resize(n);
  Run.Offsets.resize(n);
  Run.Text.assign(Text, size_t(Length));
  Run.Clusters.resize(n);
  for (unsigned i = 0; i < n; ++i) {
    Run.Glyphs[i] = info[i].codepoint;
    Run.Clusters[i] = Integer(std::min<unsigned>(info[i].cluster, unsigned(Length)));
    Run.Advances[i] = pos[i].x_advance * k;
    Run.Offsets[i] = {pos[i].x_offset * k, -pos[i].y_offset * k};
  }
  hb_buffer_destroy(buf);
}

// ---- Layouts --------------------------------------------------------------------------------

namespace {
std::atomic<Int64> GLayoutsMade{0};
}  // namespace

Int64 TRasterTextLayout::Made() { return GLayoutsMade; }

TRasterTextLayout::TRasterTextLayout(TRasterFont* Font, const Char* Text, Integer Length) : FFont(Font) {
  ++GLayoutsMade;
  std::string utf8;
  IndexedUTF8(Text, std::max(Length, 0), utf8, FIndex);
  PangoLayout* l = pango_layout_new(static_cast<PangoContext*>(Font->Set()->Context(false)));
  pango_layout_set_auto_dir(l, FALSE);
  pango_layout_set_font_description(l, PD(Font->Description()));
  pango_layout_set_text(l, utf8.data(), Integer(utf8.size()));
  FLayout = l;
}

void TRasterTextLayout::SetText(const Char* Text, Integer Length) {
  std::string utf8;
  IndexedUTF8(Text, std::max(Length, 0), utf8, FIndex);
  pango_layout_set_text(PL(FLayout), utf8.data(), Integer(utf8.size()));
}

TRasterTextLayout::~TRasterTextLayout() {
  if (FAttrs) pango_attr_list_unref(static_cast<PangoAttrList*>(FAttrs));
  g_object_unref(FLayout);
}

Pointer TRasterTextLayout::Attrs() {
  if (!FAttrs) FAttrs = pango_attr_list_new();
  return FAttrs;
}

void TRasterTextLayout::SetRTL(bool Value) {
  if (Value == FRTL) return;
  FRTL = Value;
  // Lines take their direction from the context: the layout moves to the other one.
  PangoLayout* old = PL(FLayout);
  PangoLayout* l = pango_layout_new(static_cast<PangoContext*>(FFont->Set()->Context(Value)));
  pango_layout_set_auto_dir(l, FALSE);
  pango_layout_set_font_description(l, PD(FFont->Description()));
  pango_layout_set_text(l, pango_layout_get_text(old), -1);
  if (FAttrs) pango_layout_set_attributes(l, static_cast<PangoAttrList*>(FAttrs));
  g_object_unref(old);
  FLayout = l;
  Changed();
}

void TRasterTextLayout::ByteRange(Integer Start, Integer Count, int& B0, int& B1) const {
  const Integer n = Length();
  Start = std::clamp(Start, 0, n);
  Integer end = Count < 0 || Count > n - Start ? n : Start + Count;
  // An end inside a surrogate pair takes the whole character.
  if (end > 0 && end < n && FIndex[end] == FIndex[end - 1]) ++end;
  B0 = FIndex[Start];
  B1 = FIndex[end];
}

void TRasterTextLayout::AddAttribute(Pointer Attr, Integer Start, Integer Count) {
  auto* a = static_cast<PangoAttribute*>(Attr);
  int b0, b1;
  ByteRange(Start, Count, b0, b1);
  a->start_index = guint(b0);
  a->end_index = guint(b1);
  pango_attr_list_change(static_cast<PangoAttrList*>(Attrs()), a);
  pango_layout_set_attributes(PL(FLayout), static_cast<PangoAttrList*>(FAttrs));
}

namespace {

// Settings the shaper applies anyway: on by default, or off by default and only
// switched on when asked.
bool ShaperDefault(const TRasterFeature& F) {
  static const char kOn[][4] = {{'k', 'e', 'r', 'n'}, {'l', 'i', 'g', 'a'}, {'c', 'l', 'i', 'g'},
                                {'c', 'a', 'l', 't'}, {'c', 'c', 'm', 'p'}};
  static const char kOff[][4] = {{'l', 'n', 'u', 'm'}, {'p', 'n', 'u', 'm'}, {'o', 'n', 'u', 'm'},
                                 {'t', 'n', 'u', 'm'}};
  for (const auto& t : kOn)
    if (F.Value == 1 && std::memcmp(F.Tag, t, 4) == 0) return true;
  for (const auto& t : kOff)
    if (F.Value == 0 && std::memcmp(F.Tag, t, 4) == 0) return true;
  return false;
}

}  // namespace

void TRasterTextLayout::SetFeatures(const std::vector<TRasterFeature>& Features) {
  std::string s;
  for (const TRasterFeature& f : Features) {
    if (ShaperDefault(f)) continue;
    if (!s.empty()) s += ',';
    s.append(f.Tag, 4);
    s += '=';
    s += std::to_string(f.Value);
  }
  // Nothing beyond the shaper's defaults: no attribute to read for every run.
  if (s.empty() && !FHasFeatures) return;
  FHasFeatures = !s.empty();
  PangoAttribute* a = pango_attr_font_features_new(s.c_str());
  a->start_index = 0;
  a->end_index = PANGO_ATTR_INDEX_TO_TEXT_END;
  pango_attr_list_change(static_cast<PangoAttrList*>(Attrs()), a);
  pango_layout_set_attributes(PL(FLayout), static_cast<PangoAttrList*>(FAttrs));
}

void TRasterTextLayout::SetColor(Integer Start, Integer Count, const TRasterColor& Color) {
  auto ch = [](double v) { return guint16(std::lround(std::clamp(std::isfinite(v) ? v : 0, 0.0, 1.0) * 65535)); };
  AddAttribute(pango_attr_foreground_new(ch(Color.R), ch(Color.G), ch(Color.B)), Start, Count);
  AddAttribute(pango_attr_foreground_alpha_new(std::max<guint16>(ch(Color.A), 1)), Start, Count);
}

void TRasterTextLayout::SetWeight(Integer Start, Integer Count, Integer Weight) {
  AddAttribute(pango_attr_weight_new(PangoWeight(std::clamp(Weight, 100, 1000))), Start, Count);
}

void TRasterTextLayout::SetItalic(Integer Start, Integer Count, bool Italic) {
  AddAttribute(pango_attr_style_new(Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL), Start, Count);
}

void TRasterTextLayout::SetStrikethrough(Integer Start, Integer Count, bool Value) {
  AddAttribute(pango_attr_strikethrough_new(Value), Start, Count);
}

void TRasterTextLayout::SetMaxWidth(double Width) {
  FMaxWidth = Width;
  Changed();
}

void TRasterTextLayout::SetEllipsis(bool Value) {
  FEllipsis = Value;
  Changed();
}

void TRasterTextLayout::SetJustify(bool Value) {
  FJustify = Value;
  Changed();
}

void TRasterTextLayout::SetFirstBaseline(double Y) { FFirstBaseline = Y; }

void TRasterTextLayout::Changed() {
  PangoLayout* l = PL(FLayout);
  const bool box = std::isfinite(FMaxWidth) && FMaxWidth >= 0 && FMaxWidth < kMaxBox;
  const int w = box ? int(std::lround(FMaxWidth * PANGO_SCALE)) : -1;
  pango_layout_set_width(l, -1);
  pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_justify(l, FALSE);
  if (!box) return;
  if (FEllipsis) {
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    pango_layout_set_width(l, w);
  }
  // Justified without wrapping: only lines that fit are stretched.
  if (FJustify && Width() <= FMaxWidth) {
    pango_layout_set_width(l, w);
    pango_layout_set_justify(l, TRUE);
    pango_layout_set_justify_last_line(l, TRUE);
  }
}

double TRasterTextLayout::Advance() const {
  PangoLayout* l = PL(FLayout);
  const char* text = pango_layout_get_text(l);
  const int length = FIndex.back();
  // One line, left to right, nothing that lines or tabs change.
  bool plain = !FRTL && !FJustify && !FEllipsis;
  for (int i = 0; plain && i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Line and paragraph separators: 0x0A-0x0D, U+0085 (C2 85), U+2028/9 (E2 80 A8/A9).
    plain = c != 9 && !(c >= 10 && c <= 13) && !(c == 0xC2 && i + 1 < length && text[i + 1] == char(0x85)) &&
            !(c == 0xE2 && i + 2 < length && text[i + 1] == char(0x80) &&
              (text[i + 2] == char(0xA8) || text[i + 2] == char(0xA9)));
  }
  if (!plain) return Width(true);
  Int64 w = 0;
  ShapeLine(pango_layout_get_context(l), FFont->Description(), FAttrs, text, length,
            [&](PangoItem*, const PangoGlyphString* Glyphs) {
              for (int i = 0; i < Glyphs->num_glyphs; ++i) w += Glyphs->glyphs[i].geometry.width;
            });
  return double(w) / PANGO_SCALE;
}

double TRasterTextLayout::Width(bool TrailingSpace) const {
  PangoLayout* l = PL(FLayout);
  if (TrailingSpace && pango_layout_get_line_count(l) == 1) {
    // One line: the sum of its advances (in double, as long lines pass the fixed point).
    double w = 0;
    PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
    for (GSList* r = line->runs; r; r = r->next) {
      const PangoGlyphString* g = static_cast<PangoGlyphItem*>(r->data)->glyphs;
      for (int i = 0; i < g->num_glyphs; ++i) w += g->glyphs[i].geometry.width;
    }
    return w / PANGO_SCALE;
  }
  double best = 0;
  const char* text = pango_layout_get_text(l);
  for (GSList* it = pango_layout_get_lines_readonly(l); it; it = it->next) {
    auto* line = static_cast<PangoLayoutLine*>(it->data);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    double w = FromPango(logical.width);
    if (!TrailingSpace) {
      Integer end = line->start_index + line->length;
      while (end > line->start_index && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
      int* ranges = nullptr;
      int n = 0;
      w = 0;
      if (end > line->start_index) {
        pango_layout_line_get_x_ranges(line, line->start_index, end, &ranges, &n);
        if (n > 0) {
          int lo = ranges[0], hi = ranges[1];
          for (int k = 1; k < n; ++k) lo = std::min(lo, ranges[2 * k]), hi = std::max(hi, ranges[2 * k + 1]);
          w = FromPango(hi - lo);
        }
        g_free(ranges);
      }
    }
    best = std::max(best, w);
  }
  return best;
}

double TRasterTextLayout::Height() const {
  PangoRectangle logical;
  pango_layout_get_extents(PL(FLayout), nullptr, &logical);
  return FromPango(logical.height);
}

Integer TRasterTextLayout::LineCount() const { return pango_layout_get_line_count(PL(FLayout)); }

double TRasterTextLayout::YOffset() const {
  if (std::isnan(FFirstBaseline)) return 0;
  return FFirstBaseline - FromPango(pango_layout_get_baseline(PL(FLayout)));
}

// Where a line's left end goes: 0 for left-to-right text, the right end of the
// box for right-to-left text (Pango's own placement when it has the box).
double TRasterTextLayout::XOffset(Pointer Line) const {
  auto* line = static_cast<PangoLayoutLine*>(Line);
  if (pango_layout_get_width(PL(FLayout)) >= 0 || !FRTL || !std::isfinite(FMaxWidth)) return 0;
  PangoRectangle logical;
  pango_layout_line_get_extents(line, nullptr, &logical);
  return FMaxWidth - FromPango(logical.width);
}

std::vector<TRasterRect> TRasterTextLayout::RangeRects(Integer Start, Integer Count) const {
  std::vector<TRasterRect> out;
  int b0, b1;
  ByteRange(Start, Count, b0, b1);
  PangoLayoutIter* it = pango_layout_get_iter(PL(FLayout));
  const double dy = YOffset();
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    if (line->start_index + line->length < b0 || line->start_index > b1) continue;
    PangoRectangle lr;
    pango_layout_iter_get_line_extents(it, nullptr, &lr);
    int* ranges = nullptr;
    int k = 0;
    pango_layout_line_get_x_ranges(line, std::max(b0, line->start_index),
                                   std::min(b1, line->start_index + line->length), &ranges, &k);
    const double dx = XOffset(line);
    for (int i = 0; i < k; ++i)
      out.push_back({FromPango(ranges[2 * i]) + dx, FromPango(lr.y) + dy, FromPango(ranges[2 * i + 1]) + dx,
                     FromPango(lr.y + lr.height) + dy});
    g_free(ranges);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return out;
}

namespace {

// The text clusters of a glyph string over its text (Pango's byte offsets of
// each glyph's cluster, decreasing for right-to-left runs): one cluster per run
// of glyphs of the same offset, counting the glyphs drawn (Drawn); empty when
// they do not cover the text exactly.
std::vector<cairo_text_cluster_t> TextClusters(const PangoGlyphString* Gs, const std::vector<bool>& Drawn,
                                               int Bytes) {
  std::vector<int> starts;
  for (int i = 0; i < Gs->num_glyphs; ++i) starts.push_back(Gs->log_clusters[i]);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  if (starts.empty() || starts.front() != 0 || starts.back() >= Bytes) return {};
  std::vector<cairo_text_cluster_t> clusters;
  int covered = 0;
  for (int i = 0; i < Gs->num_glyphs;) {
    const int start = Gs->log_clusters[i];
    int glyphs = 0;
    for (; i < Gs->num_glyphs && Gs->log_clusters[i] == start; ++i) glyphs += Drawn[size_t(i)] ? 1 : 0;
    const auto next = std::upper_bound(starts.begin(), starts.end(), start);
    const int bytes = (next == starts.end() ? Bytes : *next) - start;
    clusters.push_back({bytes, glyphs});
    covered += bytes;
  }
  return covered == Bytes ? clusters : std::vector<cairo_text_cluster_t>{};
}

// A glyph string from (X, Y) on the baseline, through the phased glyphs; strings
// with missing glyphs (drawn as boxes by Pango) go through Pango. Into a PDF the
// glyphs go with their text (Text, Bytes long, when given), so that a
// ligature's glyph reads back as its letters.
void ShowGlyphString(cairo_t* C, PangoFont* Font, PangoGlyphString* Gs, double X, double Y,
                     const char* Text = nullptr, int Bytes = 0, bool Backward = false) {
  cairo_scaled_font_t* f = PANGO_IS_CAIRO_FONT(Font) ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(Font)) : nullptr;
  bool plain = f != nullptr;
  for (int i = 0; plain && i < Gs->num_glyphs; ++i)
    if (Gs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) plain = false;
  if (!plain) {
    cairo_move_to(C, X, Y);
    pango_cairo_show_glyph_string(C, Font, Gs);
    return;
  }
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(size_t(Gs->num_glyphs));
  std::vector<bool> drawn(size_t(Gs->num_glyphs), false);
  double x = X;
  for (int i = 0; i < Gs->num_glyphs; ++i) {
    const PangoGlyphInfo& g = Gs->glyphs[i];
    if (g.glyph != PANGO_GLYPH_EMPTY) {
      glyphs.push_back({g.glyph, x + FromPango(g.geometry.x_offset), Y + FromPango(g.geometry.y_offset)});
      drawn[size_t(i)] = true;
    }
    x += FromPango(g.geometry.width);
  }
  if (Text && Bytes > 0 && !glyphs.empty() && cairo_surface_get_type(cairo_get_target(C)) == CAIRO_SURFACE_TYPE_PDF &&
      g_utf8_validate(Text, Bytes, nullptr)) {
    const std::vector<cairo_text_cluster_t> clusters = TextClusters(Gs, drawn, Bytes);
    if (!clusters.empty()) {
      cairo_set_scaled_font(C, f);
      cairo_show_text_glyphs(C, Text, Bytes, glyphs.data(), int(glyphs.size()), clusters.data(), int(clusters.size()),
                             Backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t(0));
      return;
    }
  }
  ShowGlyphsPhased(C, f, glyphs.data(), int(glyphs.size()));
}

// One run of a laid-out line (of the layout's text Text): its own colour when
// it has one, struck through when asked.
void ShowRun(cairo_t* C, PangoGlyphItem* Run, double X, double Y, const char* Text) {
  bool colour = false, strike = false;
  PangoColor k{};
  guint16 alpha = 65535;
  for (GSList* a = Run->item->analysis.extra_attrs; a; a = a->next) {
    auto* attr = static_cast<PangoAttribute*>(a->data);
    if (attr->klass->type == PANGO_ATTR_FOREGROUND) {
      colour = true;
      k = reinterpret_cast<PangoAttrColor*>(attr)->color;
    } else if (attr->klass->type == PANGO_ATTR_FOREGROUND_ALPHA) {
      alpha = guint16(reinterpret_cast<PangoAttrInt*>(attr)->value);
    } else if (attr->klass->type == PANGO_ATTR_STRIKETHROUGH) {
      strike = reinterpret_cast<PangoAttrInt*>(attr)->value != 0;
    }
  }
  if (colour) {
    cairo_save(C);
    cairo_set_source_rgba(C, k.red / 65535.0, k.green / 65535.0, k.blue / 65535.0, alpha / 65535.0);
  }
  ShowGlyphString(C, Run->item->analysis.font, Run->glyphs, X, Y, Text ? Text + Run->item->offset : nullptr,
                  Run->item->length, (Run->item->analysis.level & 1) != 0);
  if (strike) {
    PangoFontMetrics* fm = pango_font_get_metrics(Run->item->analysis.font, nullptr);
    const double pos = FromPango(pango_font_metrics_get_strikethrough_position(fm));
    const double thick = FromPango(pango_font_metrics_get_strikethrough_thickness(fm));
    pango_font_metrics_unref(fm);
    cairo_rectangle(C, X, Y - pos, FromPango(pango_glyph_string_get_width(Run->glyphs)), thick);
    cairo_fill(C);
  }
  if (colour) cairo_restore(C);
}

}  // namespace

void TRasterTextLayout::Draw(TRasterContext& C, double X, double Y, const TRasterPaint& Paint) const {
  if (!C.SetSource(Paint)) return;
  cairo_t* c = TextCairo(C.FCr);
  const cairo_matrix_t m = ToCairo(C.DeviceMatrix());
  cairo_set_matrix(c, &m);
  PangoLayoutIter* it = pango_layout_get_iter(PL(FLayout));
  const double dy = YOffset();
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle lr;
    pango_layout_iter_get_line_extents(it, nullptr, &lr);
    double x = X + FromPango(lr.x) + XOffset(line);
    const double y = Y + FromPango(pango_layout_iter_get_baseline(it)) + dy;
    // Runs in visual order, left to right.
    for (GSList* r = line->runs; r; r = r->next) {
      auto* run = static_cast<PangoGlyphItem*>(r->data);
      ShowRun(c, run, x, y, pango_layout_get_text(PL(FLayout)));
      x += FromPango(pango_glyph_string_get_width(run->glyphs));
    }
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  cairo_new_path(c);
  cairo_identity_matrix(c);
}

double TRasterGlyphRun::Width() const {
  double w = 0;
  for (double a : Advances) w += a;
  return w;
}

void TRasterTextLayout::Runs(const std::function<void(TRasterGlyphRun&)>& Fn) const {
  PangoLayoutIter* it = pango_layout_get_iter(PL(FLayout));
  const double dy = YOffset();
  auto unitAt = [&](int Byte) {
    return Integer(std::lower_bound(FIndex.begin(), FIndex.end(), Byte) - FIndex.begin());
  };
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
    if (!run) continue;
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle rr;
    pango_layout_iter_get_run_extents(it, nullptr, &rr);
    TRasterGlyphRun g;
    g.Font = run->item->analysis.font;
    PangoFontDescription* d = pango_font_describe_with_absolute_size(run->item->analysis.font);
    g.EmSize = FromPango(pango_font_description_get_size(d));
    pango_font_description_free(d);
    const PangoGlyphString* gs = run->glyphs;
    for (int i = 0; i < gs->num_glyphs; ++i) {
      g.Glyphs.push_back(gs->glyphs[i].glyph);
      g.Advances.push_back(FromPango(gs->glyphs[i].geometry.width));
      g.Offsets.push_back({FromPango(gs->glyphs[i].geometry.x_offset), FromPango(gs->glyphs[i].geometry.y_offset)});
    }
    g.TextPosition = unitAt(run->item->offset);
    g.TextLength = unitAt(run->item->offset + run->item->length) - g.TextPosition;
    g.Text = UTF8ToString(std::string_view(pango_layout_get_text(PL(FLayout)) + run->item->offset,
                                           size_t(std::max(run->item->length, 0))));
    for (int i = 0; i < gs->num_glyphs; ++i)
      g.Clusters.push_back(unitAt(run->item->offset + gs->log_clusters[i]) - g.TextPosition);
    g.BidiLevel = run->item->analysis.level;
    g.X = FromPango(rr.x) + XOffset(line);
    g.Baseline = FromPango(pango_layout_iter_get_baseline(it)) + dy;
    for (GSList* a = run->item->analysis.extra_attrs; a; a = a->next) {
      auto* attr = static_cast<PangoAttribute*>(a->data);
      if (attr->klass->type == PANGO_ATTR_STRIKETHROUGH) {
        g.Strikethrough = reinterpret_cast<PangoAttrInt*>(attr)->value != 0;
      } else if (attr->klass->type == PANGO_ATTR_FOREGROUND) {
        const PangoColor& k = reinterpret_cast<PangoAttrColor*>(attr)->color;
        g.HasColor = true;
        g.Color.R = k.red / 65535.0;
        g.Color.G = k.green / 65535.0;
        g.Color.B = k.blue / 65535.0;
        if (g.Color.A == 0) g.Color.A = 1;
      } else if (attr->klass->type == PANGO_ATTR_FOREGROUND_ALPHA) {
        g.Color.A = reinterpret_cast<PangoAttrInt*>(attr)->value / 65535.0;
      }
    }
    if (g.Strikethrough) {
      PangoFontMetrics* fm = pango_font_get_metrics(run->item->analysis.font, nullptr);
      g.StrikeOffset = -FromPango(pango_font_metrics_get_strikethrough_position(fm));
      g.StrikeThickness = FromPango(pango_font_metrics_get_strikethrough_thickness(fm));
      pango_font_metrics_unref(fm);
    }
    Fn(g);
  } while (pango_layout_iter_next_run(it));
  pango_layout_iter_free(it);
}

void DrawGlyphRun(TRasterContext& C, const TRasterGlyphRun& Run, double X, double Baseline,
                  const TRasterPaint& Paint) {
  if (!Run.Font || Run.Glyphs.empty() || !C.SetSource(Paint)) return;
  PangoGlyphString* gs = pango_glyph_string_new();
  pango_glyph_string_set_size(gs, Integer(Run.Glyphs.size()));
  auto pu = [](double v) {
    return std::isfinite(v) ? int(std::clamp(v * PANGO_SCALE, -1073741824.0, 1073741824.0)) : 0;
  };
  for (size_t i = 0; i < Run.Glyphs.size(); ++i) {
    PangoGlyphInfo& gi = gs->glyphs[i];
    gi.glyph = Run.Glyphs[i];
    gi.geometry.width = i < Run.Advances.size() ? pu(Run.Advances[i]) : 0;
    gi.geometry.x_offset = i < Run.Offsets.size() ? pu(Run.Offsets[i].X) : 0;
    gi.geometry.y_offset = i < Run.Offsets.size() ? pu(Run.Offsets[i].Y) : 0;
    gi.attr.is_cluster_start = 1;
    gs->log_clusters[i] = 0;
  }
  // The run's text in UTF-8 with each glyph's cluster as a byte offset in it.
  std::string text;
  std::vector<Integer> index;
  const bool clustered = !Run.Text.empty() && Run.Clusters.size() == Run.Glyphs.size();
  if (clustered) {
    IndexedUTF8(Run.Text.data(), Integer(Run.Text.size()), text, index);
    for (size_t i = 0; i < Run.Glyphs.size(); ++i)
      gs->log_clusters[i] = index[size_t(std::clamp(Run.Clusters[i], 0, Integer(Run.Text.size())))];
  }
  cairo_t* c = TextCairo(C.FCr);
  const cairo_matrix_t m = ToCairo(C.DeviceMatrix());
  cairo_set_matrix(c, &m);
  ShowGlyphString(c, static_cast<PangoFont*>(Run.Font), gs, X, Baseline, clustered ? text.data() : nullptr,
                  Integer(text.size()), (Run.BidiLevel & 1) != 0);
  cairo_new_path(c);
  cairo_identity_matrix(c);
  pango_glyph_string_free(gs);
}

void TrackRasterFontMap(Pointer FontMap) {
  ++GLiveFontMaps;
  g_object_weak_ref(G_OBJECT(FontMap), FontMapGone, nullptr);
}

bool ReleaseRasterText() {
  if (GSystem) {
    GSystem->_Release();
    GSystem = nullptr;
  }
  // The font caches may only go once no map refers to them.
  for (Integer i = 0; i < 5000 && GLiveFontMaps > 0; ++i) g_usleep(1000);
  return GLiveFontMaps == 0;
}
