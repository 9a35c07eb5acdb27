// Owns a platform handle for one scope and releases it on every path (a null handle too,
// which the platform's release functions accept).
#pragma once

template <typename Handle, auto Release>
class OwnedHandle {
 public:
  OwnedHandle() = default;
  ~OwnedHandle() { Release(handle); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  Handle* handle = nullptr;
};
