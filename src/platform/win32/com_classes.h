// The platform's creatable classes, reached through CoCreateInstance.
#pragma once

#include <string>

#include "platform/win32/win32.h"

namespace plat {
// DirectMusic performance, loader and composer; REGDB_E_CLASSNOTREG for others.
HRESULT CreateMusicObject(REFCLSID clsid, REFIID iid, void** out);
// The movie's filter graph; REGDB_E_CLASSNOTREG for others.
HRESULT CreateMovieObject(REFCLSID clsid, REFIID iid, void** out);
// Shift-JIS <-> UTF-8 at the edges (file names, window title, messages).
std::string SjisToUtf8(const char* sjis);
std::string Utf8ToSjis(const std::string& utf8);
// Wide text (UTF-32 wchar_t here) to UTF-8, for the file system; a value
// that is no character becomes U+FFFD.
std::string WideToUtf8(const WCHAR* w);
}  // namespace plat
