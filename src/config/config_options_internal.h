// Library-internal parts of the option store: its creation and destruction by the frame.
#pragma once

// True when the store's lock and registry exist.
bool createOptionStore();
void destroyOptionStore();
