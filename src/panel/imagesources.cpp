// The panel unit's virtual image sources and theme colours: shell icons by file
// name, standard dialog icons by name, and pictures of the application's forms.
#include "panel/imagesources.h"

#include "core/colors.h"
#include "draw/canvas.h"
#include "panel/panel.h"
#include "render/htglobal.h"
#include "rtl/streams.h"
#include "vcl/forms.h"
#include "vcl/imglist.h"
#include "vcl/shellicons.h"

VM_IMPLEMENT_CLASS(TWinShellIcons)
VM_IMPLEMENT_CLASS(TWinShellLargeIcons)
VM_IMPLEMENT_CLASS(TWinDialogIcons)
VM_IMPLEMENT_CLASS(THtImageListSource)

bool TWinShellIcons::GetImage(const String& URL, TBytes& ImageData, Integer) {
  ImageData = ShellFileIcon(URL, false);
  return !ImageData.empty();
}

bool TWinShellLargeIcons::GetImage(const String& URL, TBytes& ImageData, Integer) {
  ImageData = ShellFileIcon(URL, true);
  return !ImageData.empty();
}

bool TWinDialogIcons::GetImage(const String& URL, TBytes& ImageData, Integer) {
  static const struct {
    const char16_t* Name;
    Integer Id;
  } names[] = {{u"information", IDI_INFORMATION}, {u"hand", IDI_HAND},       {u"question", IDI_QUESTION},
               {u"exclamation", IDI_EXCLAMATION}, {u"asterisk", IDI_ASTERISK}, {u"shield", IDI_SHIELD},
               {u"warning", IDI_WARNING},         {u"error", IDI_ERROR}};
  Integer id = IDI_WINLOGO;
  for (const auto& n : names)
    if (URL == n.Name) id = n.Id;
  ImageData = SystemIcon(id);
  // True even when the bytes are empty, unlike the shell sources, which report an empty icon as a
  // failure.
  return true;
}

bool THtImageListSource::GetImage(const String& URL, TBytes& ImageData, Integer) {
  const size_t slash = URL.find(u'/');
  // For "Main/Icons/3" the form is "Main". Without a slash the lookup takes the whole URL, and the
  // npos test below then refuses it.
  TComponent* form = Application()->FindComponent(URL.substr(0, slash));
  if (!form || slash == String::npos) return false;
  String name = URL.substr(slash + 1), index;
  // Splits off the index: "Icons/3" leaves the name "Icons" and the index "3". The tail is copied
  // before resize cuts it away.
  if (const size_t s2 = name.find(u'/'); s2 != String::npos) {
    index = name.substr(s2 + 1);
    name.resize(s2);
  }
  TComponent* c = form->FindComponent(name);
  // An image with an empty picture fails this test and ends in the final false.
  if (auto* img = dynamic_cast<TImage*>(c); img && !img->Picture().Empty()) {
    TBytesStream st;
    img->Picture().SaveToStream(&st);
    ImageData = st.Bytes();
    return true;
  }
  if (auto* list = dynamic_cast<TImageList*>(c)) {
    Integer i = 0;
    // At most nine digits, so the largest value, 999999999, fits an Integer; an empty index or a
    // non-digit gives false.
    bool ok = !index.empty() && index.size() < 10;
    for (Char k : index) ok = ok && k >= u'0' && k <= u'9', i = ok ? i * 10 + (k - u'0') : i;
    if (!ok) return false;
    // An index past the end still answers true, with empty data, as does a missing default canvas
    // class.
    ImageData = HtDefaultCanvasClass && i < list->Count() ? list->GetImageBytes(i) : TBytes();
    return true;
  }
  return false;
}

namespace {

// The active style's colour of a system colour (GTK's theme when a display is
// open), as opaque ARGB.
Cardinal StyleThemeColor(Integer SysColor) {
  // The low byte of SysColor picks the colour. ColorToRGB puts red lowest, so the channels are
  // moved one by one: 0x000000FF, pure red, becomes 0xFFFF0000.
  const Integer rgb = ColorToRGB(TColor(clSystemColor | (SysColor & 0xFF)));
  return 0xFF000000u | Cardinal(GetRValue(rgb)) << 16 | Cardinal(GetGValue(rgb)) << 8 | GetBValue(rgb);
}

bool GPanelInitialized = false;

}  // namespace

void InitializePanel() {
  // A second call would create and register the sources again, so the flag ends it early.
  if (GPanelInitialized) return;
  GPanelInitialized = true;
  IPtr<IHtGlobal> g = GetHtGlobal();
  g->RegisterVirtualImageSource(u"_shellsmallicons", new TWinShellIcons);
  g->RegisterVirtualImageSource(u"_shelllargeicons", new TWinShellLargeIcons);
  g->RegisterVirtualImageSource(u"_dialogicons", new TWinDialogIcons);
  g->RegisterVirtualImageSource(u"_forms", new THtImageListSource);
  SetThemeColorProc(StyleThemeColor);
}

// Resets the flag alone; the next InitializePanel then registers new source objects and sets the
// colour callback again.
void FinalizePanel() { GPanelInitialized = false; }
