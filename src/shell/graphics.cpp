// The Direct3D device, its present parameters and the texture slots.
#include <cstring>

#include "shell/shell.h"

// Creates the one Direct3D device, owns the textures the scenes draw from by slot number, and sets
// the blend states for sprites. InitD3D has to succeed first, because the loaders and state
// setters use g_Device without testing it. Scene inits then fill slots, and a slot's old picture
// is released when a new one is stored. A failed load leaves the slot null and raises an error
// box, which also destroys the game window. ReleaseGraphics nulls what it releases, so a second
// call finds nothing to do.
IDirect3D8* g_D3D;
IDirect3DDevice8* g_Device;
D3DDISPLAYMODE g_DisplayMode;
// Kept after start-up because RunFrame hands the same block to Reset when Present fails.
D3DPRESENT_PARAMETERS g_PresentParams;
IDirect3DTexture8* g_Texture[kTextureSlots];

HRESULT InitD3D(HWND hwnd, int windowed) {
  g_D3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!g_D3D) {
    ErrorBox(hwnd, "DirectXD3D8オブジェクト生成失敗");
    return E_FAIL;
  }
  std::memset(&g_PresentParams, 0, sizeof g_PresentParams);
  g_D3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &g_DisplayMode);
  g_PresentParams.BackBufferWidth = 640;
  g_PresentParams.BackBufferHeight = 480;
  // The back buffer takes the desktop's current format, so no colour conversion is needed in a
  // window.
  g_PresentParams.BackBufferFormat = g_DisplayMode.Format;
  g_PresentParams.BackBufferCount = 1;
  g_PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
  g_PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  g_PresentParams.hDeviceWindow = nullptr;
  g_PresentParams.Windowed = windowed ? 1 : 0;
  g_PresentParams.EnableAutoDepthStencil = 1;
  g_PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
  g_PresentParams.Flags = 0;
  g_PresentParams.FullScreen_RefreshRateInHz = 0;
  g_PresentParams.FullScreen_PresentationInterval = 0;

  // Three attempts, each made only if the one before failed: hardware vertex processing, the same
  // hardware with vertices processed on the CPU, then the reference rasterizer.
  if (SUCCEEDED(g_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &g_PresentParams, &g_Device))) {
    OutputDebugStringA("高性能ハード\n");
    return 0;
  }
  if (SUCCEEDED(g_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &g_PresentParams, &g_Device))) {
    OutputDebugStringA("ハードウェアデバイス\n");
    return 0;
  }
  if (SUCCEEDED(g_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &g_PresentParams, &g_Device))) {
    OutputDebugStringA("ソフトウェアデバイス\n");
    return 0;
  }
  ErrorBox(hwnd, "DirectXデバイス生成失敗");
  return E_FAIL;
}

void ReleaseGraphics() {
  for (auto& slot : g_Texture) {
    if (slot) {
      slot->Release();
      slot = nullptr;
    }
  }
  if (g_Device) {
    g_Device->Release();
    g_Device = nullptr;
  }
  if (g_D3D) {
    g_D3D->Release();
    g_D3D = nullptr;
  }
  if (g_Font) {
    g_Font->Release();
    g_Font = nullptr;
  }
}

namespace {

// The file name without its folders: what the error box names.
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and miss
    // the lead-byte ranges below.
    const unsigned char c = static_cast<unsigned char>(*p);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      // A Shift-JIS trail byte can be '\\'; step over the pair.
      if (p[1]) ++p;
      continue;
    }
    // For "img/back/title.png" base moves to "back/title.png" and then to "title.png". A path
    // without a separator is returned whole.
    if (c == '/' || c == '\\') base = p + 1;
  }
  return base;
}

// A slot owns its texture: the old one goes before the new one is stored.
void StoreTexture(int slot, IDirect3DTexture8* texture) {
  if (g_Texture[slot]) g_Texture[slot]->Release();
  g_Texture[slot] = texture;
}

void ReportFailedLoad(HWND hwnd, const char* path) {
  ErrorBox(hwnd, "%s をテクスチャとして読み込めませんでした", BaseName(path));
}

}  // namespace

void LoadTexturePlain(HWND hwnd, int slot, const char* path) {
  if (slot < 0 || slot >= kTextureSlots) return;
  IDirect3DTexture8* texture = nullptr;
  // On failure texture stays null, and storing it empties the slot, so the previous scene's
  // picture does not linger there.
  HRESULT hr = D3DXCreateTextureFromFileA(g_Device, path, &texture);
  StoreTexture(slot, texture);
  if (hr != 0) ReportFailedLoad(hwnd, path);
}

void LoadTextureKeyed(HWND hwnd, int slot, const char* path, D3DCOLOR key) {
  if (slot < 0 || slot >= kTextureSlots) return;
  IDirect3DTexture8* texture = nullptr;
  // Texels equal to key become transparent. The format has a single alpha bit, so a texel is
  // either opaque or invisible. The zero sizes take the dimensions from the file.
  HRESULT hr = D3DXCreateTextureFromFileExA(g_Device, path, 0, 0, 0, 0, D3DFMT_A1R5G5B5, D3DPOOL_MANAGED,
                                            D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, key, nullptr, nullptr, &texture);
  StoreTexture(slot, texture);
  if (hr != 0) ReportFailedLoad(hwnd, path);
}

void SetSpriteRenderStates() {
  g_Device->SetVertexShader(kSpriteFvf);
  // Texture alpha is multiplied by vertex alpha, so a quad coloured 0x80FFFFFF draws an opaque
  // texel at about half strength.
  g_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  g_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  g_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  SetAlphaBlendStates();
}

void SetAlphaBlendStates() {
  g_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The result is source * alpha + destination * (1 - alpha): a keyed-out texel with alpha 0
  // leaves the background as it was.
  g_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  g_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
}
