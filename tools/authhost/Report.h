// What authhost prints: a readable transcript, or one JSON object per line (--json).
#pragma once

#include <string>

#include "mosri/AuthAccount.h"

class HostReport {
 public:
  explicit HostReport(bool bJson);
  void Progress(const std::string& utf8);
  void Questions(const QuestionBlock& questions);
  void AnswersSent();
  void Signature(const unsigned char* pKey, DWORD nLen);
  void Error(const AuthError& error);
  // A failure of the host itself (bad set-up, a refused call, no verdict in time).
  void Failure(const std::string& stage, const std::string& utf8);
  bool Json() const { return m_bJson; }

 private:
  void Line(const std::string& utf8);
  bool m_bJson;
};

const char* AuthErrorName(uint32_t dwCode);
