// System services: loadable modules (shared libraries) over dlopen.
#pragma once

struct np_dso;
using np_dso_handle = np_dso*;

// The platform's file name of the module `name`: "lib" + name + ".so". 0 on success,
// non-zero when it does not fit (the buffer then holds "").
int np_dso_mkfname(const char* name, char* buffer, int size);
// Load modes of np_dso_load.
enum : int {
  NP_DSO_LOAD_NOW = 4,  // resolve every symbol at load (the only mode this layer has)
};
// Results of np_dso_load.
enum : int {
  NP_DSO_OK = 0,
  NP_DSO_EINVAL = 1,    // an invalid argument or lack of memory; `*handle` is null
  NP_DSO_ELOADERR = 3,  // the load failed and np_dso_loaderr(*handle) describes why
};
// Loads the module at `path` and resolves its symbols now; `mode` is kept for callers that
// pass one (NP_DSO_LOAD_NOW) and has no effect. NP_DSO_OK with `*handle` set; otherwise one
// of the errors above (release a handle that was set with np_dso_unload).
int np_dso_load(const char* path, int mode, np_dso_handle* handle);
// The description of a failed load, or null.
const char* np_dso_loaderr(np_dso_handle handle);
// The address of the entry `name`, or null.
void* np_dso_getsym(np_dso_handle handle, const char* name);
// Unloads a loaded module and releases the handle (a null handle is ignored).
void np_dso_unload(np_dso_handle handle);
// The path of the file that holds this code: the shared library when the library is linked
// shared, the executable when it is linked in. 0 on success; non-zero when it is unknown or
// does not fit (the buffer then holds "").
int np_dso_self_path(char* buffer, int size);
