// The Direct3D device, the texture slots and the render-state block.
#pragma once

#include "platform/win32/d3d8.h"
#include "platform/win32/d3dx8.h"

extern IDirect3D8* g_D3D;
extern IDirect3DDevice8* g_Device;
extern D3DDISPLAYMODE g_DisplayMode;
extern D3DPRESENT_PARAMETERS g_PresentParams;
constexpr int kTextureSlots = 70;
extern IDirect3DTexture8* g_Texture[kTextureSlots];

// 0 on success, E_FAIL after an error box.
HRESULT InitD3D(HWND hwnd, int windowed);
// Texture slots, device, Direct3D object, default font, in that order.
void ReleaseGraphics();

// Scene-init helpers for the two ways a picture is loaded; a failure shows
// "<file name> をテクスチャとして読み込めませんでした" and the init goes on.
constexpr D3DCOLOR kKeyGreen = 0xFF00FF00;
constexpr D3DCOLOR kKeyBlack = 0xFF000000;
constexpr D3DCOLOR kKeyWhite = 0xFFFFFFFF;
void LoadTexturePlain(HWND hwnd, int slot, const char* path);
void LoadTextureKeyed(HWND hwnd, int slot, const char* path, D3DCOLOR key = kKeyGreen);

// Vertex format, stage 0 MODULATE over TEXTURE and DIFFUSE, alpha blending.
void SetSpriteRenderStates();
// Only alpha blending (source SRCALPHA, destination INVSRCALPHA).
void SetAlphaBlendStates();
