#include "platform/sys/dso.h"

#include <dlfcn.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/os/os.h"

struct np_dso {
  void* module = nullptr;
  std::string error;
};

int np_dso_mkfname(const char* name, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 1;
  buffer[0] = '\0';
  if (name == nullptr) return 1;
  const std::size_t length = std::strlen(name);
  if (length + 7 >= static_cast<std::size_t>(size)) return 1;
  std::memcpy(buffer, "lib", 3);
  std::memcpy(buffer + 3, name, length);
  std::memcpy(buffer + 3 + length, ".so", 4);
  return 0;
}

int np_dso_load(const char* path, int, np_dso_handle* handle) {
  if (handle == nullptr) return NP_DSO_EINVAL;
  *handle = nullptr;
  if (path == nullptr || path[0] == '\0') return NP_DSO_EINVAL;
  auto* dso = new (std::nothrow) np_dso;
  if (dso == nullptr) return NP_DSO_EINVAL;
  *handle = dso;
  dso->module = np_os().dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (dso->module != nullptr) return NP_DSO_OK;
  const char* reason = np_os().dlerror();
  try {
    dso->error = reason != nullptr ? reason : "";
  } catch (const std::bad_alloc&) {
    dso->error.clear();
  }
  return NP_DSO_ELOADERR;
}

const char* np_dso_loaderr(np_dso_handle handle) {
  return handle == nullptr || handle->error.empty() ? nullptr : handle->error.c_str();
}

void* np_dso_getsym(np_dso_handle handle, const char* name) {
  if (handle == nullptr || handle->module == nullptr || name == nullptr) return nullptr;
  return np_os().dlsym(handle->module, name);
}

void np_dso_unload(np_dso_handle handle) {
  if (handle == nullptr) return;
  if (handle->module != nullptr) np_os().dlclose(handle->module);
  delete handle;
}

int np_dso_self_path(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 1;
  buffer[0] = '\0';
  Dl_info info{};
  if (np_os().dladdr(reinterpret_cast<const void*>(&np_dso_self_path), &info) == 0 ||
      info.dli_fname == nullptr) {
    return 1;
  }
  const std::size_t length = std::strlen(info.dli_fname);
  if (length == 0 || length >= static_cast<std::size_t>(size)) return 1;
  std::memcpy(buffer, info.dli_fname, length + 1);
  return 0;
}
