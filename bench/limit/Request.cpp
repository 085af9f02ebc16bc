/*
 * Parses one packet in the caller's buffer: the clear head picks the account, the account's cipher
 * opens the rest in place, and the body is then checked field by field. Any field out of form ends
 * the parse, so the output is complete only on kOk. A wrong signature or wrong answers still give
 * kOk and are left in the output for the caller to refuse.
 */
#include "bench/limit/Request.h"

#include <string.h>

#include <algorithm>

#include "server/codec/ByteReader.h"
#include "server/codec/Request.h"

namespace bench::limit {
namespace {

using authsrv::ByteReader;

template <class T>
bool Expect(ByteReader& r, bool (ByteReader::*read)(T&), T want) {
  T v = 0;
  return (r.*read)(v) && v == want;
}

// The fields of a request 308 after the shared head, each of its form.
bool VerifyFields(ByteReader& r) {
  // With nExtra = 4 the fields take 16 + 2 + 4 + 8 = 30 bytes; one more or one fewer is malformed.
  uint16_t nExtra = 0;
  return r.Skip(16) && r.ReadU16(nExtra) && r.Skip(size_t(nExtra) + 8) && r.AtEnd();
}

}  // namespace

Opened OpenRequest(uint8_t* pFrame, size_t nFrame, Accounts& accounts, Request& out) {
  ByteReader frame(pFrame, nFrame);
  uint16_t nLength = 0;
  uint32_t dwUin = 0;
  uint8_t nSignature = 0;
  const uint8_t* pSignature = nullptr;
  // The last test, at least kGcmOverhead bytes left, keeps the body length computed below from
  // wrapping.
  if (!frame.ReadU16(nLength) || nLength != nFrame || !frame.ReadU16(out.ushBusinessCode) ||
      !Expect<uint8_t>(frame, &ByteReader::ReadU8, 0x0B) ||
      !Expect<uint8_t>(frame, &ByteReader::ReadU8, 0x00) ||
      !Expect<uint32_t>(frame, &ByteReader::ReadU32, 1) ||
      !Expect<uint16_t>(frame, &ByteReader::ReadU16, authsrv::kNoId) || !frame.ReadU32(dwUin) ||
      !Expect<uint8_t>(frame, &ByteReader::ReadU8, 0x01) || !frame.ReadU8(nSignature) || nSignature == 0 ||
      !frame.Read(nSignature, pSignature) || frame.Left() < kGcmOverhead)
    return Opened::kMalformed;
  out.pAccount = accounts.Find(dwUin);
  if (!out.pAccount) return Opened::kUnknownUin;
  const authsrv::Account& a = out.pAccount->account;
  out.bSignatureAccepted =
      a.GameSignature.size() == nSignature && memcmp(a.GameSignature.data(), pSignature, nSignature) == 0;
  const size_t nSealed = frame.Left();
  uint8_t* pSealed = pFrame + (nFrame - nSealed);
  // Copied out because the caller reuses the buffer, while the nonce is still needed for the
  // decision and for sealing the reply.
  std::copy(pSealed, pSealed + kGcmNonce, out.nonce.begin());
  if (!out.pAccount->requests.Open(pSealed, nSealed, nullptr)) return Opened::kUndeciphered;

  ByteReader body(pSealed + kGcmNonce, nSealed - kGcmOverhead);
  uint32_t dwBodyUin = 0;
  // The UIN inside the sealed body must repeat the clear one that chose the key.
  if (!Expect<uint16_t>(body, &ByteReader::ReadU16, 1) || !body.ReadU16(out.ushCommand) ||
      (out.ushCommand != authsrv::kCmdVerify && out.ushCommand != authsrv::kCmdAnswer) ||
      !Expect<uint16_t>(body, &ByteReader::ReadU16, 0) || !Expect<uint32_t>(body, &ByteReader::ReadU32, 1) ||
      !Expect<uint8_t>(body, &ByteReader::ReadU8, 0) || !Expect<uint8_t>(body, &ByteReader::ReadU8, 1) ||
      !body.ReadU16(out.ushSourceId) || !body.ReadU16(out.ushDestinationId) || !body.ReadU32(dwBodyUin) ||
      dwBodyUin != dwUin || !body.ReadU32LE(out.dwTimestamp))
    return Opened::kMalformed;
  if (out.ushCommand == authsrv::kCmdVerify) return VerifyFields(body) ? Opened::kOk : Opened::kMalformed;
  const uint8_t* pItems = nullptr;
  const size_t nItems = body.Left();
  body.Read(nItems, pItems);
  out.answers = MatchAnswers(pItems, nItems, a.Items);
  return out.answers == Answers::kMalformed ? Opened::kMalformed : Opened::kOk;
}

}  // namespace bench::limit
