/*
 * Sends debug lines to one process-wide sink, or to standard error while none is set; one mutex
 * guards both use and replacement.
 */
#include "rtl/debugoutput.h"

#include <cstdio>
#include <mutex>

#include "rtl/sysutils.h"

namespace {

std::mutex& SinkLock() {
  static std::mutex m;
  return m;
}

TDebugOutputSink& Sink() {
  static TDebugOutputSink s;
  return s;
}

}  // namespace

void OutputDebugString(const String& S) {
  std::lock_guard<std::mutex> g(SinkLock());
  if (Sink()) {
    // Runs with the lock held, so a sink must not call back into either function here.
    Sink()(S);
    return;
  }
  const std::string u = ToUTF8(S);
  std::fprintf(stderr, "%s\n", u.c_str());
}

TDebugOutputSink SetDebugOutputSink(TDebugOutputSink ASink) {
  std::lock_guard<std::mutex> g(SinkLock());
  TDebugOutputSink old = std::move(Sink());
  Sink() = std::move(ASink);
  return old;
}
