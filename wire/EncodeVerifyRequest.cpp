// Request 308.
#include "wire/RequestEncoder.h"
#include "wire/RequestFrame.h"

bool EncodeVerifyRequest(const VerifyRequest& record, PacketBuffer& buffer) {
  PacketWriter w(buffer);
  RequestFrame frame(w);
  if (!frame.Begin(record.Head, record.dwUin)) return false;
  w.U32(record.dwBusinessID);
  w.U32(record.dwOperationType);
  w.U32(record.dwSubOperatureType);
  w.U32(record.dwAppId);
  if (record.ushExtraDataLen > sizeof record.ExtraData) return false;
  PacketWriter::LengthField extra = w.ReserveLength(2);
  w.Bytes(record.ExtraData, record.ushExtraDataLen);
  w.Patch(extra);
  w.U32(record.dwToUin);
  w.U32(record.dwMoney);
  return frame.Finish();
}
