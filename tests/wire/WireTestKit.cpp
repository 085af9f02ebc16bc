/*
 * Builds reply bytes field by field for the wire suites and copies delivered records, so a test
 * can wrap the bytes begun by ReplyBody in a ReplyBlock and later inspect what its sink received.
 */
#include "WireTestKit.h"

#include <string.h>

#include "platform/Win32.h"

namespace wiretest {

const char kKeyText[] = "Hex:00112233445566778899AABBCCDDEEFF";

Bytes ReplyBlock(uint16_t ushBusinessCode, const Bytes& body, int nLength) {
  // The header fields written below add up to 18 bytes, so a 10-byte body gives 28; an nLength of
  // 0 or more replaces that figure in the header only.
  const unsigned nSize = unsigned(18 + body.size());
  ByteWriter w;
  w.U16(nLength < 0 ? nSize : unsigned(nLength)).U16(ushBusinessCode);
  w.U8(0x0B).U8(0).U32(1).U16(0xFFFF).U32(0).U8(1).U8(0);
  return w.Raw(body).Get();
}

ByteWriter ReplyBody(unsigned nCommand, unsigned nSourceId, unsigned nDestinationId, uint32_t dwUin,
                     uint32_t ulResult) {
  ByteWriter w;
  w.U16(1).U16(nCommand).U16(0).U32(1).U8(0).U8(1);
  w.U16(nSourceId).U16(nDestinationId).U32(dwUin).U32(0x5F5E1000).U32(ulResult);
  return w;
}

std::string CodecTrace(const std::string& strText) {
  return "[T" + std::to_string(GetCurrentThreadId()) + "][M0][Trace]" + strText;
}

void RecordingSink::OnVerifyInfo(const VerifyInfo* pInfo) {
  infos.push_back(std::make_unique<VerifyInfo>(*pInfo));
}

void RecordingSink::OnVerifyResult(const VerifyResult* pResult) {
  results.push_back(std::make_unique<VerifyResult>(*pResult));
}

}  // namespace wiretest
