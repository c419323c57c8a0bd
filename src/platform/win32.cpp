// The Win32 subset on top of the backend: one window, a message queue fed by
// the backend's events, the clock, the keyboard snapshot and text helpers.
#include "platform/win32.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/com_classes.h"
#include "platform/dinput.h"
#include "platform/image.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// A made-up non-null handle; this code only compares it and passes it along.
HWND const kMainWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));

// There is a single slot, so registering another class replaces the one before.
struct WindowClass {
  std::string name;
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
  bool registered = false;
};

struct Icon {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};

WindowClass g_class;
bool g_windowExists = false;
WNDPROC g_windowProc = nullptr;
// Filled by Post and emptied by PeekMessageA and GetMessageA. No lock guards it, the key table or
// the window state, so these functions belong on one thread.
std::deque<MSG> g_queue;
// Indexed by virtual key: 0x80 while the key is down, 0 otherwise. No toggle state is kept.
BYTE g_keys[256];
bool g_comInitialized = false;
Icon g_icon;

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  // The time of queueing, which can be later than the event itself.
  m.time = plat::backend::Millis();
  g_queue.push_back(m);
}

// Moves every waiting OS event into the message queue and the input devices.
void PumpEvents() {
  plat::backend::Event e;
  while (plat::backend::PollEvent(e)) {
    // The input devices see each event even without a window; messages are posted only while one
    // exists.
    plat::dinput::OnBackendEvent(e);
    switch (e.type) {
      case plat::backend::EventType::KeyDown:
        // The range check protects the table only; the message is posted for any key code. Its
        // lParam of 1 is a repeat count of one.
        if (e.vk > 0 && e.vk < 256) g_keys[e.vk] = 0x80;
        if (g_windowExists) Post(kMainWindow, WM_KEYDOWN, static_cast<WPARAM>(e.vk), 1);
        break;
      case plat::backend::EventType::KeyUp:
        if (e.vk > 0 && e.vk < 256) g_keys[e.vk] = 0;
        if (g_windowExists) Post(kMainWindow, WM_KEYUP, static_cast<WPARAM>(e.vk), 1);
        break;
      case plat::backend::EventType::Quit:
        // Quitting is only a request here: the window procedure receives WM_CLOSE and decides, and
        // DefWindowProcA answers it by destroying the window.
        if (g_windowExists) Post(kMainWindow, WM_CLOSE, 0, 0);
        break;
      case plat::backend::EventType::FocusLost:
        // Keys released while another window has the focus never reach us.
        std::memset(g_keys, 0, sizeof g_keys);
        if (g_windowExists) Post(kMainWindow, WM_ACTIVATEAPP, FALSE, 0);
        break;
      case plat::backend::EventType::FocusGained:
        if (g_windowExists) Post(kMainWindow, WM_ACTIVATEAPP, TRUE, 0);
        break;
      default: break;
    }
  }
}

// Converts `len` bytes between two iconv encodings, embedded zeros included. If the converter
// cannot be opened the text comes back unchanged.
std::string Convert(const char* from, const char* to, const char* text, std::size_t len) {
  // Sized before the converter is opened, which a failure here would leave open.
  std::string out;
  // Four output bytes per input byte leave room for a one-byte character becoming a 4-byte wide
  // one; 10 bytes reserve 56.
  out.resize(len * 4 + 16);
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text, len);
  char* in = const_cast<char*>(text);
  std::size_t inLeft = len;
  char* dst = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    // iconv advances both pointers and both counts itself, so after an error the loop resumes
    // exactly at the byte that stopped it.
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) break;
      // An invalid byte: show it as '?' and go on, so a bad text never stops a message.
      if (outLeft == 0) break;
      *dst++ = '?';
      // Room is taken from the output and one byte skipped in the input, so each pass makes
      // progress. From UTF-8 to CP932, the bytes 41 FF 42 become "A?B".
      --outLeft;
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  // outLeft is the unused tail, so this cuts the string to what was written.
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

namespace plat {
std::string SjisToUtf8(const char* sjis) {
  if (!sjis) return {};
  return Convert("CP932", "UTF-8", sjis, std::strlen(sjis));
}
std::string Utf8ToSjis(const std::string& utf8) { return Convert("UTF-8", "CP932", utf8.data(), utf8.size()); }
}  // namespace plat

BOOL SetRect(RECT* rc, int left, int top, int right, int bottom) {
  if (!rc) return FALSE;
  rc->left = left;
  rc->top = top;
  rc->right = right;
  rc->bottom = bottom;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rc) {
  if (!rc || hwnd != kMainWindow || !g_windowExists) return FALSE;
  // The client area is the 640 x 480 frame the backend scales to the screen.
  return SetRect(rc, 0, 0, 640, 480);
}

HMODULE GetModuleHandleA(LPCSTR) { return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000)); }

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  if (!name || std::strcmp(name, "ICON") != 0) return nullptr;
  bool hasAlpha = false;
  Icon icon;
  // Decoded into a local first, so a failed load leaves the earlier icon untouched. The handle
  // returned is g_icon's address, which CreateWindowExA recognises.
  if (!plat::image::DecodePngFile("icon.png", icon.width, icon.height, icon.argb, hasAlpha)) return nullptr;
  g_icon = std::move(icon);
  return reinterpret_cast<HICON>(&g_icon);
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x2000)); }
HGDIOBJ GetStockObject(int) { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x3000)); }
HCURSOR SetCursor(HCURSOR) { return nullptr; }
// Win32 returns a display counter here. The fixed answers end a caller's loop that hides until the
// count is negative, or shows until it is not, at the first call.
int ShowCursor(BOOL show) { return show ? 0 : -1; }

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  // A class stays registered for the life of the process, as on Windows; a
  // second run inside one process (the tests) registers it again.
  g_class.name = wc->lpszClassName;
  g_class.proc = wc->lpfnWndProc;
  g_class.icon = wc->hIcon;
  g_class.registered = true;
  return 1;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR caption, DWORD, int, int, int w, int h, HWND, HMENU, HINSTANCE,
                     LPVOID) {
  // One window at a time, and only for the class name registered last.
  if (!g_class.registered || !className || g_class.name != className || g_windowExists) return nullptr;
  plat::backend::IconImage icon;
  // Only an icon from LoadIconA is passed on; `icon.argb` points into g_icon rather than holding a
  // copy.
  if (g_class.icon == reinterpret_cast<HICON>(&g_icon) && !g_icon.argb.empty()) {
    icon.width = g_icon.width;
    icon.height = g_icon.height;
    icon.argb = g_icon.argb.data();
  }
  std::string title = plat::SjisToUtf8(caption ? caption : "");
  if (!plat::backend::OpenWindow(title, w, h, icon.argb ? &icon : nullptr)) {
    plat::backend::DebugOutput("no display: the game window could not be opened\n");
    return nullptr;
  }
  // State changes only after the backend has opened the window, so a failure leaves no half-made
  // one.
  g_windowExists = true;
  g_windowProc = g_class.proc;
  // Starts clean: a WM_QUIT left from an earlier window would otherwise end the new message loop
  // at once.
  g_queue.clear();
  std::memset(g_keys, 0, sizeof g_keys);
  return kMainWindow;
}

BOOL ShowWindow(HWND hwnd, int) { return hwnd == kMainWindow && g_windowExists; }
BOOL UpdateWindow(HWND hwnd) { return hwnd == kMainWindow && g_windowExists; }
BOOL IsWindow(HWND hwnd) { return hwnd == kMainWindow && g_windowExists; }

BOOL DestroyWindow(HWND hwnd) {
  if (hwnd != kMainWindow || !g_windowExists) return FALSE;
  // Cleared before WM_DESTROY is sent, so a DestroyWindow call from inside the procedure returns
  // FALSE instead of recursing. The backend window closes only after the procedure has returned.
  g_windowExists = false;
  if (g_windowProc) g_windowProc(hwnd, WM_DESTROY, 0, 0);
  plat::backend::CloseWindow();
  return TRUE;
}

// The window and message-range filters are ignored. Without PM_REMOVE the message stays at the
// front and the next call returns it again.
BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT remove) {
  PumpEvents();
  if (g_queue.empty()) return FALSE;
  if (msg) *msg = g_queue.front();
  if (remove & PM_REMOVE) g_queue.pop_front();
  return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
  PumpEvents();
  // Blocks by polling every millisecond until some event or post fills the queue.
  while (g_queue.empty()) {
    plat::backend::SleepMs(1);
    PumpEvents();
  }
  MSG m = g_queue.front();
  g_queue.pop_front();
  if (msg) *msg = m;
  // WM_QUIT is still copied to `msg`, so the caller finds the exit code in wParam after the FALSE.
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  // Messages still queued when the window goes are dropped here, and so is WM_QUIT, whose window
  // is null.
  if (!msg || msg->hwnd != kMainWindow || !g_windowExists || !g_windowProc) return 0;
  return g_windowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != kMainWindow || !g_windowExists) return FALSE;
  Post(hwnd, message, wParam, lParam);
  return TRUE;
}

// Posted without a window and without checking for one, so it works from WM_DESTROY, when
// g_windowExists is already false.
void PostQuitMessage(int exitCode) { Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM, LPARAM) {
  // DestroyWindow sends WM_DESTROY to the procedure before this returns, so the procedure is
  // re-entered.
  if (message == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  plat::backend::MessageBox(plat::SjisToUtf8(text ? text : ""), plat::SjisToUtf8(caption ? caption : ""));
  return IDOK;
}

DWORD timeGetTime() { return plat::backend::Millis(); }
void Sleep(DWORD ms) { plat::backend::SleepMs(ms); }

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD ms, DWORD) {
  // No waitable objects exist here, so none can be waited for.
  if (count != 0) return WAIT_FAILED;
  const std::uint32_t start = plat::backend::Millis();
  for (;;) {
    if (!g_queue.empty()) return WAIT_OBJECT_0;
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
    // is 32 ms.
    const std::uint32_t waited = plat::backend::Millis() - start;
    if (waited >= ms) return WAIT_TIMEOUT;
    if (plat::backend::WaitEvent(ms - waited, [] { return !g_queue.empty(); })) {
      PumpEvents();
      // An event need not produce a message; a key event without a window, for one, does not. The
      // loop then waits on for just the time left.
      if (!g_queue.empty()) return WAIT_OBJECT_0;
    }
  }
}

void OutputDebugStringA(LPCSTR text) {
  if (text) plat::backend::DebugOutput(plat::SjisToUtf8(text));
}

BOOL GetKeyboardState(BYTE* keys) {
  if (!keys) return FALSE;
  // A snapshot as of the last pump. This call does not pump, so a caller that never fetches or
  // waits for messages sees no key change.
  std::memcpy(keys, g_keys, sizeof g_keys);
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return 0;
  std::string sjis = plat::Utf8ToSjis(cwd);
  // A buffer that is too small yields the size needed with the terminator, while success yields
  // the length without it: "abc" gives 4 or 3. Zero means the directory could not be read.
  if (sjis.size() + 1 > size || !buffer) return static_cast<DWORD>(sjis.size() + 1);
  std::memcpy(buffer, sjis.c_str(), sjis.size() + 1);
  return static_cast<DWORD>(sjis.size());
}

int MultiByteToWideChar(UINT, DWORD, LPCSTR src, int srcLen, WCHAR* dst, int dstLen) {
  if (!src) return 0;
  // A negative length takes in the terminator, which is then converted and counted: "abc" with -1
  // gives 4.
  std::size_t len = srcLen < 0 ? std::strlen(src) + 1 : static_cast<std::size_t>(srcLen);
  std::string utf32 = Convert("CP932", "WCHAR_T", src, len);
  std::size_t count = utf32.size() / sizeof(WCHAR);
  // A zero dstLen asks only for the count. A buffer that is too small gets nothing written and the
  // result is 0.
  if (dstLen == 0) return static_cast<int>(count);
  if (!dst || count > static_cast<std::size_t>(dstLen)) return 0;
  std::memcpy(dst, utf32.data(), count * sizeof(WCHAR));
  return static_cast<int>(count);
}

LPSTR lstrcpyA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  return std::strcpy(dst, src);
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  if (!buffer || !format) return 0;
  // 1024 bytes in all, the terminator among them: longer output is cut.
  constexpr int kBufferBytes = 1024;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, kBufferBytes, format, args);
  va_end(args);
  if (n < 0) {
    buffer[0] = 0;
    return 0;
  }
  // vsnprintf reports the length it wanted, so 2000 characters are reported as the 1023 actually
  // stored.
  return n < kBufferBytes ? n : kBufferBytes - 1;
}

HRESULT CoInitialize(LPVOID) {
  // S_FALSE still counts as success: COM was already initialized.
  if (g_comInitialized) return S_FALSE;
  g_comInitialized = true;
  return S_OK;
}

void CoUninitialize() { g_comInitialized = false; }

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!g_comInitialized) return CO_E_NOTINITIALIZED;
  if (outer) return E_INVALIDARG;
  HRESULT hr = plat::CreateMusicObject(clsid, iid, out);
  // Only "class not registered" moves on to the movie objects; any other result, error or not, is
  // the music side's final answer.
  if (hr != REGDB_E_CLASSNOTREG) return hr;
  return plat::CreateMovieObject(clsid, iid, out);
}
