// The exports a component library defines (AuthAccount.dll, MosFact.dll, the test libraries),
// declared once with the function types of the public mosri/Exports.h, so that a definition
// that drifts from its type does not compile.
#pragma once

#include <type_traits>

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

static_assert(std::is_same<decltype(&CreateComponent), PFN_CreateComponent>::value, "CreateComponent");
static_assert(std::is_same<decltype(&GetComponentIDs), PFN_GetComponentIDs>::value, "GetComponentIDs");
static_assert(std::is_same<decltype(&SetDLLRegistry), PFN_SetDLLRegistry>::value, "SetDLLRegistry");
static_assert(std::is_same<decltype(&SetFactoryHandle), PFN_SetFactoryHandle>::value, "SetFactoryHandle");
static_assert(std::is_same<decltype(&MosriDllCanUnloadNow), PFN_MosriDllCanUnloadNow>::value,
              "MosriDllCanUnloadNow");
static_assert(std::is_same<decltype(&MosriDllFreeMap), PFN_MosriDllFreeMap>::value, "MosriDllFreeMap");
static_assert(std::is_same<decltype(&MosriSetDllSafe), PFN_MosriSetDllSafe>::value, "MosriSetDllSafe");
