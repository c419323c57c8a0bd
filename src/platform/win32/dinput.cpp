// DirectInput 8 stand-in: the keyboard and the backend's game pads as
// action-mapped devices with buffered data.
#include "platform/win32/dinput.h"
#include "platform/backend/backend.h"
#include "platform/win32/com_object.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

// Turns backend input events into buffered DirectInput items. EnumDevicesBySemantics creates a
// Device per offered control source, and the callback keeps the ones it wants. A caller then runs
// BuildActionMap, SetActionMap and Acquire in that order, because each step relies on what the one
// before left in the format or the device. OnBackendEvent passes keys, pad changes, removals and
// focus loss to the live devices through a shared registry, and GetDeviceData drains what they
// buffered. Focus, removed pads, the test settings and the item sequence are globals shared by the
// devices.
const IID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const IID IID_IDirectInputDevice8A = {0x54D41080, 0xDC15, 0x4833, {0xA4, 0x1B, 0x74, 0x8F, 0x73, 0xA3, 0x81, 0x79}};

namespace plat::dinput {
namespace {

constexpr int kPadButtons = 4;
constexpr int kPadAxes = 2;
constexpr DWORD kMaxActions = 1024;      // far beyond any sane action map
constexpr DWORD kMaxBufferItems = 4096;  // bound on what one device keeps

// Controls are numbered per device: keyboard keys by DIK code, pad axes and
// buttons above them. The number is also the item's dwOfs.
constexpr DWORD kAxisControl = 0x100;
// The three ranges must not meet, since Current tells them apart by size alone. Key codes end at
// 0xFF, the Y axis is 0x101 and the third button is 0x202.
constexpr DWORD kButtonControl = 0x200;

const GUID kKeyboardGuid = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID kKeyboardProduct = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x01}};

// Gives each pad index its own identity, so pad 3 gets 0x59524103 in the first field. The same
// index gives the same GUID on each call, which lets SetActionMap recognise actions that
// BuildActionMap marked for this pad.
GUID PadGuid(int pad) {
  return {0x59524100u + static_cast<std::uint32_t>(pad), 0x7061, 0x6400, {'y', 'u', 'r', 'a', 'p', 'a', 'd', 0}};
}

// Windows virtual-key code -> DIK scan code, for the keys a game maps.
int VkToDik(int vk) {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    t[0x08] = 0x0E;  // back
    t[0x09] = 0x0F;  // tab
    t[0x0D] = 0x1C;  // return
    t[0x10] = 0x2A;  // shift
    t[0x11] = 0x1D;  // control
    t[0x12] = 0x38;  // alt
    t[0x1B] = 0x01;  // escape
    t[0x20] = 0x39;  // space
    t[0x25] = 0xCB;  // left
    t[0x26] = 0xC8;  // up
    t[0x27] = 0xCD;  // right
    t[0x28] = 0xD0;  // down
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // Scan codes run on along a keyboard row, so only the first code of each row is needed: Q is
    // 0x10, W is 0x11, and P ends the row at 0x19.
    const std::uint8_t rowStart[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r)
      for (int i = 0; rows[r][i]; ++i) t[static_cast<unsigned char>(rows[r][i])] = rowStart[r] + i;
    t['1'] = 0x02;
    // The digit row runs from 1 to 9 and then 0, so 2 gives 0x03, 9 gives 0x0A, and 0 follows with
    // 0x0B instead of preceding 1.
    for (int d = 2; d <= 9; ++d) t['0' + d] = 0x01 + d;
    t['0'] = 0x0B;
    // F11 and F12 do not continue the run of F1 to F10, hence a list instead of a start value.
    const std::uint8_t fkeys[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
    for (int f = 0; f < 12; ++f) t[0x70 + f] = fkeys[f];
    return t;
  }();
  return (vk >= 0 && vk < 256) ? table[vk] : 0;
}

TestConfig g_config;
bool g_focused = true;
// Remembers removals by pad index, so a Device created after the pad went away starts out removed
// too. The 64 bits match the limit on pads that enumeration offers.
std::bitset<64> g_removedPads;
std::atomic<int> g_acquireCalls{0};
// Shared by all devices, so items drained from several buffers can be put back in order. Configure
// does not restart it.
DWORD g_sequence = 0;

// Compares with the fixed 32-bit sizes, not sizeof, because pointers can make the structures
// larger here. A null action array passes only with a count of zero, so the loops over the actions
// need no further check.
bool FormatValid(const DIACTIONFORMATA* f) {
  if (!f || f->dwSize != kDiActionFormatSize || f->dwActionSize != kDiActionSize) return false;
  if (f->dwNumActions > kMaxActions) return false;
  if (f->dwNumActions > 0 && !f->rgoAction) return false;
  return true;
}

bool IsKeyboardSemantic(DWORD s) { return (s & 0xFF000000u) == 0x81000000u; }

// The pad control an action's semantic asks for, or 0 when a pad has none.
DWORD PadControlFor(DWORD s) {
  if (s == DIAXIS_ANY_X_1) return kAxisControl + 0;
  if (s == DIAXIS_ANY_Y_1) return kAxisControl + 1;
  // The low byte is the button number: 0xFF004402 gives control 0x202, while button 4 and above
  // give 0 because a pad has four.
  if ((s & 0xFFFFFF00u) == DIBUTTON_ANY(0) && (s & 0xFF) < kPadButtons) return kButtonControl + (s & 0xFF);
  return 0;
}

class Device;
// Holds plain pointers without owning a reference. The constructor adds a device and the
// destructor takes it out, so an event cannot reach a destroyed one. Adding or destroying a device
// while OnBackendEvent loops over the vector would invalidate that loop.
std::vector<Device*>& Registry() {
  static std::vector<Device*> devices;
  return devices;
}

// Follows the state of its controls whether or not it is acquired, but buffers changes only while
// acquired_ is set. Each mapping also remembers the value the game last took, and Acquire uses the
// difference between the two to bring the game up to date.
class Device final : public plat::ComObject<IDirectInputDevice8A> {
 public:
  // pad < 0: the keyboard.
  explicit Device(int pad) : pad_(pad), guid_(pad < 0 ? kKeyboardGuid : PadGuid(pad)) {
    if (pad_ >= 0 && pad_ < 64 && g_removedPads[pad_]) removed_ = true;
    Registry().push_back(this);
  }
  ~Device() override {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
  }

  int pad() const { return pad_; }
  const GUID& guid() const { return guid_; }

  bool Accepts(REFIID iid) const override { return iid == IID_IDirectInputDevice8A; }

  // Rewrites every action in the format, including those set for another device before. With one
  // format shared by several devices, SetActionMap must therefore run on a device before the next
  // device's BuildActionMap, or it finds no action with its own GUID.
  HRESULT BuildActionMap(LPDIACTIONFORMATA format, LPCSTR, DWORD) override {
    if (g_config.failBuildActionMap) return E_FAIL;
    if (!FormatValid(format)) return DIERR_INVALIDPARAM;
    std::vector<DWORD> taken;
    for (DWORD i = 0; i < format->dwNumActions; ++i) {
      DIACTIONA& a = format->rgoAction[i];
      DWORD control = 0;
      if (pad_ < 0) {
        // The low byte is the key code, so 0x8100042C asks for control 0x2C, the Z key.
        if (IsKeyboardSemantic(a.dwSemantic)) control = a.dwSemantic & 0xFF;
      } else {
        control = PadControlFor(a.dwSemantic);
      }
      // A control carries one action; the first that asks for it wins.
      if (control != 0 && std::find(taken.begin(), taken.end(), control) == taken.end()) {
        taken.push_back(control);
        a.guidInstance = guid_;
        a.dwObjID = control;
        a.dwHow = DIAH_DEFAULT;
      } else {
        // The format now describes this device: what it cannot carry is unmapped.
        a.guidInstance = GUID{};
        a.dwObjID = 0;
        a.dwHow = DIAH_UNMAPPED;
      }
    }
    return DI_OK;
  }

  HRESULT SetActionMap(LPDIACTIONFORMATA format, LPCSTR, DWORD) override {
    if (g_config.failSetActionMap) return E_FAIL;
    if (!FormatValid(format)) return DIERR_INVALIDPARAM;
    // The map, buffer size and axis range cannot change under a running device; Unacquire has to
    // come first.
    if (acquired_) return DIERR_ACQUIRED;
    if (format->lAxisMin >= format->lAxisMax) return DIERR_INVALIDPARAM;
    map_.clear();
    for (DWORD i = 0; i < format->dwNumActions; ++i) {
      const DIACTIONA& a = format->rgoAction[i];
      if (a.dwHow == DIAH_UNMAPPED || !(a.guidInstance == guid_)) continue;
      // Items carry a 32-bit application value, so a wider uAppData is cut to its low 32 bits.
      map_.push_back({a.dwObjID, static_cast<DWORD>(a.uAppData), 0});
    }
    capacity_ = std::min(format->dwBufferSize, kMaxBufferItems);
    axisMin_ = format->lAxisMin;
    axisMax_ = format->lAxisMax;
    // The new range must be stored before the axes are set to their scaled centre, and the axes
    // must be set before Current is read below. A key already held at this point counts as known
    // and gives no item on the next Acquire.
    for (int i = 0; i < kPadAxes; ++i) axis_[i] = ScaleAxis(0, axisMin_, axisMax_);
    for (Mapping& m : map_) m.read = Current(m.control);
    hasFormat_ = true;
    buffer_.clear();
    return DI_OK;
  }

  HRESULT Acquire() override {
    // Counts failed and repeated calls as well, since it comes before the checks.
    ++g_acquireCalls;
    if (removed_) return DIERR_UNPLUGGED;
    if (!hasFormat_) return DIERR_INVALIDPARAM;
    if (!g_focused) return DIERR_INPUTLOST;
    // A second call leaves the buffer and the overflow mark alone, so waiting items survive it.
    if (acquired_) return DI_NOEFFECT;
    // Must be set before the loop below, because Report drops everything while the device is not
    // acquired.
    acquired_ = true;
    lost_ = false;
    overflow_ = false;
    buffer_.clear();
    // Changes made while the device was not acquired (a key let go in another
    // window) reach the game as changes, so what it reads from here on
    // matches the controls as they are now.
    for (const Mapping& m : map_)
      if (Current(m.control) != m.read) Report(m.control, Current(m.control), plat::backend::Millis());
    return DI_OK;
  }

  HRESULT Unacquire() override {
    // Clearing this first means a device that lost its input answers DIERR_NOTACQUIRED afterwards
    // instead of DIERR_INPUTLOST.
    lost_ = false;
    if (!acquired_) return DI_NOEFFECT;
    acquired_ = false;
    return DI_OK;
  }

  HRESULT Poll() override {
    if (lost_) return DIERR_INPUTLOST;
    if (!acquired_) return DIERR_NOTACQUIRED;
    // The keyboard reports by itself; pads are read on Poll on the platform.
    return pad_ < 0 ? DI_NOEFFECT : DI_OK;
  }

  HRESULT GetDeviceData(DWORD itemSize, LPDIDEVICEOBJECTDATA items, DWORD* inOut, DWORD flags) override {
    if (!inOut || itemSize != sizeof(DIDEVICEOBJECTDATA)) return DIERR_INVALIDPARAM;
    // Comes before the acquired check because LoseInput clears acquired_ as well; in the other
    // order the caller would never see DIERR_INPUTLOST.
    if (lost_) return DIERR_INPUTLOST;
    if (!acquired_) return DIERR_NOTACQUIRED;
    const DWORD n = std::min<DWORD>(*inOut, static_cast<DWORD>(buffer_.size()));
    // Without an items array the count is still returned, and unless DIGDD_PEEK is set the items
    // are removed unseen.
    if (items)
      for (DWORD i = 0; i < n; ++i) items[i] = buffer_[i];
    *inOut = n;
    HRESULT hr = overflow_ ? DI_BUFFEROVERFLOW : DI_OK;
    if (!(flags & DIGDD_PEEK)) {
      // Only items really taken update the known value. If a press is still buffered when the
      // device is unacquired, read stays 0, and the next Acquire reports the held key as 0x80
      // again. This must run before the erase, which removes the items it reads.
      for (DWORD i = 0; i < n; ++i)
        if (Mapping* m = MappingOf(buffer_[i].dwOfs)) m->read = buffer_[i].dwData;
      buffer_.erase(buffer_.begin(), buffer_.begin() + n);
      overflow_ = false;
    }
    return hr;
  }

  // ---- events from the backend ----
  void Key(int dik, bool down, DWORD time) {
    if (dik <= 0 || dik > 255 || keys_[dik] == down) return;  // changes only: no repeat
    // Stored even while not acquired, so that Acquire can compare the present state with the last
    // one read.
    keys_[dik] = down;
    Report(static_cast<DWORD>(dik), down ? 0x80 : 0, time);
  }
  void Axis(int index, int raw, DWORD time) {
    if (index < 0 || index >= kPadAxes || removed_) return;
    // Comparing scaled values filters out small movements: with a range of -100 to 100, one step
    // covers about 328 raw units, and moves within a step give no item.
    LONG v = ScaleAxis(raw, axisMin_, axisMax_);
    if (v == axis_[index]) return;
    axis_[index] = v;
    Report(kAxisControl + index, static_cast<DWORD>(v), time);
  }
  void Button(int index, bool down, DWORD time) {
    if (index < 0 || index >= kPadButtons || removed_ || buttons_[index] == down) return;
    buttons_[index] = down;
    Report(kButtonControl + index, down ? 0x80 : 0, time);
  }
  // Final for this object: nothing clears removed_ again, so Acquire keeps returning
  // DIERR_UNPLUGGED.
  void Remove() {
    removed_ = true;
    acquired_ = false;
    lost_ = false;
    buffer_.clear();
  }
  // Resetting the keys also matters for the next press, which Key would ignore if the key still
  // counted as down. Only a device that was acquired becomes lost; others go on answering
  // DIERR_NOTACQUIRED.
  void LoseInput() {
    // Keys let go while another window has the focus send no release here.
    if (pad_ < 0) keys_.reset();
    if (!acquired_) return;
    acquired_ = false;
    lost_ = true;
    buffer_.clear();
  }

 private:
  struct Mapping {
    DWORD control;
    DWORD appData;
    DWORD read;  // the control's value in the last item the game took
  };

  // The pointer leads into map_ and is valid only until SetActionMap rebuilds it.
  Mapping* MappingOf(DWORD control) {
    auto it = std::find_if(map_.begin(), map_.end(), [&](const Mapping& m) { return m.control == control; });
    return it == map_.end() ? nullptr : &*it;
  }

  // The value an item would carry for the control's present state.
  DWORD Current(DWORD control) const {
    if (control >= kButtonControl) return buttons_[control - kButtonControl] ? 0x80 : 0;
    if (control >= kAxisControl) return static_cast<DWORD>(axis_[control - kAxisControl]);
    return keys_[control] ? 0x80 : 0;
  }

  void Report(DWORD control, DWORD data, DWORD time) {
    if (!acquired_) return;
    const Mapping* it = MappingOf(control);
    if (!it) return;
    // With no room at all there is nothing to drop, so the change is only marked as lost. Without
    // this exit, pop_front would run on an empty deque.
    if (capacity_ == 0) {
      overflow_ = true;
      return;
    }
    // A full buffer loses its oldest change: the newest decide the state.
    if (buffer_.size() >= capacity_) {
      buffer_.pop_front();
      overflow_ = true;
    }
    buffer_.push_back({control, data, time, ++g_sequence, it->appData});
  }

  int pad_;
  GUID guid_;
  bool hasFormat_ = false;
  bool acquired_ = false;
  bool lost_ = false;
  bool removed_ = false;
  // Stays set through peeks until a normal read reports it or Acquire starts afresh.
  bool overflow_ = false;
  DWORD capacity_ = 0;
  LONG axisMin_ = -100, axisMax_ = 100;
  std::vector<Mapping> map_;
  std::deque<DIDEVICEOBJECTDATA> buffer_;
  std::bitset<256> keys_;
  std::bitset<kPadButtons> buttons_;
  LONG axis_[kPadAxes] = {0, 0};
};

class DirectInput final : public plat::ComObject<IDirectInput8A> {
 public:
  bool Accepts(REFIID iid) const override { return iid == IID_IDirectInput8A; }

  HRESULT EnumDevicesBySemantics(LPCSTR, LPDIACTIONFORMATA format, LPDIENUMDEVICESBYSEMANTICSCBA callback,
                                 LPVOID context, DWORD) override {
    if (!FormatValid(format) || !callback) return DIERR_INVALIDPARAM;
    bool wantsKeys = false, wantsPad = false;
    for (DWORD i = 0; i < format->dwNumActions; ++i) {
      DWORD s = format->rgoAction[i].dwSemantic;
      wantsKeys |= IsKeyboardSemantic(s);
      wantsPad |= PadControlFor(s) != 0;
    }
    // The list is complete before the first callback, so each call can say how many follow: a
    // keyboard and two pads give 2, 1, 0.
    std::vector<int> offer;  // -1 the keyboard, else a pad index
    if (wantsKeys && g_config.keyboard) offer.push_back(-1);
    if (wantsPad)
      for (int p = 0, n = std::min(plat::backend::PadCount(), 64); p < n; ++p) offer.push_back(p);

    for (std::size_t i = 0; i < offer.size(); ++i) {
      const int pad = offer[i];
      DIDEVICEINSTANCEA inst{};
      inst.dwSize = sizeof inst;
      if (pad < 0) {
        inst.guidInstance = kKeyboardGuid;
        inst.guidProduct = kKeyboardProduct;
        inst.dwDevType = DI8DEVTYPE_KEYBOARD;
        std::strcpy(inst.tszInstanceName, "Keyboard");
        std::strcpy(inst.tszProductName, "Keyboard");
      } else {
        inst.guidInstance = PadGuid(pad);
        inst.guidProduct = PadGuid(pad);
        inst.dwDevType = DI8DEVTYPE_GAMEPAD;
        // Cut to 259 characters, which leaves room for the zero byte in both 260-byte name fields.
        std::string name = plat::backend::PadName(pad).substr(0, sizeof inst.tszProductName - 1);
        std::memcpy(inst.tszInstanceName, name.c_str(), name.size() + 1);
        std::memcpy(inst.tszProductName, name.c_str(), name.size() + 1);
      }
      // The constructor registers the device at once, so it follows events from before the
      // callback decides to keep it.
      Device* device = new Device(pad);
      BOOL more = callback(&inst, device, 0, static_cast<DWORD>(offer.size() - i - 1), context);
      device->Release();  // the callback took its own reference if it keeps the device
      if (more == DIENUM_STOP) break;
    }
    return DI_OK;
  }

 private:
};

}  // namespace

LONG ScaleAxis(int raw, LONG lo, LONG hi) {
  // Clamping keeps t within 0..1, so the result cannot leave the range.
  raw = std::clamp(raw, -32768, 32767);
  const double t = (static_cast<double>(raw) + 32768.0) / 65535.0;
  // The ends map exactly to lo and hi. For -100 to 100, raw 0 gives t of about 0.500008 and a
  // value of about 0.0015, which rounds to 0. The difference is taken in double, so a wide range
  // cannot overflow LONG.
  return static_cast<LONG>(std::lround(static_cast<double>(lo) + t * (static_cast<double>(hi) - lo)));
}

void OnBackendEvent(const plat::backend::Event& e) {
  using plat::backend::EventType;
  switch (e.type) {
    case EventType::KeyDown:
    case EventType::KeyUp: {
      const int dik = VkToDik(e.vk);
      if (dik == 0) return;
      for (Device* d : Registry())
        if (d->pad() < 0) d->Key(dik, e.type == EventType::KeyDown, e.time);
      return;
    }
    case EventType::PadAxis:
      for (Device* d : Registry())
        if (d->pad() == e.device) d->Axis(e.index, e.value, e.time);
      return;
    case EventType::PadButton:
      for (Device* d : Registry())
        if (d->pad() == e.device) d->Button(e.index, e.value != 0, e.time);
      return;
    case EventType::PadRemoved:
      if (e.device >= 0 && e.device < 64) g_removedPads[e.device] = true;
      for (Device* d : Registry())
        if (d->pad() == e.device) d->Remove();
      return;
    case EventType::FocusLost:
      // Stays false until focus returns, which makes Acquire fail with DIERR_INPUTLOST. Regaining
      // focus does not acquire anything; the game has to call Acquire again.
      g_focused = false;
      for (Device* d : Registry()) d->LoseInput();
      return;
    case EventType::FocusGained: g_focused = true; return;
    case EventType::Quit: return;
  }
}

void Configure(const TestConfig& config) {
  g_config = config;
  g_focused = true;
  g_removedPads.reset();
  g_acquireCalls = 0;
}

// Affects only devices created afterwards; an existing Device keeps its own removed_ mark.
void ForgetRemovedPads() { g_removedPads.reset(); }

int AcquireCalls() { return g_acquireCalls; }
void ResetAcquireCalls() { g_acquireCalls = 0; }

}  // namespace plat::dinput

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, IUnknown* outer) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return DIERR_NOAGGREGATION;
  if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
  if (!(iid == IID_IDirectInput8A)) return E_NOINTERFACE;
  // Comes last, so wrong arguments still get their own error codes when the test setting makes
  // creation fail.
  if (plat::dinput::g_config.failCreate) return E_FAIL;
  *out = static_cast<IDirectInput8A*>(new plat::dinput::DirectInput());
  return DI_OK;
}
