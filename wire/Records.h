// The send records of requests 308 and 310, the decoded replies 309 and 311, and the reply
// context through which replies are decoded.
//
// Send records are filled by the component in host byte order and handed to EncodeRequest
// as raw bytes; their size alone selects the encoder, so the sizes and offsets below are
// part of the contract with TProtocalHandler. The reply records live on ParseReply's stack
// for the duration of one sink call: a sink copies what it keeps.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mosri/AuthAccount.h"

enum {
  REQ_VERIFY = 308,  // VerifyRequest, answered by REPLY_VERIFY_INFO
  REPLY_VERIFY_INFO = 309,
  REQ_ANSWER = 310,  // AnswerRequest, answered by REPLY_VERIFY_RESULT
  REPLY_VERIFY_RESULT = 311,
};

// The item grid both forms of the block share, at the offsets the host and the wire rely on.
static_assert(offsetof(QuestionForm, chItemCount) == 1 && offsetof(QuestionForm, Items) == 2,
              "question form layout");
static_assert(offsetof(AnswerForm, chItemCount) == 0 && offsetof(AnswerForm, Items) == 2,
              "answer form layout");
static_assert(offsetof(QuestionItem, Questions.chQuestionCount) == 2 &&
                  offsetof(QuestionItem, Questions.Entries[1].ushQuestionId) == 4 + 514 &&
                  offsetof(QuestionItem, Questions.Entries[2].szQuestion) == 6 + 2 * 514,
              "question item, type 1");
static_assert(offsetof(QuestionItem, Texts.szText[2]) == 522, "question item, type 2");
static_assert(offsetof(QuestionItem, Card.Coordinate.szText) == 4 &&
                  offsetof(QuestionItem, Card.Coordinate.chRows) == 264 &&
                  offsetof(QuestionItem, Card.Coordinate.chColumns) == 265 &&
                  offsetof(QuestionItem, Card.Coordinate.szCoordinate) == 266 &&
                  offsetof(QuestionItem, Card.Coordinate.ushDataLen) == 526 &&
                  offsetof(QuestionItem, Card.Coordinate.Data) == 528 &&
                  offsetof(QuestionItem, Card.Raw.ushDataLen) == 4 &&
                  offsetof(QuestionItem, Card.Raw.Data) == 6,
              "question item, type 3");
static_assert(offsetof(QuestionItem, Pair.szText[1]) == 262 && offsetof(QuestionItem, Pair.ushNumber) == 522,
              "question item, type 5");
static_assert(offsetof(AnswerItem, Questions.Entries[0].szQuestion) == 6 &&
                  offsetof(AnswerItem, szText) == 2 && offsetof(AnswerItem, Card.Coordinate.chRows) == 4 &&
                  offsetof(AnswerItem, Card.Coordinate.chColumns) == 5 &&
                  offsetof(AnswerItem, Card.Coordinate.szAnswer) == 6 &&
                  offsetof(AnswerItem, Card.Coordinate.szCoordinate) == 266 &&
                  offsetof(AnswerItem, Card.Coordinate.ushDataLen) == 526 &&
                  offsetof(AnswerItem, Card.Coordinate.Data) == 528 &&
                  offsetof(AnswerItem, Card.Raw.ushDataLen) == 4 && offsetof(AnswerItem, Card.Raw.Data) == 6,
              "answer item");

enum {
  REQ_SIGNATURE_BYTES = 256,
  REQ_KEY_TEXT_CHARS = 512,
  REQ_EXTRA_DATA_BYTES = 258,
  REPLY_MESSAGE_CHARS = 129,
  REPLY_SPP_KEY_BYTES = 256,
};

// The fields both send records begin with (natural alignment).
struct RequestHead {
  uint16_t ushBusinessCode;
  DWORD dwUin;               // written into the packet header
  uint16_t ushSignatureLen;  // valid bytes of GameSignature, 1 to 128
  uint8_t GameSignature[REQ_SIGNATURE_BYTES];
  char szKeyText[REQ_KEY_TEXT_CHARS];  // "Hex:" + 32 hex digits; key of this request and its reply
  uint16_t ushCommand;                 // REQ_VERIFY or REQ_ANSWER
  uint16_t ushSourceId;                // 0xFFFF for 308; from the last VerifyInfo for 310
  uint16_t ushDestinationId;           // likewise
};
static_assert(sizeof(RequestHead) == 784, "RequestHead is 784 bytes");
static_assert(offsetof(RequestHead, dwUin) == 4, "RequestHead layout");
static_assert(offsetof(RequestHead, ushSignatureLen) == 8, "RequestHead layout");
static_assert(offsetof(RequestHead, GameSignature) == 10, "RequestHead layout");
static_assert(offsetof(RequestHead, szKeyText) == 266, "RequestHead layout");
static_assert(offsetof(RequestHead, ushCommand) == 778, "RequestHead layout");
static_assert(offsetof(RequestHead, ushSourceId) == 780, "RequestHead layout");
static_assert(offsetof(RequestHead, ushDestinationId) == 782, "RequestHead layout");

// Request 308: verify an authorisation signature for an operation.
struct VerifyRequest {
  RequestHead Head;
  DWORD dwUin;  // the body copy of the account number
  DWORD dwBusinessID;
  DWORD dwOperationType;
  DWORD dwSubOperatureType;
  DWORD dwAppId;
  uint16_t ushExtraDataLen;  // at most REQ_EXTRA_DATA_BYTES
  uint8_t ExtraData[REQ_EXTRA_DATA_BYTES];
  DWORD dwToUin;
  DWORD dwMoney;
};
static_assert(sizeof(VerifyRequest) == 1072, "VerifyRequest is 1072 bytes");
static_assert(offsetof(VerifyRequest, dwUin) == 784, "VerifyRequest layout");
static_assert(offsetof(VerifyRequest, dwAppId) == 800, "VerifyRequest layout");
static_assert(offsetof(VerifyRequest, ushExtraDataLen) == 804, "VerifyRequest layout");
static_assert(offsetof(VerifyRequest, ExtraData) == 806, "VerifyRequest layout");
static_assert(offsetof(VerifyRequest, dwToUin) == 1064, "VerifyRequest layout");
static_assert(offsetof(VerifyRequest, dwMoney) == 1068, "VerifyRequest layout");

// Request 310: the answers to the items of reply 309, in the answer form of the block.
struct AnswerRequest {
  RequestHead Head;
  uint8_t Unused[258];  // zero, never read
  ::QuestionBlock QuestionBlock;
  uint8_t Tail[2];  // never read
};
static_assert(sizeof(AnswerRequest) == 8776, "AnswerRequest is 8776 bytes");
static_assert(offsetof(AnswerRequest, QuestionBlock) == 1042, "AnswerRequest layout");

// Reply 309, all bytes zero before filling.
struct VerifyInfo {
  uint16_t ushBusinessCode;
  uint16_t ushSourceId;
  uint16_t ushDestinationId;
  DWORD dwUin;
  DWORD ulResult;                     // 1: the questions follow
  char Message[REPLY_MESSAGE_CHARS];  // ANSI code page
  ::QuestionBlock QuestionBlock;      // question form; all zero unless ulResult is 1
};

// Reply 311, all bytes zero before filling.
struct VerifyResult {
  uint16_t ushBusinessCode;
  uint16_t ushSourceId;
  uint16_t ushDestinationId;
  DWORD dwUin;
  DWORD ulResult;                       // 0: verified
  uint8_t chAfterResult;                // not interpreted
  uint8_t chAfterMessage;               // not interpreted
  uint16_t ushSppKeyLen;                // the key length on the wire, whatever ulResult is
  uint8_t SppKey[REPLY_SPP_KEY_BYTES];  // the key when ulResult is 0, else zero
  char Message[REPLY_MESSAGE_CHARS];    // ANSI code page
};

// Receives the decoded replies. The records are valid only during the call.
struct IAuthReplySink {
  virtual void OnVerifyInfo(const VerifyInfo* pInfo) = 0;
  virtual void OnVerifyResult(const VerifyResult* pResult) = 0;
};

// Owned by the component: EncodeRequest leaves the key text of every request it encodes
// here, and every reply is decoded with it and delivered to pReplySink.
struct ReplyContext {
  IAuthReplySink* pReplySink;
  char szKeyText[REQ_KEY_TEXT_CHARS];
};
