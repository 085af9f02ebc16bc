// The exports as a component library defines them (AuthAccount.dll, MosFact.dll, a library of
// your own): with MOSRI_EXPORT, under these declarations, which have exactly the function types
// of mosri/Exports.h, so that a definition that drifts from its type does not compile. A host
// that only calls the exports needs mosri/Exports.h alone.
#pragma once

#include "mosri/Exports.h"

#ifdef _WIN32
#define MOSRI_EXPORT extern "C"  // exported by the library's .def file, under the plain name
#else
#define MOSRI_EXPORT extern "C" __attribute__((visibility("default")))
#endif

MOSRI_EXPORT IComponent* __cdecl CreateComponent(int nComponentId, unsigned int nCreatorId);
MOSRI_EXPORT int __cdecl GetComponentIDs(int* pIds, unsigned int nCapacity);
MOSRI_EXPORT int __cdecl SetDLLRegistry(const char* lpszPath);
MOSRI_EXPORT HMODULE __cdecl SetFactoryHandle(HMODULE hFactory);
MOSRI_EXPORT int __cdecl MosriDllCanUnloadNow(void);
MOSRI_EXPORT void __cdecl MosriDllFreeMap(void);
MOSRI_EXPORT int __cdecl MosriSetDllSafe(int nFlag);

// A static_cast between two function pointer types compiles only when they are the same type;
// inside sizeof it references no function.
static_assert(sizeof(static_cast<PFN_CreateComponent>(&CreateComponent)) != 0, "CreateComponent");
static_assert(sizeof(static_cast<PFN_GetComponentIDs>(&GetComponentIDs)) != 0, "GetComponentIDs");
static_assert(sizeof(static_cast<PFN_SetDLLRegistry>(&SetDLLRegistry)) != 0, "SetDLLRegistry");
static_assert(sizeof(static_cast<PFN_SetFactoryHandle>(&SetFactoryHandle)) != 0, "SetFactoryHandle");
static_assert(sizeof(static_cast<PFN_MosriDllCanUnloadNow>(&MosriDllCanUnloadNow)) != 0,
              "MosriDllCanUnloadNow");
static_assert(sizeof(static_cast<PFN_MosriDllFreeMap>(&MosriDllFreeMap)) != 0, "MosriDllFreeMap");
static_assert(sizeof(static_cast<PFN_MosriSetDllSafe>(&MosriSetDllSafe)) != 0, "MosriSetDllSafe");
