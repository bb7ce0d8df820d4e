// Form fields over a host control without a display: the host, a page laid out
// at 800 x 600 in a document it hosts, and the scripts the page's events ran.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/hostedcontrol.h"
#include "render_test_util.h"
#include "vcl/controls.h"

// A host control whose design state a test can set.
class TFormHost : public TWinControl {
  VM_CLASS(TFormHost, TWinControl)
 public:
  TFormHost() : TWinControl(nullptr) {}
  using TComponent::SetDesigning;
};

class HostedFormTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    GetHtGlobal()->SetScriptAdapterClass(&TRecordingAdapter::ClassInfo());
    TRecordingAdapter::Log.clear();
    Host = std::make_unique<TFormHost>();
    Host->SetBounds(0, 0, 800, 600);
  }
  void TearDown() override {
    Doc.reset();
    Host.reset();
    ReleaseDeferredControls();
    RenderTest::TearDown();
  }
  // A page laid out at 800 x 600, in a document hosted by Host unless told not.
  void Page(const String& Html, const String& Css = String(), bool Hosted = true) {
    Doc = std::make_unique<TRecordingDocument>();
    if (Hosted) Doc->Control = Host.get();
    Doc->Styles->Parse(u"body{margin:0;font-size:16px}" + Css);
    Doc->Parse(Html);
    Doc->CalcSize(800, 600);
  }
  // The scripts that events ran, in order.
  static std::vector<std::string> Runs() {
    std::vector<std::string> r;
    for (const std::string& s : TRecordingAdapter::Log)
      if (s.rfind("run ", 0) == 0) r.push_back(s);
    return r;
  }
  std::unique_ptr<TFormHost> Host;
};
