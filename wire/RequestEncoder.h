// Requests 308 and 310: a send record becomes one framed packet whose body is sealed by the
// request cipher (component 1046) with the record's own key text.
#pragma once

#include <memory>

#include "wire/PacketBuffer.h"
#include "wire/RecordReader.h"
#include "wire/Records.h"

// Encodes the record of nRecordSize bytes (sizeof(VerifyRequest) or sizeof(AnswerRequest);
// any other positive size gives a zero-length block with *pPacketLength 0). The key text of
// the record is copied into pContext first, so the reply is opened with it; one that fills
// its 512-character field without a terminator is not copied (the context keeps the previous
// one) and keys the request as those 512 characters.
// Null when the record is null, nRecordSize <= 0, the record cannot be encoded faithfully
// (a length beyond its field or beyond what the wire can count, a text without terminator
// or over 255 bytes of UTF-8, more than 5 items or 3 answers) or no cipher is available;
// *pPacketLength is then 0. The caller owns the block.
std::unique_ptr<unsigned char[]> EncodeRequest(ReplyContext* pContext, const void* pRecord, int nRecordSize,
                                               int* pPacketLength);

// Append one whole packet to the buffer from the record the reader covers (a VerifyRequest or
// an AnswerRequest, read in place); false (buffer contents undefined) when refused.
bool EncodeVerifyRequest(const RecordReader& record, PacketBuffer& buffer);
bool EncodeAnswerRequest(const RecordReader& record, PacketBuffer& buffer);
