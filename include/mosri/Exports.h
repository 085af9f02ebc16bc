// The exports of a component library (AuthAccount.dll, MosFact.dll): plain names, C calling
// convention. Look them up with GetProcAddress/dlsym by these names and call them through
// these types; an MSVC program may instead link lib/MosFact.lib and declare them itself.
#pragma once

#include "mosri/Component.h"

typedef IComponent*(__cdecl* PFN_CreateComponent)(int nComponentId, unsigned int nCreatorId);
typedef int(__cdecl* PFN_GetComponentIDs)(int* pIds, unsigned int nCapacity);
typedef int(__cdecl* PFN_SetDLLRegistry)(const char* lpszPath);
typedef HMODULE(__cdecl* PFN_SetFactoryHandle)(HMODULE hFactory);
typedef int(__cdecl* PFN_MosriDllCanUnloadNow)(void);
typedef void(__cdecl* PFN_MosriDllFreeMap)(void);
typedef int(__cdecl* PFN_MosriSetDllSafe)(int nFlag);
