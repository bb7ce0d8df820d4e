// A window surface on a real GTK widget (run under Xvfb; skipped without a display).
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "gdi/raster.h"

namespace {

// Paints happen on the frame clock's ticks: run the loop for a while.
void Pump(int Millis = 300) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Millis);
  while (std::chrono::steady_clock::now() < end) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    g_usleep(5000);
  }
}

void Draw(TRasterSurface* S) {
  TRasterContext c(S);
  c.Clear({1, 1, 1, 1});
  TRasterPath p;
  p.AddRect({5, 5, 35, 25});
  c.Fill(p, rfWinding, TRasterPaint::Solid({1, 0, 0, 1}));
  TRasterPath q;
  q.MoveTo(0, 0);
  q.LineTo(S->Width(), S->Height());
  TRasterStroke s;
  s.Width = 3;
  c.Stroke(q, s, TRasterPaint::Solid({0, 0, 1, 1}));
}

// Pixels of the widget's window that differ from the image by more than 2 in a channel.
int Differences(GtkWidget* W, TRasterSurface* Image) {
  const Integer w = Image->Width(), h = Image->Height();
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gtk_widget_get_window(W), 0, 0, w, h);
  if (!pb) return -1;
  const int stride = gdk_pixbuf_get_rowstride(pb), n = gdk_pixbuf_get_n_channels(pb);
  const guchar* px = gdk_pixbuf_get_pixels(pb);
  int diff = 0;
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      const Cardinal v = Image->Pixel(x, y);
      const guchar* q = px + y * stride + x * n;
      if (std::abs(q[0] - int(v >> 16 & 255)) > 2 || std::abs(q[1] - int(v >> 8 & 255)) > 2 ||
          std::abs(q[2] - int(v & 255)) > 2)
        ++diff;
    }
  g_object_unref(pb);
  return diff;
}

}  // namespace

TEST(RasterWindowOnScreen, ReadsBackAsTheImageAndSurvivesAResize) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, 60, 40);
  gtk_container_add(GTK_CONTAINER(win), area);
  gtk_widget_show_all(win);
  Pump();
  {
    IPtr<TRasterWindow> w(new TRasterWindow(area, 1, 60, 40));
    IPtr<TRasterSurface> image = TRasterSurface::CreateImage(60, 40);
    Draw(w.get());
    Draw(image.get());
    w->Present();
    Pump();
    EXPECT_EQ(Differences(area, image.get()), 0);
    // Grown: the kept pixels stay, the new part is drawn again.
    gtk_widget_set_size_request(area, 90, 50);
    w->Resize(90, 50);
    IPtr<TRasterSurface> big = TRasterSurface::CreateImage(90, 50);
    Draw(w.get());
    Draw(big.get());
    w->Present();
    Pump(600);
    EXPECT_EQ(Differences(area, big.get()), 0);
  }
  gtk_widget_destroy(win);
  Pump();
}
