#pragma once
// Helpers for the intrusive reference counting of scene objects (POCO AutoPtr).
#include <Poco/AutoPtr.h>

namespace varnok::scene {

// The raw pointer of a held object, also from const holders (the holder keeps it alive).
template <class T>
T* RawPtr(const Poco::AutoPtr<T>& p) {
  return const_cast<T*>(p.get());
}

// Wraps a freshly made object (count 1) without adding a reference.
template <class T>
Poco::AutoPtr<T> Adopt(T* fresh) {
  return Poco::AutoPtr<T>(fresh);
}

}  // namespace varnok::scene
