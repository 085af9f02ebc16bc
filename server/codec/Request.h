// Requests 308 (which checks an operation needs) and 310 (the answers), as the server reads
// them: the clear frame first, then the deciphered body. Parsing only checks the format;
// whether the content is acceptable is the exchange's decision.
#pragma once

#include <stdint.h>

#include <string>
#include <variant>
#include <vector>

namespace authsrv {

enum : uint16_t { kCmdVerify = 308, kCmdVerifyInfo = 309, kCmdAnswer = 310, kCmdVerifyResult = 311 };
enum : uint16_t { kNoId = 0xFFFF };
enum { kFrameHeadBytes = 18 };  // length, business code, 12 fixed bytes, UIN, 0x01, L

// The clear part of a request packet.
struct RequestFrame {
  uint16_t ushBusinessCode = 0;
  uint32_t dwUin = 0;
  std::vector<uint8_t> GameSignature;
  std::vector<uint8_t> SealedBody;  // nonce, ciphertext, tag
};

// The body fields both requests share.
struct RequestHead {
  uint16_t ushCommand = 0;
  uint16_t ushSourceId = 0;
  uint16_t ushDestinationId = 0;
  uint32_t dwUin = 0;
  uint32_t dwTimestamp = 0;  // seconds since 1970, sent little-endian
};

struct VerifyBody {  // request 308
  uint32_t dwBusinessID = 0;
  uint32_t dwOperationType = 0;
  uint32_t dwSubOperatureType = 0;
  uint32_t dwAppId = 0;
  std::vector<uint8_t> ExtraData;
  uint32_t dwToUin = 0;
  uint32_t dwMoney = 0;
};

// Item types of replies 309 and answers 310.
enum : uint8_t { kItemQuestions = 1, kItemTexts = 2, kItemCard = 3, kItemText = 4, kItemPair = 5 };

struct AnsweredQuestion {
  uint16_t ushQuestionId = 0;
  std::string strAnswer;  // UTF-8
};

// One answered item of request 310. Which fields mean something depends on chMbItemId;
// for types other than 1 to 4 only Content (the raw item content) is kept.
struct AnsweredItem {
  uint8_t chMbItemId = 0;
  std::vector<AnsweredQuestion> Questions;  // type 1
  std::string strText;                      // types 2 and 4; type 3 coordinate form
  uint8_t chMode = 0;                       // type 3
  uint8_t chRows = 0, chColumns = 0;        // type 3 coordinate form
  std::string strCoordinate;                // type 3 coordinate form
  std::vector<uint8_t> Data;                // type 3
  std::vector<uint8_t> Content;             // other types
};

struct AnswerBody {  // request 310
  std::vector<AnsweredItem> Items;
  std::vector<uint8_t> Encoded;  // the items as sent, from their count on
};

struct RequestBody {
  RequestHead Head;
  std::variant<VerifyBody, AnswerBody> Fields;
};

// Both return false with a reason when the bytes are not a request of this format.
bool ParseRequestFrame(const std::vector<uint8_t>& packet, RequestFrame& frame, std::string& error);
bool ParseRequestBody(const std::vector<uint8_t>& plain, RequestBody& body, std::string& error);

}  // namespace authsrv
