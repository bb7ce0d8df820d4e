// Virtual image sources the panel unit registers at start-up.
#pragma once

#include "render/htglobal.h"

// "_shellsmallicons": the icon theme's 16-pixel icon for a file name's content
// type (the file is never looked at).
class TWinShellIcons : public THtVirtualImageSource {
  VM_CLASS(TWinShellIcons, THtVirtualImageSource)
 public:
  bool GetImage(const String& URL, TBytes& ImageData, Integer DPI) override;
};

// "_shelllargeicons": the same at 32 pixels.
class TWinShellLargeIcons : public THtVirtualImageSource {
  VM_CLASS(TWinShellLargeIcons, THtVirtualImageSource)
 public:
  bool GetImage(const String& URL, TBytes& ImageData, Integer DPI) override;
};

// "_dialogicons": a standard icon by its exact name; any other name gives the
// system's logo.
class TWinDialogIcons : public THtVirtualImageSource {
  VM_CLASS(TWinDialogIcons, THtVirtualImageSource)
 public:
  bool GetImage(const String& URL, TBytes& ImageData, Integer DPI) override;
};

// "_forms": "form/component" (an image's picture) or "form/imagelist/index".
class THtImageListSource : public THtVirtualImageSource {
  VM_CLASS(THtImageListSource, THtVirtualImageSource)
 public:
  bool GetImage(const String& URL, TBytes& ImageData, Integer DPI) override;
};
