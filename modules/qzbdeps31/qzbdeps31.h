// The two entries of a dependency module, under plain names: start-up calls the start entry
// with null (0 is success), shutdown calls the end entry with null. The loader calls them
// through pointers of exactly these types.
#pragma once

extern "C" {
int QzbDepsStartup(void* reserved);
void QzbDepsShutdown(void* reserved);
}
