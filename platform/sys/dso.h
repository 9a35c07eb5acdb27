// System services: loadable modules (shared libraries) over dlopen.
#pragma once

struct np_dso;
using np_dso_handle = np_dso*;

// The platform's file name of the module `name`: "lib" + name + ".so". 0 on success,
// non-zero when it does not fit (the buffer then holds "").
int np_dso_mkfname(const char* name, char* buffer, int size);
// Loads the module at `path` and resolves its symbols now; `mode` is kept for callers that
// pass one and has no effect. 0 on success with `*handle` set; 3 when the load failed and
// np_dso_loaderr(*handle) describes why (release the handle with np_dso_unload); 1 for an
// invalid argument or lack of memory (`*handle` is then null).
int np_dso_load(const char* path, int mode, np_dso_handle* handle);
// The description of a failed load, or null.
const char* np_dso_loaderr(np_dso_handle handle);
// The address of the entry `name`, or null.
void* np_dso_getsym(np_dso_handle handle, const char* name);
// Unloads a loaded module and releases the handle (a null handle is ignored).
void np_dso_unload(np_dso_handle handle);
