// EncodeRequest: the record's size selects the encoder.
#include "wire/RequestEncoder.h"

#include <string.h>

#include "base/BoundedString.h"

namespace {

// Every reply is opened with the key text of the last request encoded.
void KeepKeyText(ReplyContext* pContext, const RecordReader& record) {
  const char* pKeyText = record.Text(offsetof(RequestHead, szKeyText), REQ_KEY_TEXT_CHARS);
  if (pContext && pKeyText && strnlen(pKeyText, REQ_KEY_TEXT_CHARS) < REQ_KEY_TEXT_CHARS)
    BoundedCopy(pContext->szKeyText, sizeof pContext->szKeyText, pKeyText);
}

// The record is read where it lies: the caller's bytes need not be aligned for it.
bool EncodeRecord(ReplyContext* pContext, const RecordReader& record, PacketBuffer& buffer,
                  bool (*pfnEncode)(const RecordReader&, PacketBuffer&)) {
  KeepKeyText(pContext, record);
  return pfnEncode(record, buffer);
}

}  // namespace

std::unique_ptr<unsigned char[]> EncodeRequest(ReplyContext* pContext, const void* pRecord, int nRecordSize,
                                               int* pPacketLength) {
  if (pPacketLength) *pPacketLength = 0;
  if (!pRecord || nRecordSize <= 0) return nullptr;
  PacketBuffer buffer;
  bool bEncoded = true;
  if (nRecordSize == sizeof(VerifyRequest))
    bEncoded =
        EncodeRecord(pContext, RecordReader(pRecord, sizeof(VerifyRequest)), buffer, &EncodeVerifyRequest);
  else if (nRecordSize == sizeof(AnswerRequest))
    bEncoded =
        EncodeRecord(pContext, RecordReader(pRecord, sizeof(AnswerRequest)), buffer, &EncodeAnswerRequest);
  if (!bEncoded) return nullptr;

  const int nLength = buffer.Length();
  auto pBlock = std::make_unique<unsigned char[]>(nLength);
  buffer.CopyRange(pBlock.get(), nLength, 0, nLength - 1);
  if (pPacketLength) *pPacketLength = nLength;
  return pBlock;
}
