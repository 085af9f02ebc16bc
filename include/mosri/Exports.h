// The exports of a component library (AuthAccount.dll, MosFact.dll): plain names, C calling
// convention. Look them up with GetProcAddress/dlsym by these names.
#pragma once

#include "mosri/Component.h"

#ifdef _WIN32
#define MOSRI_EXPORT extern "C"  // exported by the library's .def file, under the plain name
#else
#define MOSRI_EXPORT extern "C" __attribute__((visibility("default")))
#endif

typedef IComponent* (*PFN_CreateComponent)(int nComponentId, unsigned int nCreatorId);
typedef int (*PFN_GetComponentIDs)(int* pIds, unsigned int nCapacity);
typedef int (*PFN_SetDLLRegistry)(const char* lpszPath);
typedef HMODULE (*PFN_SetFactoryHandle)(HMODULE hFactory);
typedef int (*PFN_MosriDllCanUnloadNow)(void);
typedef void (*PFN_MosriDllFreeMap)(void);
typedef int (*PFN_MosriSetDllSafe)(int nFlag);
