// What the loader says about changes to the set of loaded libraries, so that look-ups in it
// can be kept exactly as long as they hold.
#pragma once

// A number that moves on whenever the process loads or unloads a library. False when the
// loader cannot tell; then nothing learnt from it may be kept.
//
// Linux: dl_iterate_phdr's counters of loads and unloads. Windows: a count kept by the
// loader's DLL notification (LdrRegisterDllNotification of ntdll), registered at the first
// call and removed when this library is unloaded; without that notification there is no
// generation.
bool LoaderGeneration(unsigned long long* pGeneration);
