// The lifetime every platform object shares, as COM defines it: one
// reference at creation, deleted at the last Release. QueryInterface answers
// IUnknown and whatever interface ids Accepts names.
#pragma once

#include <atomic>

#include "platform/win32/win32.h"

namespace plat {

template <class Iface>
class ComObject : public Iface {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || Accepts(iid)) {
      *out = static_cast<Iface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual bool Accepts(REFIID) const { return false; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace plat
