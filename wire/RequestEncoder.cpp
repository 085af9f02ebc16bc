// EncodeRequest: the record's size selects the encoder.
#include "wire/RequestEncoder.h"

#include <string.h>

#include "module/ModuleHost.h"

namespace {

// Every reply is opened with the key text of the last request encoded.
void KeepKeyText(ReplyContext* pContext, const RequestHead& head) {
  if (pContext && strnlen(head.szKeyText, sizeof head.szKeyText) < sizeof head.szKeyText)
    BoundedCopy(pContext->szKeyText, sizeof pContext->szKeyText, head.szKeyText);
}

// The record is copied out first: the caller's bytes need not be aligned for it.
template <class Record>
bool EncodeRecord(ReplyContext* pContext, const void* pRecord, PacketBuffer& buffer,
                  bool (*pfnEncode)(const Record&, PacketBuffer&)) {
  auto record = std::make_unique<Record>();
  memcpy(record.get(), pRecord, sizeof(Record));
  KeepKeyText(pContext, record->Head);
  return pfnEncode(*record, buffer);
}

}  // namespace

std::unique_ptr<unsigned char[]> EncodeRequest(ReplyContext* pContext, const void* pRecord,
                                               int nRecordSize, int* pPacketLength) {
  if (pPacketLength) *pPacketLength = 0;
  if (!pRecord || nRecordSize <= 0) return nullptr;
  PacketBuffer buffer;
  bool bEncoded = true;
  if (nRecordSize == sizeof(VerifyRequest))
    bEncoded = EncodeRecord<VerifyRequest>(pContext, pRecord, buffer, &EncodeVerifyRequest);
  else if (nRecordSize == sizeof(AnswerRequest))
    bEncoded = EncodeRecord<AnswerRequest>(pContext, pRecord, buffer, &EncodeAnswerRequest);
  if (!bEncoded) return nullptr;

  const int nLength = buffer.Length();
  auto pBlock = std::make_unique<unsigned char[]>(nLength);
  buffer.CopyRange(pBlock.get(), nLength, 0, nLength - 1);
  if (pPacketLength) *pPacketLength = nLength;
  return pBlock;
}
