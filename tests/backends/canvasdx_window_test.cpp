// The default canvas on a real GTK window (run under Xvfb; skipped without a
// display): window targets live across paints, grow with the client area, and a
// target whose widget goes away during a scene is replaced without an error.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>

#include "backends/canvasdx.h"
#include "vcl/graphics.h"

namespace {

GtkWidget* GWidgets[4] = {};

void Pump(int Millis = 300) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Millis);
  while (std::chrono::steady_clock::now() < end) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    g_usleep(5000);
  }
}

// The colour the window shows at (X, Y), as 0xRRGGBB.
Cardinal ScreenPixel(GtkWidget* W, Integer X, Integer Y) {
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gtk_widget_get_window(W), X, Y, 1, 1);
  if (!pb) return 0xFFFFFFFF;
  const guchar* p = gdk_pixbuf_get_pixels(pb);
  const Cardinal v = Cardinal(p[0]) << 16 | Cardinal(p[1]) << 8 | p[2];
  g_object_unref(pb);
  return v;
}

GtkWidget* NewWindow(Integer W, Integer H) {
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, W, H);
  gtk_container_add(GTK_CONTAINER(win), area);
  gtk_widget_show_all(win);
  return area;
}

}  // namespace

TEST(CanvasDXWindow, TargetsLiveAcrossPaintsAndSurviveALostWidget) {
  // No accessibility bus: its connection outlives the test and reads as a leak.
  g_setenv("NO_AT_BRIDGE", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  SetWindowWidgetResolver([](HWND H) -> Pointer { return H < 4 ? GWidgets[H] : nullptr; });
  GWidgets[1] = NewWindow(60, 40);
  Pump();
  TBitmap dcImage;  // the device context a paint hands over, belonging to the window
  dcImage.SetSize(1, 1);
  THtCanvasDX c;
  auto paint = [&](HWND Window, Integer W, Integer H, Cardinal Color, bool LoseWidget = false) {
    SetDCWindow(dcImage.Canvas().Handle(), Window);
    THtCanvasScene s;
    s.Init(&dcImage.Canvas(), {0, 0, W, H});
    s.Window = Window;
    c.BeginScene(s);
    c.Clear(Color);
    if (LoseWidget) {
      gtk_widget_destroy(gtk_widget_get_toplevel(GWidgets[Window]));
      GWidgets[Window] = nullptr;
    }
    EXPECT_NO_THROW(c.EndScene());
    Pump();
  };
  paint(1, 60, 40, 0xFFFF0000);
  ASSERT_TRUE(c.Context());
  const Int64 v = c.ContextVersion();
  EXPECT_EQ(ScreenPixel(GWidgets[1], 30, 20), 0xFF0000u);
  paint(1, 60, 40, 0xFF00FF00);
  EXPECT_EQ(c.ContextVersion(), v);
  EXPECT_EQ(ScreenPixel(GWidgets[1], 30, 20), 0x00FF00u);
  // A larger client area: the same target, resized.
  gtk_widget_set_size_request(GWidgets[1], 90, 60);
  Pump();
  paint(1, 90, 60, 0xFF0000FF);
  EXPECT_EQ(c.ContextVersion(), v);
  EXPECT_EQ(c.Context()->GetPixelSize().width, 90u);
  EXPECT_EQ(ScreenPixel(GWidgets[1], 80, 50), 0x0000FFu);
  // The widget goes away during a scene: nothing is raised and the target is dropped.
  paint(1, 90, 60, 0xFFFF0000, true);
  EXPECT_FALSE(c.Context());
  GWidgets[1] = NewWindow(50, 30);
  Pump();
  paint(1, 50, 30, 0xFFFFFF00);
  ASSERT_TRUE(c.Context());
  EXPECT_GT(c.ContextVersion(), v);
  EXPECT_EQ(ScreenPixel(GWidgets[1], 25, 15), 0xFFFF00u);
  gtk_widget_destroy(gtk_widget_get_toplevel(GWidgets[1]));
  GWidgets[1] = nullptr;
  SetDCWindow(dcImage.Canvas().Handle(), 0);
  SetWindowWidgetResolver(nullptr);
  Pump(100);
}
