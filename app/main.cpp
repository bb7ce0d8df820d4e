// Glyphwick: start-up, the main window and its loop, shut-down.
#include "app/mainform.h"
#include "app/startup.h"

int main() {
  InitializeGlyphwick();
  Application()->Initialize();
  TMainForm* MainForm = nullptr;
  Application()->CreateForm(MainForm);
  Application()->Run();
  // The window and its pages go before the libraries they use.
  delete MainForm;
  FinalizeGlyphwick();
  return 0;
}
