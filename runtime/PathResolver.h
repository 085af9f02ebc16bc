// The framework's root path and configuration paths relative to it.
//
// The root path is read once from the root-path store (component 991, value
// "mosri_rootpath_data" of key "mosri_rootpath"); when the store cannot give it, the
// executable's directory serves. The cache is module-wide; a root path read as empty is asked
// for again at the next request.
#pragma once

// The cached root path (never null).
const char* GetRootPath();

// A base of components that name configuration files relative to the root path. It has no
// state of its own.
class TPathResolver {
 public:
  // Takes two 32-bit values and does nothing; components may override it.
  virtual void OnPathEvent(int nValue1, int nValue2);

  // An absolute path is copied when shorter than nOutSize; a relative (or null) one is joined
  // to the root path. 1 on success, 0 otherwise (out untouched).
  static int ResolveConfigPath(const char* lpszPath, char* pOut, int nOutSize);
  // "<root>\<name>" into pOut, cut at nOutSize - 1 characters; 1 also when cut. 0 for a null
  // name or out or an nOutSize below 2 (out untouched).
  static int JoinRootPath(const char* lpszName, char* pOut, int nOutSize);

 protected:
  // Components are deleted through their own class, never through this base.
  ~TPathResolver() = default;
};
