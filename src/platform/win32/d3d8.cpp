// Direct3D 8 object and device over the software rasterizer.
#include "platform/win32/d3d8.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/win32/com_object.h"
#include "platform/win32/draw_log.h"
#include "platform/engine/raster.h"

namespace plat {

namespace {
// Emulates a Direct3D 8 device by queueing work and rasterizing it later. State setters only store
// values; Clear, DrawPrimitiveUP and DeferPaint each append a closure to one queue and, in the
// same order, the bytes it depends on to a frame key. Present compares that key with the last
// frame's and either drops the queue, since the pixels would be equal, or runs it and hands the
// colour buffer to the backend. BackBuffer runs the queue early, which rules out that shortcut for
// the frame. Depth clears and simple quads are held back in the same spirit, as notes that fill
// the depth buffer when a later draw needs real values.
std::vector<RecordedDraw>* g_recorder = nullptr;
}  // namespace

// The log stays the caller's; null stops recording. Queued draws remember the log they were
// recorded in and compare it with the current one before writing back.
void SetDrawRecorder(std::vector<RecordedDraw>* log) { g_recorder = log; }

// Gives back the reference DrawPrimitiveUP took for each record, so a texture in the log stays
// alive until this call.
void ReleaseRecordedDraws(std::vector<RecordedDraw>& log) {
  for (auto& d : log)
    if (d.texture) d.texture->Release();
  log.clear();
}

namespace {

// CreateDevice refuses any other size, so every row offset below can use kWidth as the pitch.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Draw settings are copied into each queued closure, so a later SetRenderState or SetTexture
// cannot change a draw already asked for. Buffers and depth notes are touched when the queue runs,
// not when a call is made.
class Device final : public ComObject<IDirect3DDevice8> {
 public:
  explicit Device(const D3DPRESENT_PARAMETERS& pp) {
    // Starts as opaque black.
    color_.assign(static_cast<std::size_t>(kWidth) * kHeight, 0xFF000000u);
    // An empty depth_ is how the rest of the class knows there is no depth buffer. The 1.0 fill
    // matches the initial depthMin_.
    if (pp.EnableAutoDepthStencil) depth_.assign(color_.size(), 1.0f);
    render_.fill(0);
    stage_.fill(0);
    // A new device's states, as Direct3D 8 gives them.
    render_[D3DRS_ZENABLE] = pp.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    render_[D3DRS_FILLMODE] = 3;
    render_[D3DRS_SHADEMODE] = 2;
    render_[D3DRS_ZWRITEENABLE] = TRUE;
    render_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    render_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    render_[D3DRS_CULLMODE] = D3DCULL_CCW;
    render_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    render_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    render_[D3DRS_DITHERENABLE] = FALSE;
    render_[D3DRS_ALPHABLENDENABLE] = FALSE;
    render_[D3DRS_LIGHTING] = TRUE;
    stage_[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    stage_[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    stage_[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    stage_[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    stage_[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    stage_[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    stage_[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    stage_[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    stage_[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    stage_[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    stage_[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
  }
  // Work still queued is dropped without running; destroying the closures gives back the texture
  // references they hold.
  ~Device() override {
    if (texture_) texture_->Release();
  }

  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) override {
    if (!backend::WantsPixels()) return D3D_OK;
    // Without a depth buffer, clearing the target alone counts as whole. With one, both flags are
    // needed, because old depth values could still decide later pixels.
    const bool whole =
        (count == 0 || !rects) && (flags & D3DCLEAR_TARGET) && ((flags & D3DCLEAR_ZBUFFER) || depth_.empty());
    if (whole) {
      // Nothing drawn before a clear of everything can show any more.
      pending_.clear();
      // The key restarts together with the queue, so it describes just what follows the clear.
      // ranEarly_ is left as it is, so a frame already partly drawn still gets drawn in full at
      // Present.
      key_.clear();
      keyWhole_ = true;
    }
    // The caller's rectangles may be gone when the queue runs, so they are copied. An empty copy
    // means the whole target.
    std::vector<D3DRECT> copy;
    if (count != 0 && rects) copy.assign(rects, rects + count);
    // A letter starts each entry (C, D or T), and counts precede variable-length data, so
    // different sequences of calls do not run together into equal bytes.
    Key('C');
    Key(static_cast<DWORD>(copy.size()));
    for (const auto& r : copy) Key(r);
    Key(flags);
    Key(color);
    Key(z);
    pending_.push_back([this, copy = std::move(copy), flags, color, z] {
      ClearNow(static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data(), flags, color, z);
    });
    return D3D_OK;
  }
  HRESULT BeginScene() override {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
  }
  HRESULT EndScene() override {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
  }
  HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
    if (!backend::WindowOpen()) return D3DERR_DEVICELOST;
    // A frame that asks, from a clear of everything on, for exactly what the
    // last one did has the same pixels: most frames of a still screen.
    const bool same = keyWhole_ && lastWhole_ && !ranEarly_ && key_ == lastKey_;
    // Equal pixels are reported as already shown only if the last PresentFrame succeeded; after a
    // refusal the window may not have them.
    const bool shownSame = same && lastShown_;
    if (same)
      pending_.clear();
    else
      RunPending();
    // The swap turns this frame's key into the one to compare with next time, and lets the old
    // string's storage be reused after the clear.
    lastKey_.swap(key_);
    lastWhole_ = keyWhole_;
    key_.clear();
    keyWhole_ = false;
    ranEarly_ = false;
    lastShown_ = backend::PresentFrame(color_.data(), kWidth, kHeight, false, shownSame);
    return lastShown_ ? D3D_OK : D3DERR_DEVICELOST;
  }
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
    if (!params) return D3DERR_INVALIDCALL;
    // Only the window is checked: states, texture, buffers and queue all carry over.
    return backend::WindowOpen() ? D3D_OK : D3DERR_DEVICELOST;
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    // Any value is stored as given. Values the rasterizer has no match for are replaced in States,
    // so a getter returns exactly what was set.
    if (state >= render_.size()) return D3DERR_INVALIDCALL;
    render_[state] = value;
    return D3D_OK;
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    if (state >= render_.size() || !value) return D3DERR_INVALIDCALL;
    *value = render_[state];
    return D3D_OK;
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    if (type >= stage_.size()) return D3DERR_INVALIDCALL;
    // Only stage 0 takes part in drawing; later stages stay disabled.
    if (stage == 0) stage_[type] = value;
    return stage < 8 ? D3D_OK : D3DERR_INVALIDCALL;
  }
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    if (type >= stage_.size() || !value || stage >= 8) return D3DERR_INVALIDCALL;
    *value = stage == 0 ? stage_[type] : 0;
    return D3D_OK;
  }
  HRESULT SetVertexShader(DWORD fvf) override {
    fvf_ = fvf;
    return D3D_OK;
  }
  HRESULT GetVertexShader(DWORD* fvf) override {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return D3D_OK;
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    if (stage >= 8) return D3DERR_INVALIDCALL;
    if (stage != 0) return D3D_OK;
    auto* t = static_cast<IDirect3DTexture8*>(texture);
    // The new reference is taken before the old one is released: setting the same texture again
    // could otherwise delete it when the device holds its last reference.
    if (t) t->AddRef();
    if (texture_) texture_->Release();
    texture_ = t;
    return D3D_OK;
  }
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override {
    if (!texture || stage >= 8) return D3DERR_INVALIDCALL;
    *texture = stage == 0 ? texture_ : nullptr;
    // The caller receives its own reference and must release it.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override {
    constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    // The vertices are later read as raster::Vertex without conversion, so both the stride and the
    // declared format must match exactly.
    if (!vertices || stride != sizeof(raster::Vertex) || fvf_ != kFvf) return D3DERR_INVALIDCALL;
    if (type != D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    if (!backend::WantsPixels()) return D3D_OK;
    const auto* v = static_cast<const raster::Vertex*>(vertices);
    const raster::States st = States();
    std::vector<RecordedDraw>* log = g_recorder;
    // The index this draw's record is about to get, kept so the queued closure can find it again.
    const std::size_t logIndex = log ? log->size() : 0;
    if (g_recorder) {
      RecordedDraw d;
      d.texture = texture_;
      if (texture_) texture_->AddRef();
      d.states = st;
      // A fan of count triangles has count + 2 vertices: a quad is 2 triangles from 4 vertices.
      d.vertices.assign(v, v + count + 2);
      g_recorder->push_back(std::move(d));
    }
    // Copied because the caller may reuse its vertex memory as soon as this returns.
    std::vector<raster::Vertex> fan(v, v + count + 2);
    Key('D');
    // The serial is used rather than the pointer, since a new texture can be allocated at a freed
    // one's address. Texels never change, so the serial stands for the whole picture.
    Key(texture_ ? texture_->Serial() : std::uint64_t{0});
    // The states whole, so that a state added to them is in the key as well.
    // Their bytes stand for them only while equal states have equal bytes:
    // no padding, no floats.
    static_assert(std::has_unique_object_representations_v<raster::States>,
                  "the still-frame key takes the draw states as their bytes");
    Key(st);
    Key(count);
    for (const auto& x : fan) Key(x);
    // This reference belongs to the closure, so the texture outlives a SetTexture or a caller's
    // Release before the queue runs. std::function needs a copyable closure, hence the shared_ptr;
    // its deleter also runs for a null pointer, hence the test in it.
    if (texture_) texture_->AddRef();
    std::shared_ptr<IDirect3DTexture8> held(texture_, [](IDirect3DTexture8* t) {
      if (t) t->Release();
    });
    // A draw dropped by a whole clear or an unchanged frame never gets here, so its record keeps
    // the states as they were asked for.
    pending_.push_back([this, st, held, fan = std::move(fan), log, logIndex] {
      const raster::States drawn = DrawNow(st, held.get(), fan.data(), fan.size() - 2);
      // The record shows the states as drawn (a depth test known to pass is off).
      if (log && g_recorder == log && logIndex < log->size()) (*log)[logIndex].states = drawn;
    });
    return D3D_OK;
  }
  DWORD* BackBuffer() override {
    // The pointer shows the pixels as of this call; drawing asked for afterwards is queued again
    // and does not appear until the next run.
    RunPending();
    return color_.data();
  }
  void DeferPaint(const std::string& key, std::function<void(DWORD* target, int width, int height)> paint) override {
    Key('T');
    // The length goes first so that two neighbouring texts cannot be confused: "ab" then "c" must
    // differ from "a" then "bc".
    Key(key.size());
    key_ += key;
    pending_.push_back([this, paint = std::move(paint)] { paint(color_.data(), kWidth, kHeight); });
  }
  int BackBufferWidth() const override { return kWidth; }
  int BackBufferHeight() const override { return kHeight; }

 private:
  struct DepthRect {
    int x0, y0, x1, y1;
    float z;
  };
  // Bounds the list of noted rectangles; a draw that finds it full has the depth buffer filled
  // instead.
  static constexpr std::size_t kMaxLazyRects = 4096;

  // Returns the states the fan was drawn with.
  raster::States DrawNow(const raster::States& st, IDirect3DTexture8* texture, const raster::Vertex* v,
                         std::size_t count) {
    raster::Target target{kWidth, kHeight, color_.data(), depth_.empty() ? nullptr : depth_.data(), &depthMin_};
    raster::States s = st;
    // Example: after a depth clear to 1.0, a quad at 0.5 passes without a test and is noted, and
    // depthMin_ becomes 0.5. A quad at 0.7 might then lie behind it, so the buffer is filled with
    // 1.0 and the noted rectangle with 0.5, and the quad is tested per pixel.
    if (s.depthTest && target.depth) {
      // While every quad since the last depth clear lies at or in front of
      // everything before it, the test passes everywhere: the writes are kept
      // as rectangles and the buffer is only filled if a later draw needs it.
      int x0, y0, x1, y1;
      // The count is tested first because v[3] exists only for a fan of two triangles.
      const bool sameDepth = count == 2 && v[1].z == v[0].z && v[2].z == v[0].z && v[3].z == v[0].z;
      const bool passes =
          s.depthFunc == raster::Cmp::Always || (s.depthFunc == raster::Cmp::LessEqual && v[0].z <= depthMin_);
      if (depthLazy_ && sameDepth && passes && lazy_.size() < kMaxLazyRects &&
          raster::UprightCoverage(v, kWidth, kHeight, x0, y0, x1, y1)) {
        // Turning the test off skips the buffer, so the depth this quad would have written must be
        // noted here or later draws would miss it. Quads that cover nothing or do not write depth
        // leave no note.
        s.depthTest = false;
        if (s.depthWrite && x0 < x1 && y0 < y1 && s.cull != raster::Cull::Clockwise) {
          lazy_.push_back({x0, y0, x1, y1, v[0].z});
          depthMin_ = std::min(depthMin_, v[0].z);
        }
      } else {
        // From here on draws use the real buffer, until the next whole depth clear makes notes
        // possible again.
        MaterializeDepth();
      }
    }
    raster::Texture tex;
    if (texture) tex = {static_cast<int>(texture->Width()), static_cast<int>(texture->Height()), texture->Texels()};
    // The quad routine may decline, and then the fan is drawn as triangles around v[0]: for two,
    // (0, 1, 2) and (0, 2, 3).
    if (count == 2 && raster::DrawUprightQuad(target, s, texture ? &tex : nullptr, v)) return s;
    for (std::size_t i = 0; i < count; ++i)
      raster::DrawTriangle(target, s, texture ? &tex : nullptr, v[0], v[i + 1], v[i + 2]);
    return s;
  }

  // Appends the bytes of a value to this frame's key.
  template <typename T>
  void Key(const T& value) {
    // Raw bytes are compared, so values that are equal but differ in bits, such as 0.0 and -0.0,
    // merely cost a redraw.
    static_assert(std::is_trivially_copyable_v<T>);
    key_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }

  void RunPending() {
    if (pending_.empty()) return;
    // Present sets this too through its own call, but resets it before the next frame. An empty
    // queue leaves it alone, so reading an up-to-date buffer does not cost the shortcut.
    ranEarly_ = true;
    // Taken out first: a drawing must not see itself pending.
    auto run = std::move(pending_);
    pending_.clear();
    for (auto& f : run) f();
  }

  void ClearNow(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z) {
    auto clearRect = [&](int x1, int y1, int x2, int y2, DWORD what) {
      // Clamping keeps the fills inside the buffers: x from -10 to 700 becomes 0 to 640. A
      // rectangle outside or turned around gives an empty row loop or a fill count of zero or
      // less, which writes nothing.
      x1 = std::clamp(x1, 0, kWidth);
      x2 = std::clamp(x2, 0, kWidth);
      y1 = std::clamp(y1, 0, kHeight);
      y2 = std::clamp(y2, 0, kHeight);
      for (int y = y1; y < y2; ++y) {
        if (what & D3DCLEAR_TARGET)
          std::fill_n(color_.begin() + static_cast<std::ptrdiff_t>(y) * kWidth + x1, x2 - x1, color | 0xFF000000u);
        if ((what & D3DCLEAR_ZBUFFER) && !depth_.empty())
          std::fill_n(depth_.begin() + static_cast<std::ptrdiff_t>(y) * kWidth + x1, x2 - x1, z);
      }
    };
    if (count == 0 || !rects) {
      // A whole depth clear is only noted; the buffer is filled when a draw
      // first needs its values.
      clearRect(0, 0, kWidth, kHeight, flags & ~D3DCLEAR_ZBUFFER);
      if ((flags & D3DCLEAR_ZBUFFER) && !depth_.empty()) {
        depthLazy_ = true;
        depthClearValue_ = z;
        // Quads noted before this clear are overwritten by it, so their notes go, and z becomes
        // the smallest depth present.
        lazy_.clear();
        depthMin_ = z;
      }
    } else {
      if (flags & D3DCLEAR_ZBUFFER) {
        // The notes carry no order relative to a partial clear, so they are written out first and
        // the rectangles then cleared on top.
        MaterializeDepth();
        // The minimum may only go down here, as pixels outside the rectangles keep their depth.
        depthMin_ = std::min(depthMin_, z);
      }
      for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, flags);
    }
  }

  void MaterializeDepth() {
    if (!depthLazy_) return;
    std::fill(depth_.begin(), depth_.end(), depthClearValue_);
    // Notes are written in draw order, so where rectangles overlap the later quad's depth stays,
    // as if each had been written at once.
    for (const auto& r : lazy_)
      for (int y = r.y0; y < r.y1; ++y)
        std::fill_n(depth_.begin() + static_cast<std::ptrdiff_t>(y) * kWidth + r.x0, r.x1 - r.x0, r.z);
    lazy_.clear();
    depthLazy_ = false;
  }

  static raster::Blend ToBlend(DWORD b) {
    // The cast needs raster::Blend to list the factors in Direct3D's order from 0:
    // D3DBLEND_SRCALPHA, 5, becomes 4. Values out of range fall back to One.
    if (b < D3DBLEND_ZERO || b > D3DBLEND_INVDESTCOLOR) return raster::Blend::One;
    return static_cast<raster::Blend>(b - D3DBLEND_ZERO);
  }
  static raster::Op ToOp(DWORD op) {
    switch (op) {
      case D3DTOP_DISABLE: return raster::Op::Disable;
      case D3DTOP_SELECTARG1: return raster::Op::SelectArg1;
      case D3DTOP_SELECTARG2: return raster::Op::SelectArg2;
      case D3DTOP_MODULATE2X: return raster::Op::Modulate2x;
      case D3DTOP_MODULATE4X: return raster::Op::Modulate4x;
      case D3DTOP_ADD: return raster::Op::Add;
      // Takes D3DTOP_MODULATE as well as every operation not listed above.
      default: return raster::Op::Modulate;
    }
  }
  static raster::Arg ToArg(DWORD a) {
    // Only the low four bits choose the source; flag bits above them are ignored, so 0x12 still
    // means the texture.
    switch (a & 0xF) {
      case D3DTA_TEXTURE: return raster::Arg::Texture;
      default: return raster::Arg::Diffuse;  // stage 0's "current" is the diffuse colour
    }
  }
  // Taken when a draw is asked for, which fixes its settings from then on. A new field here enters
  // the frame key by itself, as the key takes the whole struct.
  raster::States States() const {
    raster::States s;
    s.blend = render_[D3DRS_ALPHABLENDENABLE] != 0;
    s.src = ToBlend(render_[D3DRS_SRCBLEND]);
    s.dst = ToBlend(render_[D3DRS_DESTBLEND]);
    s.colorOp = ToOp(stage_[D3DTSS_COLOROP]);
    s.alphaOp = ToOp(stage_[D3DTSS_ALPHAOP]);
    s.colorArg1 = ToArg(stage_[D3DTSS_COLORARG1]);
    s.colorArg2 = ToArg(stage_[D3DTSS_COLORARG2]);
    s.alphaArg1 = ToArg(stage_[D3DTSS_ALPHAARG1]);
    s.alphaArg2 = ToArg(stage_[D3DTSS_ALPHAARG2]);
    s.depthTest = render_[D3DRS_ZENABLE] != 0;
    s.depthWrite = render_[D3DRS_ZWRITEENABLE] != 0;
    DWORD f = render_[D3DRS_ZFUNC];
    // Relies on raster::Cmp having Direct3D's order from 0: D3DCMP_LESSEQUAL, 4, becomes 3.
    s.depthFunc =
        (f >= D3DCMP_NEVER && f <= D3DCMP_ALWAYS) ? static_cast<raster::Cmp>(f - D3DCMP_NEVER) : raster::Cmp::LessEqual;
    switch (render_[D3DRS_CULLMODE]) {
      case D3DCULL_NONE: s.cull = raster::Cull::None; break;
      case D3DCULL_CW: s.cull = raster::Cull::Clockwise; break;
      default: s.cull = raster::Cull::CounterClockwise; break;
    }
    return s;
  }

  std::vector<std::uint32_t> color_;
  std::vector<float> depth_;
  // No value in the depth buffer, noted or written, may be smaller than this; DrawNow skips tests
  // on the strength of it.
  float depthMin_ = 1.0f;
  // While set, depth_ itself is stale and the true contents are depthClearValue_ overlaid with
  // lazy_. It is set only when there is a depth buffer.
  bool depthLazy_ = false;
  float depthClearValue_ = 1.0f;
  std::vector<DepthRect> lazy_;
  std::array<DWORD, D3DRS_MAX> render_{};
  std::array<DWORD, D3DTSS_MAX> stage_{};
  DWORD fvf_ = 0;
  IDirect3DTexture8* texture_ = nullptr;
  bool inScene_ = false;
  // The frame's drawing, carried out at Present or when its pixels are read.
  std::vector<std::function<void()>> pending_;
  std::string key_, lastKey_;  // everything this frame's and the last frame's pixels depend on
  bool keyWhole_ = false;      // the key starts at a clear of everything
  bool lastWhole_ = false;
  bool ranEarly_ = false;   // some of this frame was drawn before Present
  bool lastShown_ = false;  // the last frame reached the window
};

class Direct3D final : public ComObject<IDirect3D8> {
 public:
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (!mode || adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    *mode = {kWidth, kHeight, 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
  }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND focus, DWORD, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice8** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != D3DADAPTER_DEFAULT || !params || !focus || !backend::WindowOpen()) return D3DERR_NOTAVAILABLE;
    if (params->BackBufferWidth != kWidth || params->BackBufferHeight != kHeight) return D3DERR_NOTAVAILABLE;
    *device = new Device(*params);
    return D3D_OK;
  }
};

}  // namespace
}  // namespace plat

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  // The object starts with one reference, which the caller must release.
  return new plat::Direct3D();
}
