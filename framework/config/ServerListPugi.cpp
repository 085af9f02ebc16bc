// The server-list reader of the Linux build, on pugixml.
#include <string.h>

#include <pugixml.hpp>

#include "framework/config/ServerList.h"

namespace mosfact {

bool ReadServerElements(const char* pXml, size_t nXml, const char* lpszSection, std::vector<RawServer>& raw,
                        std::string& strError) {
  raw.clear();
  pugi::xml_document doc;
  pugi::xml_parse_result result =
      doc.load_buffer(pXml, nXml, pugi::parse_default | pugi::parse_doctype, pugi::encoding_auto);
  if (!result) {
    strError =
        std::string("malformed XML at byte ") + std::to_string(result.offset) + ": " + result.description();
    return false;
  }
  // DTDs are refused, as the Windows reader does.
  for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_doctype) {
      strError = "a DTD is not allowed";
      return false;
    }
  }
  pugi::xml_node root = doc.document_element();
  pugi::xml_node section = root.child(lpszSection);
  if (!section) {
    strError = std::string("no element <") + lpszSection + "> under the root";
    return false;
  }
  for (pugi::xml_node server = section.child("Server"); server; server = server.next_sibling("Server")) {
    if (raw.size() > MAX_SERVERS) break;  // the caller refuses so many anyway
    raw.push_back(RawServer{server.attribute("host").value(), server.attribute("port").value()});
  }
  return true;
}

}  // namespace mosfact
