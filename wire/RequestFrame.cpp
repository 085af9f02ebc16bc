#include "wire/RequestFrame.h"

#include <string.h>
#include <time.h>

#include <vector>

#include "runtime/MosriPtr.h"

namespace {

constexpr int kMaxPacketBytes = 0xFFFF;

}  // namespace

bool RequestFrame::Begin(const RequestHead& head, DWORD dwBodyUin) {
  if (head.ushSignatureLen > sizeof head.GameSignature) return false;
  memcpy(szKeyText_, head.szKeyText, sizeof head.szKeyText);

  total_ = w_.ReserveTotalLength(2);
  w_.U16(head.ushBusinessCode);
  w_.U8(0x0B);
  w_.U8(0x00);
  w_.U32(1);
  w_.U16(0xFFFF);
  w_.U32(head.dwUin);
  w_.U8(0x01);
  PacketWriter::LengthField signature = w_.ReserveLength(1);
  w_.Bytes(head.GameSignature, head.ushSignatureLen);
  if (w_.Patch(signature) < 0) return false;

  nBodyStart_ = w_.Position();
  w_.U16(1);
  w_.U16(head.ushCommand);
  w_.U16(0);
  w_.U32(1);
  w_.U8(0);
  w_.U8(1);
  w_.U16(head.ushSourceId);
  w_.U16(head.ushDestinationId);
  w_.U32(dwBodyUin);
  // The server reads the timestamp in the byte order of the x86 client.
  w_.U32LittleEndian(static_cast<uint32_t>(time(nullptr)));
  return w_.Ok();
}

bool RequestFrame::Finish() {
  if (!w_.Ok()) return false;
  PacketBuffer& buffer = w_.Buffer();
  const int nPlain = buffer.Length() - nBodyStart_;
  std::vector<unsigned char> plain(nPlain);
  buffer.CopyRange(plain.data(), nPlain, nBodyStart_, buffer.Length() - 1);

  TRequestCipherPtr cipher;
  if (!cipher.pComponent) return false;
  const int nSealed = cipher.pComponent->GetOutputSize(plain.data(), nPlain, szKeyText_);
  // A size the 16-bit packet length cannot count is refused before anything is allocated.
  if (nSealed < 1 || nSealed > kMaxPacketBytes - nBodyStart_) return false;
  std::vector<unsigned char> sealed(nSealed);
  cipher.pComponent->Transform(plain.data(), nPlain, sealed.data(), nSealed, szKeyText_);

  buffer.DropBack(nPlain);
  w_.Bytes(sealed.data(), nSealed);
  return w_.Patch(total_) >= 0;
}
