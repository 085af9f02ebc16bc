#include "wire/RequestFrame.h"

#include <string.h>
#include <time.h>

#include "runtime/MosriPtr.h"
#include "wire/ScratchBlock.h"

namespace {

constexpr int kMaxPacketBytes = 0xFFFF;
}  // namespace

bool RequestFrame::Begin(const RecordReader& head, DWORD dwBodyUin) {
  uint16_t ushBusinessCode = 0, ushSignatureLen = 0, ushCommand = 0, ushSourceId = 0, ushDestinationId = 0;
  DWORD dwUin = 0;
  const char* pKeyText = head.Text(offsetof(RequestHead, szKeyText), sizeof szKeyText_ - 1);
  if (!head.Number(offsetof(RequestHead, ushBusinessCode), ushBusinessCode) ||
      !head.Number(offsetof(RequestHead, dwUin), dwUin) ||
      !head.Number(offsetof(RequestHead, ushSignatureLen), ushSignatureLen) ||
      !head.Number(offsetof(RequestHead, ushCommand), ushCommand) ||
      !head.Number(offsetof(RequestHead, ushSourceId), ushSourceId) ||
      !head.Number(offsetof(RequestHead, ushDestinationId), ushDestinationId) || !pKeyText ||
      ushSignatureLen > REQ_SIGNATURE_BYTES)
    return false;
  memcpy(szKeyText_, pKeyText, sizeof szKeyText_ - 1);

  total_ = w_.ReserveTotalLength(2);
  w_.U16(ushBusinessCode);
  w_.U8(0x0B);
  w_.U8(0x00);
  w_.U32(1);
  w_.U16(0xFFFF);
  w_.U32(dwUin);
  w_.U8(0x01);
  PacketWriter::LengthField signature = w_.ReserveLength(1);
  w_.Bytes(head.Bytes(offsetof(RequestHead, GameSignature), ushSignatureLen), ushSignatureLen);
  if (w_.Patch(signature) < 0) return false;

  nBodyStart_ = w_.Position();
  w_.U16(1);
  w_.U16(ushCommand);
  w_.U16(0);
  w_.U32(1);
  w_.U8(0);
  w_.U8(1);
  w_.U16(ushSourceId);
  w_.U16(ushDestinationId);
  w_.U32(dwBodyUin);
  // The server reads the timestamp in the byte order of the x86 client.
  w_.U32LittleEndian(static_cast<uint32_t>(time(nullptr)));
  return w_.Ok();
}

bool RequestFrame::Finish() {
  if (!w_.Ok()) return false;
  PacketBuffer& buffer = w_.Buffer();
  const int nPlain = buffer.Length() - nBodyStart_;
  BodyBytes plain(nPlain);
  buffer.CopyRange(plain.Data(), nPlain, nBodyStart_, buffer.Length() - 1);

  TRequestCipherPtr cipher;
  if (!cipher.pComponent) return false;
  const int nSealed = cipher.pComponent->GetOutputSize(plain.Data(), nPlain, szKeyText_);
  // A size the 16-bit packet length cannot count is refused before anything is allocated.
  if (nSealed < 1 || nSealed > kMaxPacketBytes - nBodyStart_) return false;

  // The body is sealed straight into its place in the packet: the bytes of one Reserve lie in
  // one chunk. They are zeroed first, as the dropped plaintext may still be there, so that
  // what the cipher leaves unwritten reads as zero.
  buffer.DropBack(nPlain);
  unsigned char* pSealed = buffer.PointerAt(buffer.Reserve(nSealed));
  memset(pSealed, 0, nSealed);
  cipher.pComponent->Transform(plain.Data(), nPlain, pSealed, nSealed, szKeyText_);
  return w_.Patch(total_) >= 0;
}
