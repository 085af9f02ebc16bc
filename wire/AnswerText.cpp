#include "wire/AnswerText.h"

#include <string.h>

#include "mosri/AuthAccount.h"
#include "wire/TextConversion.h"

int AnswerText::Convert(const char* pField, int nFieldSize) {
  const int nAnsi = static_cast<int>(strnlen(pField, nFieldSize));
  if (nAnsi == nFieldSize) return -1;
  const int nUtf8 = AnsiToUtf8Text(m_szUtf8, sizeof m_szUtf8, pField, nAnsi);
  return nUtf8 <= MB_ANSWER_TEXT_BYTES ? nUtf8 : -1;
}

int AnswerText::Write(PacketWriter& w, const char* pField, int nFieldSize) {
  const int nUtf8 = Convert(pField, nFieldSize);
  if (nUtf8 < 0) return -1;
  PacketWriter::LengthField count = w.ReserveLength(1);
  w.Bytes(m_szUtf8, nUtf8);
  return w.Patch(count);
}
