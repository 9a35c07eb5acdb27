// Library-internal parts of start-up used by the frame.
#pragma once

// Empties the user path (at initialisation).
void qzbStartupClearUserPath();
// Ends and unloads the dependency module if start-up loaded one (at the final shutdown).
void unloadDependencyModule();
// Writes the default option set to the log, secrets masked (qzbMaskOptionValue).
void logEffectiveOptions();
// Loads and starts the dependency module; false with the reason in the start-up error text.
bool loadDependencyModule();
