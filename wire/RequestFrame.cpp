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
  const char* pKeyText = head.Text(offsetof(RequestHead, szKeyText), sizeof m_szKeyText - 1);
  if (!head.Number(offsetof(RequestHead, ushBusinessCode), ushBusinessCode) ||
      !head.Number(offsetof(RequestHead, dwUin), dwUin) ||
      !head.Number(offsetof(RequestHead, ushSignatureLen), ushSignatureLen) ||
      !head.Number(offsetof(RequestHead, ushCommand), ushCommand) ||
      !head.Number(offsetof(RequestHead, ushSourceId), ushSourceId) ||
      !head.Number(offsetof(RequestHead, ushDestinationId), ushDestinationId) || !pKeyText ||
      ushSignatureLen > REQ_SIGNATURE_BYTES)
    return false;
  memcpy(m_szKeyText, pKeyText, sizeof m_szKeyText - 1);

  m_total = m_writer.ReserveTotalLength(2);
  m_writer.U16(ushBusinessCode);
  m_writer.U8(0x0B);
  m_writer.U8(0x00);
  m_writer.U32(1);
  m_writer.U16(0xFFFF);
  m_writer.U32(dwUin);
  m_writer.U8(0x01);
  PacketWriter::LengthField signature = m_writer.ReserveLength(1);
  m_writer.Bytes(head.Bytes(offsetof(RequestHead, GameSignature), ushSignatureLen), ushSignatureLen);
  if (m_writer.Patch(signature) < 0) return false;

  m_nBodyStart = m_writer.Position();
  m_writer.U16(1);
  m_writer.U16(ushCommand);
  m_writer.U16(0);
  m_writer.U32(1);
  m_writer.U8(0);
  m_writer.U8(1);
  m_writer.U16(ushSourceId);
  m_writer.U16(ushDestinationId);
  m_writer.U32(dwBodyUin);
  // The server reads the timestamp in the byte order of the x86 client.
  m_writer.U32LittleEndian(static_cast<uint32_t>(time(nullptr)));
  return m_writer.Ok();
}

bool RequestFrame::Finish() {
  if (!m_writer.Ok()) return false;
  PacketBuffer& buffer = m_writer.Buffer();
  const int nPlain = buffer.Length() - m_nBodyStart;
  BodyBytes plain(nPlain);
  buffer.CopyRange(plain.Data(), nPlain, m_nBodyStart, buffer.Length() - 1);

  TRequestCipherPtr cipher;
  if (!cipher.pComponent) return false;
  const int nSealed = cipher.pComponent->GetOutputSize(plain.Data(), nPlain, m_szKeyText);
  // A size the 16-bit packet length cannot count is refused before anything is allocated.
  if (nSealed < 1 || nSealed > kMaxPacketBytes - m_nBodyStart) return false;

  // The body is sealed straight into its place in the packet: the bytes of one Reserve lie in
  // one chunk. They are zeroed first, as the dropped plaintext may still be there, so that
  // what the cipher leaves unwritten reads as zero.
  buffer.DropBack(nPlain);
  unsigned char* pSealed = buffer.PointerAt(buffer.Reserve(nSealed));
  memset(pSealed, 0, nSealed);
  cipher.pComponent->Transform(plain.Data(), nPlain, pSealed, nSealed, m_szKeyText);
  return m_writer.Patch(m_total) >= 0;
}
