// The server-list reader of the Windows build, on the platform's XmlLite (xmllite.dll, loaded
// on first use: MinGW ships its header but no import library). DTDs are refused.
#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <string>

#include "framework/config/ServerList.h"

namespace mosfact {
namespace {

typedef HRESULT(WINAPI* PFN_CreateXmlReader)(REFIID, void**, IMalloc*);

PFN_CreateXmlReader XmlReaderFactory() {
  static PFN_CreateXmlReader pfn = [] {
    HMODULE hXmlLite = LoadLibraryA("xmllite.dll");  // kept for the life of the process
    return hXmlLite ? reinterpret_cast<PFN_CreateXmlReader>(
                          reinterpret_cast<void*>(GetProcAddress(hXmlLite, "CreateXmlReader")))
                    : nullptr;
  }();
  return pfn;
}

// Releases a COM pointer when it goes.
template <class T>
class ComPtr {
 public:
  ~ComPtr() {
    if (m_p) m_p->Release();
  }
  T** Out() { return &m_p; }
  T* operator->() const { return m_p; }
  T* Get() const { return m_p; }

 private:
  T* m_p = nullptr;
};

std::string Utf8(const WCHAR* pText) {
  if (!pText || !pText[0]) return "";
  int n = WideCharToMultiByte(CP_UTF8, 0, pText, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return "";
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, pText, -1, &s[0], n, nullptr, nullptr);
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

std::string LocalName(IXmlReader* pReader) {
  const WCHAR* pName = nullptr;
  return SUCCEEDED(pReader->GetLocalName(&pName, nullptr)) ? Utf8(pName) : "";
}

RawServer ReadAttributes(IXmlReader* pReader) {
  RawServer server;
  for (HRESULT hr = pReader->MoveToFirstAttribute(); hr == S_OK; hr = pReader->MoveToNextAttribute()) {
    const WCHAR* pValue = nullptr;
    if (FAILED(pReader->GetValue(&pValue, nullptr))) continue;
    const std::string strName = LocalName(pReader);
    if (strName == "host") server.strHost = Utf8(pValue);
    if (strName == "port") server.strPort = Utf8(pValue);
  }
  pReader->MoveToElement();
  return server;
}

}  // namespace

bool ReadServerElements(const char* pXml, size_t nXml, const char* lpszSection, std::vector<RawServer>& raw,
                        std::string& strError) {
  raw.clear();
  PFN_CreateXmlReader pfnCreate = XmlReaderFactory();
  if (!pfnCreate) {
    strError = "XmlLite is not available";
    return false;
  }
  if (nXml > 0xFFFFFFFFu) {
    strError = "file too large";
    return false;
  }
  ComPtr<IStream> stream;
  *stream.Out() = SHCreateMemStream(reinterpret_cast<const BYTE*>(pXml), static_cast<UINT>(nXml));
  ComPtr<IXmlReader> reader;
  if (!stream.Get() ||
      FAILED(pfnCreate(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.Out()), nullptr)) ||
      FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      FAILED(reader->SetInput(stream.Get()))) {
    strError = "cannot start the XML reader";
    return false;
  }
  bool bFound = false;   // the section element was seen
  bool bInside = false;  // reading inside it
  UINT nDepth = 0;       // open elements around the node (XmlLite's own depth differs for end tags)
  XmlNodeType type;
  HRESULT hr;
  while ((hr = reader->Read(&type)) == S_OK) {
    if (type == XmlNodeType_Element) {
      const bool bEmpty = reader->IsEmptyElement() != FALSE;
      const std::string strName = LocalName(reader.Get());
      if (nDepth == 1 && !bFound && strName == lpszSection) {
        bFound = true;
        bInside = !bEmpty;
      } else if (bInside && nDepth == 2 && strName == "Server" && raw.size() <= MAX_SERVERS) {
        raw.push_back(ReadAttributes(reader.Get()));
      }
      if (!bEmpty) ++nDepth;
    } else if (type == XmlNodeType_EndElement && nDepth > 0) {
      if (--nDepth == 1) bInside = false;
    }
  }
  if (FAILED(hr)) {
    UINT nLine = 0;
    reader->GetLineNumber(&nLine);
    strError = "malformed XML at line " + std::to_string(nLine);
    raw.clear();
    return false;
  }
  if (!bFound) {
    strError = std::string("no element <") + lpszSection + "> under the root";
    return false;
  }
  return true;
}

}  // namespace mosfact
