/*
 * Runs image requests on one worker thread, from queue to filled image and repaint. LoadImage
 * appends a record and wakes Execute, which moves the oldest record into FCurrent and lets Serve
 * fetch the data and write it into the image. Unsubscribing takes a document's records out of the
 * queue and out of FCurrent, so a fetch that ends later finds nothing to fill. Window
 * invalidations are gathered in a set and carried out together by one queued call.
 */
#include "render/imageloader.h"

#include "draw/image.h"
#include "render/document.h"
#include "rtl/debugoutput.h"

VM_IMPLEMENT_CLASS(TImageLoadRec)
VM_IMPLEMENT_CLASS(THtImageLoader)

// docimages.cpp
void FillDocumentImage(THtImage* Image, const String& Url, const TBytes& Bytes, const String& Text, bool IsText);
bool FetchDocumentImage(THtDocument* D, const String& Url, TBytes& Bytes, String& Text, bool& IsText);

namespace {

// Guards only the pointer. Callers use the loader after the lock is released, so FreeHtImageLoader
// may run only when none of them still does.
std::mutex gLoaderLock;
std::unique_ptr<THtImageLoader> gLoader;

}  // namespace

THtImageLoader* HtImageLoader(bool AMake) {
  std::lock_guard<std::mutex> g(gLoaderLock);
  if (!gLoader && AMake) {
    gLoader = std::make_unique<THtImageLoader>();
    gLoader->Start();
  }
  return gLoader.get();
}

void FreeHtImageLoader() {
  std::unique_ptr<THtImageLoader> l;
  {
    std::lock_guard<std::mutex> g(gLoaderLock);
    // Moved out so that Stop waits without gLoaderLock: a callback still running on the worker may
    // itself call HtImageLoader.
    l = std::move(gLoader);
  }
  if (l) l->Stop();
}

// ---- The global services' side -----------------------------------------------------------------

void THtGlobal::LoadImage(const String& Url, THtDocument* Doc, THtImage* Image) {
  HtImageLoader(true)->LoadImage(Url, Doc, Image);
}

void THtGlobal::UnsubscribeLoads(THtDocument* Doc) {
  // Asks with false, so that a document going away does not start a thread just to find nothing
  // queued.
  if (THtImageLoader* l = HtImageLoader(false)) l->Unsubscribe(Doc);
}

// ---- The loader -------------------------------------------------------------------------------------

THtImageLoader::THtImageLoader() = default;

THtImageLoader::~THtImageLoader() {
  Stop();
  // After Stop the worker can queue no further event, and those left capture this.
  RemoveQueuedEvents(this);
}

void THtImageLoader::Stop() {
  {
    std::lock_guard<std::mutex> g(FQueueLock);
    // Set under the queue lock: between the worker's test of Terminated and its sleep, the wake-up
    // would be lost.
    Terminate();
  }
  FWake.notify_all();
  if (Started() && !Finished()) WaitFor();
}

Integer THtImageLoader::QueueCount() {
  std::lock_guard<std::mutex> g(FQueueLock);
  return Integer(FQueue.size());
}

void THtImageLoader::LoadImage(const String& Url, THtDocument* Doc, THtImage* Image) {
  if (Terminated() || !Image) return;
  auto r = std::make_unique<TImageLoadRec>();
  r->Url = Url;
  r->Doc = Doc;
  r->Image = Image;
  // Set before the record is queued, or it could overwrite the 2 or 3 of a worker that has already
  // finished.
  Image->LoadState = 1;
  {
    std::lock_guard<std::mutex> g(FQueueLock);
    FQueue.push_back(std::move(r));
  }
  FWake.notify_one();
}

void THtImageLoader::Unsubscribe(THtDocument* Doc) {
  // Lock order: the apply lock before the queue lock, as Serve takes them.
  FApplyLock.Enter();
  {
    std::lock_guard<std::mutex> g(FQueueLock);
    std::erase_if(FQueue, [&](const std::unique_ptr<TImageLoadRec>& r) {
      if (r->Doc != Doc) return false;
      r->Image->LoadState = 0;
      return true;
    });
    if (FCurrent && FCurrent->Doc == Doc) {
      FCurrent->Image->LoadState = 0;
      // Serve looks at FCurrent again after its fetch and drops the result when it is gone.
      FCurrent.reset();
    }
  }
  FApplyLock.Leave();
  {
    std::lock_guard<std::mutex> g(FInvalidateLock);
    // With the record gone, Serve cannot insert Doc again.
    FInvalidate.erase(Doc);
  }
  // The document must outlive a callback that already runs for it.
  std::unique_lock<std::mutex> lk(FQueueLock);
  FFetchDone.wait(lk, [&] { return FFetchDoc != Doc; });
}

void THtImageLoader::Execute() {
  NameThreadForDebugging(u"HtImageLoader");
  while (!Terminated()) {
    {
      std::unique_lock<std::mutex> lk(FQueueLock);
      FWake.wait(lk, [&] { return Terminated() || !FQueue.empty(); });
      if (Terminated()) break;
      FCurrent = std::move(FQueue.front());
      FQueue.erase(FQueue.begin());
      // Set in the same lock hold that empties the queue slot, so Unsubscribe finds the request in
      // one place or the other.
      FFetchDoc = FCurrent->Doc;
    }
    try {
      Serve();
    } catch (const std::exception& e) {
      OutputDebugString(u"HtImageLoader: " + UTF8ToString(e.what()));
    }
    {
      std::lock_guard<std::mutex> g(FQueueLock);
      FFetchDoc = nullptr;
    }
    FFetchDone.notify_all();
  }
}

void THtImageLoader::Serve() {
  THtDocument* d;
  String url;
  {
    std::lock_guard<std::mutex> g(FQueueLock);
    if (!FCurrent) return;
    d = FCurrent->Doc;
    url = FCurrent->Url;
  }
  // The fetch runs without locks; d stays alive until FFetchDoc lets go of it.
  TBytes bytes;
  String text;
  bool isText = false, found = false;
  try {
    if (d->OnGetImage) {
      found = d->OnGetImage(d, url, nullptr, bytes) && !bytes.empty();
    } else if (THtGlobal* g = HtGlobalInstance(); g && g->OnGetUrl) {
      text = g->OnGetUrl(d, url, nullptr);
      isText = found = !text.empty();
    } else {
      // Nobody answers URLs: served as a load without the loader would be.
      found = FetchDocumentImage(d, url, bytes, text, isText);
    }
  } catch (const std::exception& e) {
    // A callback that throws counts as a failed load: the image gets LoadState 3.
    OutputDebugString(u"HtImageLoader: " + UTF8ToString(e.what()));
    found = false;
  }
  if (Terminated()) {
    FApplyLock.Enter();
    std::lock_guard<std::mutex> g(FQueueLock);
    FCurrent.reset();
    FApplyLock.Leave();
    return;
  }
  FApplyLock.Enter();
  struct TLeave {
    TCriticalSection& L;
    // Leaves the lock on every way out, also when a callback throws.
    ~TLeave() { L.Leave(); }
  } leave{FApplyLock};
  THtImage* img;
  {
    std::lock_guard<std::mutex> g(FQueueLock);
    if (!FCurrent) return;  // unsubscribed meanwhile
    img = FCurrent->Image;
  }
  if (!found) {
    img->LoadState = 3;
    if (d->OnImageLoadedFailed) d->OnImageLoadedFailed(d, url, img);
  } else {
    FillDocumentImage(img, url, bytes, text, isText);
    img->LoadState = 2;
    d->NeedRecalc = true;
    d->NeedRepaint = true;
    InvalidateLater(d);
    if (d->AfterImageLoaded) d->AfterImageLoaded(d, url, img);
  }
  std::lock_guard<std::mutex> g(FQueueLock);
  FCurrent.reset();
}

void THtImageLoader::InvalidateLater(THtDocument* Doc) {
  std::lock_guard<std::mutex> g(FInvalidateLock);
  FInvalidate.insert(Doc);
  if (FInvalidateQueued) return;
  // Three images finished before the main loop runs still queue one call.
  FInvalidateQueued = true;
  Queue([this] { RunInvalidations(); });
}

void THtImageLoader::RunInvalidations() {
  // Documents that unsubscribed have left the set; the rest are alive while it is
  // held, since unsubscribing takes the same lock.
  std::lock_guard<std::mutex> g(FInvalidateLock);
  FInvalidateQueued = false;
  for (THtDocument* d : FInvalidate)
    if (d->Control) d->Control->Invalidate();
  FInvalidate.clear();
}
