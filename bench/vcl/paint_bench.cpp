// Painting a 1146 x 877 custom control from an image, beside a plain
// GtkDrawingArea drawing the same image, in the same run. Needs a display
// (run under xvfb-run); without one both report an error.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include "vcl/forms.h"

namespace {
constexpr int W = 1146, H = 877;
int GPaints = 0;  // paints that really happened: an unmapped window paints nothing

TCanvas& Picture() {
  static TCanvas* C = [] {
    auto* P = new TCanvas(W, H);
    for (int Y = 0; Y < H; Y += 16)
      for (int X = 0; X < W; X += 16) {
        P->SetBrushColor(RGB(Byte(X), Byte(Y), Byte(X ^ Y)));
        P->FillRect({X, Y, X + 16, Y + 16});
      }
    return P;
  }();
  return *C;
}

class TPictureControl : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void Paint() override {
    Canvas().Draw(0, 0, Picture());
    ++GPaints;
  }
};

// Runs the loop until the first paint has happened.
void Settle() {
  GPaints = 0;
  for (int I = 0; I < 2000 && GPaints == 0; ++I) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
  while (gtk_events_pending()) gtk_main_iteration();
  GPaints = 0;
}

void CheckPainted(benchmark::State& State) {
  if (GPaints < State.iterations()) State.SkipWithError("frames were not painted");
}

void BM_CustomControlPaint(benchmark::State& State) {
  Application()->Initialize();
  if (!Application()->HasDisplay()) {
    State.SkipWithError("no display");
    return;
  }
  TForm Form(nullptr);
  Form.SetClientSize(W, H);
  auto* C = new TPictureControl(&Form);
  C->SetAlign(alClient);
  C->SetParent(&Form);
  Form.Show();
  Settle();
  for (auto _ : State) C->Repaint();
  CheckPainted(State);
}
BENCHMARK(BM_CustomControlPaint)->Unit(benchmark::kMillisecond);

gboolean DrawPicture(GtkWidget*, cairo_t* Cr, gpointer) {
  cairo_set_source_surface(Cr, cairo_get_target(static_cast<cairo_t*>(CairoFromDC(Picture().Handle()))), 0, 0);
  cairo_paint(Cr);
  ++GPaints;
  return FALSE;
}

void BM_DrawingAreaPaint(benchmark::State& State) {
  Application()->Initialize();
  if (!Application()->HasDisplay()) {
    State.SkipWithError("no display");
    return;
  }
  GtkWidget* Win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* Area = gtk_drawing_area_new();
  gtk_widget_set_size_request(Area, W, H);
  gtk_container_add(GTK_CONTAINER(Win), Area);
  g_signal_connect(Area, "draw", G_CALLBACK(DrawPicture), nullptr);
  gtk_widget_show_all(Win);
  Settle();
  for (auto _ : State) {
    gtk_widget_queue_draw(Area);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(gtk_widget_get_window(Area), TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  CheckPainted(State);
  gtk_widget_destroy(Win);
  while (gtk_events_pending()) gtk_main_iteration();
}
BENCHMARK(BM_DrawingAreaPaint)->Unit(benchmark::kMillisecond);
}  // namespace
