// The filter graph of dshow.h: one object with the graph builder, media
// control, event queue and video window faces, over the FFmpeg decoder.
#include "platform/win32/dshow.h"

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/win32/com_classes.h"
#include "platform/engine/video.h"

// Plays one movie behind five COM interfaces that lead to the same object and share its state.
// RenderFile opens the decoder, and Run and Stop start and freeze a position counted from the
// backend's millisecond clock. GetEvent drives the rest through Pump, which takes the pictures
// that have come due, hands the newest to Present and queues the end event. CreateMovieObject
// makes the object and hands out its first interface.
const CLSID CLSID_FilterGraph = {0xe436ebb3, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IGraphBuilder = {0x56a868a9, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IMediaControl = {0x56a868b1, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IMediaEventEx = {0x56a868c0, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IMediaEventSink = {0x56a868a2, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IVideoWindow = {0x56a868b4, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};

namespace plat {
namespace {

constexpr std::size_t kMaxEvents = 1024;

class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaEventEx,
                          public IMediaEventSink,
                          public IVideoWindow {
 public:
  // ---- IUnknown ----
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Each base has its own address inside the object, so the casts matter. IUnknown is answered
    // with the IGraphBuilder face each time, since COM compares IUnknown pointers to tell objects
    // apart.
    if (iid == IID_IUnknown || iid == IID_IGraphBuilder) {
      *out = static_cast<IGraphBuilder*>(this);
    } else if (iid == IID_IMediaControl) {
      *out = static_cast<IMediaControl*>(this);
    } else if (iid == IID_IMediaEventEx) {
      *out = static_cast<IMediaEventEx*>(this);
    } else if (iid == IID_IMediaEventSink) {
      *out = static_cast<IMediaEventSink*>(this);
    } else if (iid == IID_IVideoWindow) {
      *out = static_cast<IVideoWindow*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ is gone once the object is deleted.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // ---- IGraphBuilder ----
  HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override {
    if (!file || playList) return E_POINTER;
    if (decoder_) return VFW_E_WRONG_STATE;
    video::OpenResult result = video::OpenResult::NotFound;
    decoder_ = video::Decoder::Open(WideToUtf8(file), &result);
    switch (result) {
      case video::OpenResult::Ok: break;
      case video::OpenResult::NotFound: return VFW_E_NOT_FOUND;
      case video::OpenResult::InvalidFormat: return VFW_E_INVALID_FILE_FORMAT;
      case video::OpenResult::Undecodable: return VFW_E_UNSUPPORTED_STREAM;
    }
    if (!decoder_) return VFW_E_UNSUPPORTED_STREAM;
    // The window starts at the movie's own size; a later SetWindowPosition replaces it.
    width_ = decoder_->Width();
    height_ = decoder_->Height();
    return S_OK;
  }

  // ---- IMediaControl ----
  HRESULT Run() override {
    // Restarting the clock here while running would drop the time since runStart_ and jump the
    // movie back.
    if (running_) return S_OK;
    running_ = true;
    runStart_ = backend::Millis();
    return S_OK;
  }
  HRESULT Stop() override {
    if (running_) {
      // The position must be taken before running_ is cleared, because PositionUs leaves out the
      // elapsed time once the graph is stopped.
      positionUs_ = PositionUs();
      running_ = false;
    }
    return S_OK;
  }

  // ---- IMediaEventEx ----
  HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) override {
    if (!code || !param1 || !param2) return E_POINTER;
    std::uint32_t start = backend::Millis();
    for (;;) {
      // Pumping on each pass keeps pictures changing during a long wait, and lets the end event it
      // posts be returned in the same pass.
      Pump();
      if (!events_.empty()) {
        const Event& e = events_.front();
        *code = e.code;
        *param1 = e.param1;
        *param2 = e.param2;
        // e refers into the queue, so its fields are copied out before this line destroys it.
        events_.pop_front();
        return S_OK;
      }
      // Nothing can come while stopped; a time-out of 0 never waits.
      if (msTimeout == 0 || !running_) return E_ABORT;
      if (msTimeout != INFINITE_WAIT && backend::Millis() - start >= static_cast<std::uint32_t>(msTimeout))
        return E_ABORT;
      backend::SleepMs(1);
    }
  }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

  // ---- IMediaEventSink ----
  HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override {
    if (events_.size() >= kMaxEvents) return E_OUTOFMEMORY;
    events_.push_back({code, param1, param2});
    return S_OK;
  }

  // ---- IVideoWindow ----
  HRESULT put_Owner(OAHWND owner) override {
    owner_ = owner;
    return S_OK;
  }
  HRESULT put_WindowStyle(LONG style) override {
    style_ = style;
    return S_OK;
  }
  HRESULT put_Visible(LONG visible) override {
    visible_ = visible != OAFALSE;
    return S_OK;
  }
  HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override {
    if (width <= 0 || height <= 0 || width > video::Decoder::kMaxSide || height > video::Decoder::kMaxSide)
      return E_INVALIDARG;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    return S_OK;
  }
  HRESULT SetWindowForeground(LONG) override { return S_OK; }

 private:
  struct Event {
    LONG code;
    LONG_PTR param1, param2;
  };

  ~FilterGraph() override = default;

  // Time played, in microseconds: the total banked by Stop plus the current run. With 2000000
  // banked and Run called at 5000 ms, a clock of 5040 gives 2040000.
  std::int64_t PositionUs() const {
    if (!running_) return positionUs_;
    return positionUs_ + static_cast<std::int64_t>(backend::Millis() - runStart_) * 1000;
  }

  // Shows the newest picture that is due and posts the end of the stream.
  void Pump() {
    // Testing complete_ keeps the end from being posted twice.
    if (!running_ || !decoder_ || complete_) return;
    std::int64_t now = PositionUs();
    bool show = false;
    // Catches up by skipping: with pictures at 0, 40000 and 80000 and now at 90000, all three pass
    // through shown_ but only the last is presented. One at 120000 stays in pending_ for a later
    // call.
    for (;;) {
      if (!havePending_) {
        // ended_ is tested first, so the decoder isn't asked again after it has run out.
        if (ended_ || !decoder_->Next(pending_)) {
          ended_ = true;
          break;
        }
        havePending_ = true;
      }
      if (pending_.timeUs > now) break;
      shown_ = std::move(pending_);
      havePending_ = false;
      show = true;
    }
    // A hidden window still uses up its pictures, so the movie is in step with the clock when
    // shown again.
    if (show && visible_) Present();
    if (ended_ && now >= shown_.timeUs + decoder_->FrameDurationUs()) {
      complete_ = true;
      Notify(EC_COMPLETE, S_OK, 0);
    }
  }

  // Stretches the picture to the video window's rectangle inside the owner's
  // client area; outside it the client area is black.
  void Present() {
    if (!decoder_->Render(shown_, width_, height_, scaled_)) return;
    RECT client{};
    // Size used when the owner gives no usable client area.
    int cw = 640, ch = 480;
    if (GetClientRect(reinterpret_cast<HWND>(owner_), &client) && client.right > 0 && client.bottom > 0) {
      cw = client.right;
      ch = client.bottom;
    }
    // An exact fit needs no black border or clipping, so the scaled picture goes out without the
    // canvas copy.
    if (left_ == 0 && top_ == 0 && width_ == cw && height_ == ch) {
      backend::PresentFrame(scaled_.data(), width_, height_, true);
      return;
    }
    canvas_.assign(static_cast<std::size_t>(cw) * ch, 0xFF000000u);
    for (int y = 0; y < height_; ++y) {
      // left_ and top_ have no range check, so the sum is made in 64 bits to avoid overflow. With
      // top_ at -10, rows 0 to 9 are skipped and row 10 lands on canvas row 0.
      long long cy = static_cast<long long>(top_) + y;
      if (cy < 0 || cy >= ch) continue;
      for (int x = 0; x < width_; ++x) {
        long long cx = static_cast<long long>(left_) + x;
        if (cx < 0 || cx >= cw) continue;
        canvas_[static_cast<std::size_t>(cy) * cw + cx] = scaled_[static_cast<std::size_t>(y) * width_ + x];
      }
    }
    backend::PresentFrame(canvas_.data(), cw, ch, true);
  }

  // Starts at 1, the creator's own reference.
  std::atomic<ULONG> refs_{1};
  std::unique_ptr<video::Decoder> decoder_;
  std::deque<Event> events_;

  bool running_ = false;
  std::uint32_t runStart_ = 0;
  std::int64_t positionUs_ = 0;
  video::Picture pending_;
  bool havePending_ = false;
  video::Picture shown_;
  bool ended_ = false;
  bool complete_ = false;

  OAHWND owner_ = 0;
  LONG style_ = 0;
  bool visible_ = true;
  LONG left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::vector<std::uint32_t> scaled_, canvas_;
};

}  // namespace

HRESULT CreateMovieObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!(clsid == CLSID_FilterGraph)) return REGDB_E_CLASSNOTREG;
  auto* graph = new FilterGraph();
  HRESULT hr = graph->QueryInterface(iid, out);
  // Drops the creation reference: after a successful query the caller holds the only one, and
  // after a failed query this frees the graph.
  graph->Release();
  return hr;
}

}  // namespace plat
