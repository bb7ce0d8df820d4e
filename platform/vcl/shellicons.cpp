/*
 * Finds icons in a GTK icon theme and returns them as PNG bytes. ShellFileIcon goes from a name to
 * a content type to that type's icon, SystemIcon from a number to an icon name; both end in
 * SavePNG, which loads, scales and encodes the picture. A failed step gives empty bytes.
 */
#include "vcl/shellicons.h"

#include <gtk/gtk.h>

#include "rtl/unicode.h"

namespace {
// The display's theme when there is one; a theme of its own otherwise, so that
// icons are found without a display too.
GtkIconTheme* Theme() {
  if (gdk_screen_get_default()) return gtk_icon_theme_get_default();
  static GtkIconTheme* Own = gtk_icon_theme_new();
  return Own;
}

// Takes over Info and releases it, so callers must not use it afterwards. A null Info, as a lookup
// gives for a missing icon, yields empty bytes.
TBytes SavePNG(GtkIconInfo* Info, gint Size) {
  TBytes R;
  if (!Info) return R;
  GError* Err = nullptr;
  GdkPixbuf* P = gtk_icon_info_load_icon(Info, &Err);
  g_object_unref(Info);
  if (!P) {
    g_clear_error(&Err);
    return R;
  }
  if (gdk_pixbuf_get_width(P) != Size || gdk_pixbuf_get_height(P) != Size) {
    // The scaled copy is a new object, so the loaded one is released. P is null after a failed
    // scale, which the checks below allow for.
    GdkPixbuf* S = gdk_pixbuf_scale_simple(P, Size, Size, GDK_INTERP_BILINEAR);
    g_object_unref(P);
    P = S;
  }
  gchar* Buf = nullptr;
  gsize Len = 0;
  if (P && gdk_pixbuf_save_to_buffer(P, &Buf, &Len, "png", &Err, nullptr)) R.assign(Buf, Buf + Len);
  g_clear_error(&Err);
  g_free(Buf);
  if (P) g_object_unref(P);
  return R;
}
}  // namespace

TBytes ShellFileIcon(StringView FileName, bool Large) {
  const std::string Name = StringToUTF8(FileName);
  gboolean Uncertain = FALSE;
  gchar* Type = g_content_type_guess(Name.c_str(), nullptr, 0, &Uncertain);
  GIcon* Icon = Type ? g_content_type_get_icon(Type) : nullptr;
  g_free(Type);
  if (!Icon) return {};
  const gint Size = Large ? 32 : 16;
  GtkIconInfo* Info = gtk_icon_theme_lookup_by_gicon(Theme(), Icon, Size, GTK_ICON_LOOKUP_FORCE_SIZE);
  g_object_unref(Icon);
  return SavePNG(Info, Size);
}

TBytes SystemIcon(Integer IconId) {
  const char* Name;
  switch (IconId) {
    case IDI_HAND: Name = "dialog-error"; break;
    case IDI_QUESTION: Name = "dialog-question"; break;
    case IDI_EXCLAMATION: Name = "dialog-warning"; break;
    case IDI_ASTERISK: Name = "dialog-information"; break;
    case IDI_SHIELD: Name = "security-high"; break;
    default: Name = "start-here"; break;
  }
  return SavePNG(gtk_icon_theme_lookup_icon(Theme(), Name, 32, GTK_ICON_LOOKUP_FORCE_SIZE), 32);
}
