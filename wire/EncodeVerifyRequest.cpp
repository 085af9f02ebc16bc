// Request 308.
#include "wire/RequestEncoder.h"
#include "wire/RequestFrame.h"

// Reads all numbers from the record first, so a failed read or an oversized ushExtraDataLen
// returns false before the buffer is touched. The order of the writes below is the order on the
// wire.
bool EncodeVerifyRequest(const RecordReader& record, PacketBuffer& buffer) {
  DWORD dwUin = 0, dwBusinessID = 0, dwOperationType = 0, dwSubOperatureType = 0, dwAppId = 0;
  DWORD dwToUin = 0, dwMoney = 0;
  uint16_t ushExtraDataLen = 0;
  if (!record.Number(offsetof(VerifyRequest, dwUin), dwUin) ||
      !record.Number(offsetof(VerifyRequest, dwBusinessID), dwBusinessID) ||
      !record.Number(offsetof(VerifyRequest, dwOperationType), dwOperationType) ||
      !record.Number(offsetof(VerifyRequest, dwSubOperatureType), dwSubOperatureType) ||
      !record.Number(offsetof(VerifyRequest, dwAppId), dwAppId) ||
      !record.Number(offsetof(VerifyRequest, ushExtraDataLen), ushExtraDataLen) ||
      !record.Number(offsetof(VerifyRequest, dwToUin), dwToUin) ||
      !record.Number(offsetof(VerifyRequest, dwMoney), dwMoney) || ushExtraDataLen > REQ_EXTRA_DATA_BYTES)
    return false;

  PacketWriter w(buffer);
  RequestFrame frame(w);
  if (!frame.Begin(record.Part(offsetof(VerifyRequest, Head), sizeof(RequestHead)), dwUin)) return false;
  w.U32(dwBusinessID);
  w.U32(dwOperationType);
  w.U32(dwSubOperatureType);
  w.U32(dwAppId);
  PacketWriter::LengthField extra = w.ReserveLength(2);
  // With ushExtraDataLen 0 this writes nothing, and the count still goes out as 0.
  w.Bytes(record.Bytes(offsetof(VerifyRequest, ExtraData), ushExtraDataLen), ushExtraDataLen);
  // Patch counts up to the current end of the packet, so it must run before the next two fields,
  // which would add 8 to the count.
  w.Patch(extra);
  w.U32(dwToUin);
  w.U32(dwMoney);
  return frame.Finish();
}
