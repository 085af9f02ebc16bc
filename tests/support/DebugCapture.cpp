/*
 * Holds only a start offset into the shared journal, so nested captures read the same bytes from
 * their own positions, and Clear moves one offset without erasing text.
 */
#include "support/DebugCapture.h"

#include "support/DebugJournal.h"

namespace mosri_test {

DebugCapture::DebugCapture() {
  DebugJournalOpen();
  m_nStart = DebugJournalSize();
}

DebugCapture::~DebugCapture() { DebugJournalClose(); }

std::string DebugCapture::Text() const { return DebugJournalFrom(m_nStart); }

std::vector<std::string> DebugCapture::Lines() const {
  std::vector<std::string> lines;
  std::string strText = Text();
  size_t nBegin = 0;
  while (nBegin < strText.size()) {
    size_t nEnd = strText.find('\n', nBegin);
    if (nEnd == std::string::npos) nEnd = strText.size();
    lines.push_back(strText.substr(nBegin, nEnd - nBegin));
    // Skips the line feed: "a\n\nb\n" gives "a", "" and "b", with no empty line at the end.
    nBegin = nEnd + 1;
  }
  return lines;
}

bool DebugCapture::Contains(const std::string& strPart) const {
  return Text().find(strPart) != std::string::npos;
}

void DebugCapture::Clear() { m_nStart = DebugJournalSize(); }

}  // namespace mosri_test
