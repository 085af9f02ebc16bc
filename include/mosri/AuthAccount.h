// AuthAccount.dll, component 1250: verifies the security protection of a player's account
// with the authentication server on behalf of an operation of the host.
//
// Calling order: create the component through the factory; Advise an IAuthAccountEvents
// sink; optionally SetFreePath; SetBusinessCode; Initialize; SetLoginInfo; then
// VerifyAuthSignature (or GetAuthSignature), and VerifyAnswer once OnVerifyQuestion has
// arrived. Every call, event and tick must reach the component on one thread: call the
// factory's RunEvents from the same thread that drives the component.
#pragma once

#include <stdint.h>

#include "mosri/Component.h"

#pragma pack(push, 1)

// One security question (question form) or the answer to it (answer form).
struct VerifyQuestion {
  uint16_t ushQuestionId;
  char szQuestion[512];  // NUL-terminated, ANSI code page
};
static_assert(sizeof(VerifyQuestion) == 514, "VerifyQuestion is 514 bytes");

enum QuestionItemType {
  MB_ITEM_QUESTIONS = 1,  // up to three security questions
  MB_ITEM_TEXTS = 2,      // texts (question form: three; answer form: one answer text)
  MB_ITEM_CARD = 3,       // matrix-card coordinates (chMode 0) or raw data (chMode != 0)
  MB_ITEM_TEXT = 4,       // answer form: one answer text
  MB_ITEM_PAIR = 5,       // question form: two texts and a number
};

enum {
  MB_MAX_ITEMS = 5,
  MB_MAX_QUESTIONS = 3,
  MB_TEXT_CHARS = 260,
  MB_COORD_DATA_BYTES = 1018,
  MB_RAW_DATA_BYTES = 1540,
  MB_ANSWER_TEXT_BYTES = 255
};

// An item as the server asks it (reply 309). Texts are NUL-terminated, ANSI code page. The
// content types are declared ahead of the union: standard C++ declares no type inside an
// anonymous union.
struct QuestionItem {
  struct QuestionsContent {
    uint8_t chQuestionCount;
    uint8_t chReserved;
    VerifyQuestion Entries[3];
  };
  struct TextsContent {
    char szText[3][260];
  };
  struct CoordinateCard {
    char szText[260];
    uint8_t chRows;
    uint8_t chColumns;
    char szCoordinate[260];
    uint16_t ushDataLen;
    uint8_t Data[1018];
  };
  struct RawCard {
    uint16_t ushDataLen;
    uint8_t Data[1540];
  };
  struct CardContent {
    uint8_t chMode;  // 0: coordinate form, else raw form
    uint8_t chReserved;
    union {
      CoordinateCard Coordinate;
      RawCard Raw;
    };
  };
  struct PairContent {
    char szText[2][260];
    uint16_t ushNumber;
  };

  uint8_t chMbItemId;   // QuestionItemType
  uint8_t chItemExtra;  // not interpreted
  union {
    QuestionsContent Questions;  // type 1
    TextsContent Texts;          // type 2
    CardContent Card;            // type 3
    PairContent Pair;            // type 5
    uint8_t Content[1544];
  };
};
static_assert(sizeof(QuestionItem) == 1546, "an item is 1546 bytes");

// An item as the host answers it (request 310). Answer texts are NUL-terminated in the ANSI
// code page and at most 255 bytes once converted to UTF-8.
struct AnswerItem {
  struct QuestionsContent {
    uint8_t chQuestionCount;  // answers to send, at most 3
    uint8_t chReserved;
    VerifyQuestion Entries[3];  // ushQuestionId of the question, szQuestion holds the answer
  };
  struct CoordinateCard {
    uint8_t chRows;
    uint8_t chColumns;
    char szAnswer[260];  // at most chRows x chColumns bytes in UTF-8
    char szCoordinate[260];
    uint16_t ushDataLen;  // at most 1018
    uint8_t Data[1018];
  };
  struct RawCard {
    uint16_t ushDataLen;  // at most 1540
    uint8_t Data[1540];
  };
  struct CardContent {
    uint8_t chMode;  // as received: 0 coordinate form, else raw form
    uint8_t chReserved;
    union {
      CoordinateCard Coordinate;
      RawCard Raw;
    };
  };

  uint8_t chMbItemId;  // the type of the question item it answers
  uint8_t chReserved;
  union {
    QuestionsContent Questions;  // type 1
    char szText[1544];           // types 2 and 4: the answer text
    CardContent Card;            // type 3
    uint8_t Content[1544];
  };
};
static_assert(sizeof(AnswerItem) == 1546, "an item is 1546 bytes");

struct QuestionForm {
  uint8_t chBlockHead;  // not interpreted
  uint8_t chItemCount;  // as received; at most 5 items are filled
  QuestionItem Items[5];
};

struct AnswerForm {
  uint8_t chItemCount;  // items to send, at most 5
  uint8_t chReserved;
  AnswerItem Items[5];
};

// The flat 7732-byte block of the security items: the questions arrive in the question form
// (OnVerifyQuestion), the host returns the answers in the answer form (VerifyAnswer).
union QuestionBlock {
  uint8_t Bytes[7732];
  QuestionForm Question;
  AnswerForm Answer;
};
static_assert(sizeof(QuestionBlock) == 7732, "QuestionBlock is 7732 bytes");

#pragma pack(pop)

// Codes of AuthError::dwCode.
enum : uint32_t {
  AUTH_ERR_NONE = 0,              // the request could not be encoded or handed over
  AUTH_ERR_TIMEOUT = 0x2C000141,  // no reply within the overall limit (60 s); "登陆超时!"
  AUTH_ERR_CONNECT = 0x2C000143,  // connection refused, lost or closed; "登陆超时!"
  AUTH_ERR_SERVER = 0x2C000147,   // the server refused; ulResult and szMessage are the server's
};

// The record passed to OnAuthError; valid only during the call. Zero-filled behind the
// message.
struct AuthError {
  uint32_t dwCode;        // AUTH_ERR_*
  uint32_t ulResult;      // the server's result for AUTH_ERR_SERVER, else 0
  uint32_t dwReserved;    // 0
  char szMessage[513];    // NUL-terminated, ANSI code page; may be empty
  uint8_t Reserved[515];  // zero
};
static_assert(sizeof(AuthError) == 1040, "AuthError is 1040 bytes");

// Events of the component. Every pointer is valid only for the duration of the call: copy
// what you keep. A handler may call back into the component (VerifyAnswer from
// OnVerifyQuestion, a new VerifyAuthSignature from OnAuthError) or Release it.
struct IAuthAccountEvents {
  virtual int GetVersion() = 0;  // never called by the component
  // The verification passed: the signature key for the operation (ushSppKeyLen may be 0).
  virtual void OnAuthSignature(const unsigned char* pSppKey, DWORD ushSppKeyLen) = 0;
  // The verification failed: refused by the server, timed out, or the connection was lost
  // (also while the player answers: the server closed the connection kept open for request
  // 310; VerifyAnswer then connects anew).
  virtual void OnAuthError(const AuthError* pError) = 0;
  // The server's security items, in the question form; answer with VerifyAnswer.
  virtual void OnVerifyQuestion(const QuestionBlock* pQuestions) = 0;

 protected:
  ~IAuthAccountEvents() = default;
};

enum { AUTH_LOGIN_KEY_BYTES = 16, AUTH_MAX_GAME_SIGNATURE_BYTES = 128, AUTH_MAX_EXTRA_DATA_BYTES = 258 };

struct IAuthAccount : IComponent, IEventSource {
  // Names the server-list file (relative paths are under the framework's root path).
  // Default: "config\OndiSvrs.xml" under the root path. 1 when the file exists (the
  // component is then ready to send); 0 leaves it not ready. A path of 260 characters or
  // more is refused and the earlier one kept.
  virtual DWORD SetFreePath(const char* lpszFreePath) = 0;
  // The business code every request carries; any value is accepted.
  virtual void SetBusinessCode(uint16_t ushBusinessCode) = 0;
  // Creates and configures the TCP client (pConfig: a TcpClientConfig, may be null), loads
  // the server list (section "AuthServer") and starts the 1 s timer; non-zero when ready.
  // May be called again: it abandons any verification under way and sets up afresh.
  virtual DWORD Initialize(const void* pConfig) = 0;
  // Login data: a 16-byte login key and a 1 to 128-byte game signature, copied; 1 when
  // stored, 0 (earlier login data kept) when rejected. Before or after Initialize.
  virtual DWORD SetLoginInfo(DWORD dwUin, const unsigned char* pLoginKey, int nLoginKeyLen,
                             const unsigned char* pGameSignature, int nGameSignatureLen) = 0;
  // VerifyAuthSignature without extra data.
  virtual DWORD GetAuthSignature(DWORD dwBusinessID, DWORD dwOperationType, DWORD dwSubOperatureType,
                                 DWORD dwAppId, DWORD dwToUin, DWORD dwMoney) = 0;
  // Sends request 308 (abandoning any verification under way); non-zero when it is on its
  // way: OnVerifyQuestion or OnAuthError follows (unless Stop, another request or Release
  // comes first). 0 when refused, with no event. pExtraData (null: zero bytes are sent)
  // holds up to 258 bytes; a longer or negative nExtraDataLen is refused.
  virtual DWORD VerifyAuthSignature(DWORD dwBusinessID, DWORD dwOperationType, DWORD dwSubOperatureType,
                                    DWORD dwAppId, DWORD dwToUin, DWORD dwMoney,
                                    const unsigned char* pExtraData, int nExtraDataLen) = 0;
  // Sends request 310 with the answers (answer form), after OnVerifyQuestion, also from
  // inside it; non-zero when it is on its way: OnAuthSignature or OnAuthError follows. 0 when
  // refused (answers that cannot be sent, such as a text over 255 bytes): nothing follows and
  // the questions stay open, so corrected answers may be sent. The block is copied during the
  // call.
  virtual DWORD VerifyAnswer(const QuestionBlock* pAnswers) = 0;
  // Abandons the verification under way without an event; the component needs Initialize
  // (or SetFreePath) again before the next request.
  virtual void Stop() = 0;

 protected:
  ~IAuthAccount() = default;
};
