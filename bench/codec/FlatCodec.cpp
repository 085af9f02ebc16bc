#include "bench/codec/FlatCodec.h"

#include <string.h>
#include <time.h>

#include "platform/Win32.h"

namespace bench {
namespace {

// Big-endian writes at a cursor; every write checks the room left once.
struct Writer {
  unsigned char* p;
  unsigned char* end;
  bool ok = true;

  unsigned char* Take(size_t n) {
    if (!ok || size_t(end - p) < n) {
      ok = false;
      return nullptr;
    }
    unsigned char* at = p;
    p += n;
    return at;
  }
  void U8(unsigned v) {
    if (unsigned char* at = Take(1)) at[0] = uint8_t(v);
  }
  void U16(unsigned v) {
    if (unsigned char* at = Take(2)) {
      at[0] = uint8_t(v >> 8);
      at[1] = uint8_t(v);
    }
  }
  void U32(uint32_t v) {
    if (unsigned char* at = Take(4)) {
      at[0] = uint8_t(v >> 24);
      at[1] = uint8_t(v >> 16);
      at[2] = uint8_t(v >> 8);
      at[3] = uint8_t(v);
    }
  }
  void U32LittleEndian(uint32_t v) {
    if (unsigned char* at = Take(4)) {
      at[0] = uint8_t(v);
      at[1] = uint8_t(v >> 8);
      at[2] = uint8_t(v >> 16);
      at[3] = uint8_t(v >> 24);
    }
  }
  void Raw(const void* pData, size_t n) {
    if (unsigned char* at = Take(n)) memcpy(at, pData, n);
  }
  void Patch16(unsigned char* at, size_t n) {
    if (!at || n > 0xFFFF) {
      ok = false;
      return;
    }
    at[0] = uint8_t(n >> 8);
    at[1] = uint8_t(n);
  }
};

// An ANSI text of a fixed field, as UTF-8 straight into the packet; its byte count, -1 when
// it does not fit in nMax bytes.
int WriteUtf8(Writer& w, const char* pText, size_t nField, size_t nMax) {
  const int nAnsi = int(strnlen(pText, nField));
  if (nAnsi == 0) return 0;
  WCHAR wide[1024];
  const int nWide = MultiByteToWideChar(CP_ACP, 0, pText, nAnsi, wide, 1024);
  const size_t nRoom = size_t(w.end - w.p) < nMax ? size_t(w.end - w.p) : nMax;
  const int nUtf8 = nWide > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, nWide, reinterpret_cast<char*>(w.p),
                                                    int(nRoom), nullptr, nullptr)
                              : 0;
  if (nUtf8 <= 0) {
    w.ok = false;
    return -1;
  }
  w.p += nUtf8;
  return nUtf8;
}

// T (1 byte) and the text.
void Text8(Writer& w, const char* pText, size_t nField) {
  // The length byte is reserved first because the UTF-8 size is known only after the conversion;
  // 255 is the most it can hold.
  unsigned char* t = w.Take(1);
  const int n = WriteUtf8(w, pText, nField, 255);
  if (t && n >= 0) *t = uint8_t(n);
}

// The frame up to the body's command fields.
void Head(Writer& w, const RequestHead& h, DWORD dwBodyUin) {
  w.U16(0);  // the packet length, patched last
  w.U16(h.ushBusinessCode);
  w.U8(0x0B);
  w.U8(0x00);
  w.U32(1);
  w.U16(0xFFFF);
  w.U32(h.dwUin);
  w.U8(0x01);
  if (h.ushSignatureLen > 255 || h.ushSignatureLen > sizeof h.GameSignature) {
    w.ok = false;
    return;
  }
  w.U8(h.ushSignatureLen);
  w.Raw(h.GameSignature, h.ushSignatureLen);
  w.U16(1);
  w.U16(h.ushCommand);
  w.U16(0);
  w.U32(1);
  w.U8(0);
  w.U8(1);
  w.U16(h.ushSourceId);
  w.U16(h.ushDestinationId);
  w.U32(dwBodyUin);
  w.U32LittleEndian(uint32_t(time(nullptr)));
}

// The length counts the whole packet, its own two bytes included: 300 bytes put 01 2C at the
// front. The flag is tested again because Patch16 fails when the packet is longer than 65535
// bytes.
int Finish(Writer& w, unsigned char* pOut) {
  if (!w.ok) return 0;
  w.Patch16(pOut, size_t(w.p - pOut));
  return w.ok ? int(w.p - pOut) : 0;
}

void AnswerItemContent(Writer& w, const AnswerItem& item) {
  switch (item.chMbItemId) {
    case MB_ITEM_QUESTIONS: {
      const unsigned nCount = item.Questions.chQuestionCount;
      if (nCount > MB_MAX_QUESTIONS) {
        w.ok = false;
        return;
      }
      w.U8(nCount);
      for (unsigned j = 0; j < nCount; ++j) {
        w.U16(item.Questions.Entries[j].ushQuestionId);
        Text8(w, item.Questions.Entries[j].szQuestion, sizeof item.Questions.Entries[j].szQuestion);
      }
      break;
    }
    case MB_ITEM_TEXTS:
    case MB_ITEM_TEXT:
      Text8(w, item.szText, sizeof item.szText);
      break;
    case MB_ITEM_CARD:
      w.U8(item.Card.chMode);
      if (item.Card.chMode == 0) {
        const auto& c = item.Card.Coordinate;
        const size_t nArea = size_t(c.chRows) * c.chColumns;
        w.U8(c.chRows);
        w.U8(c.chColumns);
        unsigned char* area = w.p;
        const int n = WriteUtf8(w, c.szAnswer, sizeof c.szAnswer, nArea);
        if (n < 0 || !w.Take(nArea - size_t(n))) {
          w.ok = false;
          return;
        }
        memset(area + n, 0, nArea - size_t(n));
        Text8(w, c.szCoordinate, sizeof c.szCoordinate);
        if (c.ushDataLen > sizeof c.Data) {
          w.ok = false;
          return;
        }
        w.U16(c.ushDataLen);
        w.Raw(c.Data, c.ushDataLen);
      } else {
        const auto& r = item.Card.Raw;
        if (r.ushDataLen > sizeof r.Data) {
          w.ok = false;
          return;
        }
        w.U16(r.ushDataLen);
        w.Raw(r.Data, r.ushDataLen);
      }
      break;
    default:
      break;
  }
}

// Bounded big-endian reads; a read past the end marks the reader failed and reads zeros.
struct Reader {
  const unsigned char* p;
  const unsigned char* end;
  bool ok = true;

  const unsigned char* Take(size_t n) {
    if (!ok || size_t(end - p) < n) {
      ok = false;
      return nullptr;
    }
    const unsigned char* at = p;
    p += n;
    return at;
  }
  unsigned U8() {
    const unsigned char* at = Take(1);
    return at ? at[0] : 0;
  }
  unsigned U16() {
    const unsigned char* at = Take(2);
    return at ? unsigned(at[0] << 8 | at[1]) : 0;
  }
  uint32_t U32() {
    const unsigned char* at = Take(4);
    return at ? uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3] : 0;
  }
};

// n bytes of UTF-8 into an ANSI field of nField characters (left empty when they do not fit).
void Utf8Into(Reader& r, size_t n, char* pField, size_t nField) {
  const unsigned char* at = r.Take(n);
  if (!at || n == 0 || n >= nField) return;
  WCHAR wide[1024];
  const int nWide =
      MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(at), int(n), wide, int(nField));
  if (nWide > 0) WideCharToMultiByte(CP_ACP, 0, wide, nWide, pField, int(nField) - 1, nullptr, nullptr);
}

void Text8Into(Reader& r, char* pField, size_t nField) { Utf8Into(r, r.U8(), pField, nField); }
void Text16Into(Reader& r, char* pField, size_t nField) { Utf8Into(r, r.U16(), pField, nField); }

void QuestionItemContent(Reader& r, QuestionItem& item) {
  switch (item.chMbItemId) {
    case MB_ITEM_QUESTIONS:
      for (auto& entry : item.Questions.Entries) {
        entry.ushQuestionId = uint16_t(r.U16());
        Text8Into(r, entry.szQuestion, sizeof entry.szQuestion);
      }
      item.Questions.chQuestionCount = uint8_t(r.U8());
      break;
    case MB_ITEM_TEXTS:
      for (auto& text : item.Texts.szText) Text8Into(r, text, sizeof text);
      break;
    case MB_ITEM_CARD:
      item.Card.chMode = uint8_t(r.U8());
      if (item.Card.chMode == 0) {
        auto& c = item.Card.Coordinate;
        Text16Into(r, c.szText, sizeof c.szText);
        c.chRows = uint8_t(r.U8());
        c.chColumns = uint8_t(r.U8());
        Utf8Into(r, size_t(c.chRows) * c.chColumns, c.szCoordinate, sizeof c.szCoordinate);
        const unsigned n = r.U16();
        const unsigned char* data = n <= sizeof c.Data ? r.Take(n) : nullptr;
        if (!data) {
          r.ok = false;
          return;
        }
        c.ushDataLen = uint16_t(n);
        memcpy(c.Data, data, n);
      } else {
        auto& raw = item.Card.Raw;
        const unsigned n = r.U16();
        const unsigned char* data = n <= sizeof raw.Data ? r.Take(n) : nullptr;
        if (!data) {
          r.ok = false;
          return;
        }
        raw.ushDataLen = uint16_t(n);
        memcpy(raw.Data, data, n);
      }
      break;
    case MB_ITEM_PAIR:
      for (auto& text : item.Pair.szText) Text8Into(r, text, sizeof text);
      item.Pair.ushNumber = uint16_t(r.U16());
      break;
    default:
      break;
  }
}

}  // namespace

int FlatEncodeVerify(const VerifyRequest& v, unsigned char* pOut, size_t nCapacity) {
  Writer w{pOut, pOut + nCapacity};
  Head(w, v.Head, v.dwUin);
  w.U32(v.dwBusinessID);
  w.U32(v.dwOperationType);
  w.U32(v.dwSubOperatureType);
  w.U32(v.dwAppId);
  // Checked before Raw, which would otherwise read beyond ExtraData.
  if (v.ushExtraDataLen > sizeof v.ExtraData) return 0;
  w.U16(v.ushExtraDataLen);
  w.Raw(v.ExtraData, v.ushExtraDataLen);
  w.U32(v.dwToUin);
  w.U32(v.dwMoney);
  return Finish(w, pOut);
}

int FlatEncodeAnswer(const AnswerRequest& a, unsigned char* pOut, size_t nCapacity) {
  Writer w{pOut, pOut + nCapacity};
  Head(w, a.Head, a.Head.dwUin);
  const AnswerForm& form = a.QuestionBlock.Answer;
  if (form.chItemCount > MB_MAX_ITEMS) return 0;
  w.U8(form.chItemCount);
  // Stops at the first item that does not fit; Finish then returns 0.
  for (unsigned k = 0; k < form.chItemCount && w.ok; ++k) {
    w.U8(form.Items[k].chMbItemId);
    unsigned char* k16 = w.Take(2);
    AnswerItemContent(w, form.Items[k]);
    // The item length leaves out the kind byte and its own two bytes: with k16 at offset 100 and
    // the cursor at 110 it is 8. The flag is tested first because k16 is null when the length
    // field did not fit.
    if (w.ok) w.Patch16(k16, size_t(w.p - k16 - 2));
  }
  return Finish(w, pOut);
}

int FlatParseReply(const unsigned char* pBlock, int nBlockLength, FlatReply& reply) {
  reply.nCommand = 0;
  if (!pBlock || nBlockLength < 18) return 0;
  const int nLength = pBlock[0] << 8 | pBlock[1];
  if (nLength < 2 || nLength > nBlockLength) return 0;
  const uint16_t ushBusinessCode = uint16_t(pBlock[2] << 8 | pBlock[3]);

  Reader r{pBlock + 18, pBlock + nBlockLength};
  r.Take(2);
  const unsigned nCommand = r.U16();
  r.Take(8);
  const uint16_t ushSource = uint16_t(r.U16());
  const uint16_t ushDestination = uint16_t(r.U16());
  const DWORD dwUin = r.U32();
  r.Take(4);
  const DWORD ulResult = r.U32();
  if (!r.ok) return 0;

  if (nCommand == REPLY_VERIFY_RESULT) {
    VerifyResult& v = *reply.pResult;
    memset(&v, 0, sizeof v);
    v.chAfterResult = uint8_t(r.U8());
    const unsigned nKey = r.U16();
    const unsigned char* key = nKey <= sizeof v.SppKey ? r.Take(nKey) : nullptr;
    if (!key) return 0;
    v.ushSppKeyLen = uint16_t(nKey);
    if (ulResult == 0) memcpy(v.SppKey, key, nKey);
    Text16Into(r, v.Message, sizeof v.Message);
    v.chAfterMessage = uint8_t(r.U8());
    if (!r.ok) return 0;
    v.ushBusinessCode = ushBusinessCode;
    v.ushSourceId = ushSource;
    v.ushDestinationId = ushDestination;
    v.dwUin = dwUin;
    v.ulResult = ulResult;
    reply.nCommand = REPLY_VERIFY_RESULT;
    return nLength;
  }
  if (nCommand != REPLY_VERIFY_INFO) {
    char message[REPLY_MESSAGE_CHARS] = {0};
    Text16Into(r, message, sizeof message);
    return r.ok ? nLength : 0;
  }

  VerifyInfo& v = *reply.pInfo;
  memset(&v, 0, sizeof v);
  Text16Into(r, v.Message, sizeof v.Message);
  if (ulResult == 1) {
    QuestionForm& form = v.QuestionBlock.Question;
    form.chBlockHead = uint8_t(r.U8());
    form.chItemCount = uint8_t(r.U8());
    const unsigned nItems =
        form.chItemCount < unsigned(MB_MAX_ITEMS) ? form.chItemCount : unsigned(MB_MAX_ITEMS);
    for (unsigned k = 0; k < nItems && r.ok; ++k) {
      QuestionItem& item = form.Items[k];
      item.chMbItemId = uint8_t(r.U8());
      item.chItemExtra = uint8_t(r.U8());
      r.Take(2);
      QuestionItemContent(r, item);
    }
  }
  if (!r.ok) return 0;
  v.ushBusinessCode = ushBusinessCode;
  v.ushSourceId = ushSource;
  v.ushDestinationId = ushDestination;
  v.dwUin = dwUin;
  v.ulResult = ulResult;
  reply.nCommand = REPLY_VERIFY_INFO;
  return nLength;
}

}  // namespace bench
