// Background image loading: one process-wide worker thread that fetches the bytes
// of queued document images, fills the images and asks their documents to lay out
// and paint again. Documents reach it through IHtGlobal::LoadImage and
// UnsubscribeLoads; markup pictures (SVG) become recorded drawings here too.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "rtl/threads.h"

class THtDocument;
class THtImage;

// Makes a markup picture (SVG) into a recorded drawing held by Image, sized by its
// content: a private document parses Text, or the Bytes as text when Text is empty.
void RenderMarkupImage(THtImage* Image, const TBytes& Bytes, const String& Text);

// One queued request; the image belongs to the document's cache.
class TImageLoadRec : public TObject {
  VM_CLASS(TImageLoadRec, TObject)
 public:
  String Url;
  THtDocument* Doc = nullptr;
  THtImage* Image = nullptr;
};

// Locks: FQueueLock guards the queue and which document's fetch is running;
// FApplyLock guards FCurrent and the writing of results into images. A fetch
// callback runs without either, and Unsubscribe waits for a running fetch of its
// document, so that no callback sees a document being destroyed. The thread sleeps
// on a condition while the queue is empty.
class THtImageLoader : public TThread {
  VM_CLASS(THtImageLoader, TThread)
 public:
  THtImageLoader();
  ~THtImageLoader() override;

  // Queues Image (LoadState 1); nothing once termination was asked.
  void LoadImage(const String& Url, THtDocument* Doc, THtImage* Image);
  // Drops Doc's requests (their images back to LoadState 0) and waits for a fetch of
  // Doc that is running. Must not be called from a fetch callback.
  void Unsubscribe(THtDocument* Doc);
  // Terminates the thread and waits for it.
  void Stop();
  // Requests waiting (tests).
  Integer QueueCount();

 protected:
  void Execute() override;

 private:
  // Serves one request taken from the queue.
  void Serve();
  // Asks the main loop to invalidate the document's window.
  void InvalidateLater(THtDocument* Doc);
  void RunInvalidations();

  std::mutex FQueueLock;
  std::condition_variable FWake;       // the queue got a request, or stop
  std::condition_variable FFetchDone;  // FFetchDoc was cleared
  std::vector<std::unique_ptr<TImageLoadRec>> FQueue;
  THtDocument* FFetchDoc = nullptr;  // whose callback runs now; under FQueueLock
  TCriticalSection FApplyLock;
  std::unique_ptr<TImageLoadRec> FCurrent;
  std::mutex FInvalidateLock;
  std::set<THtDocument*> FInvalidate;  // documents waiting for the main loop
  bool FInvalidateQueued = false;
};

// The loader, made and started on first use when AMake; else nil while none runs.
THtImageLoader* HtImageLoader(bool AMake);
// Stops and frees the loader (the render library's shut-down).
void FreeHtImageLoader();
