// The sample account 10001 of samples/accounts.ini, the one every benchmark verifies: it asks
// one item of every answerable kind, so its packets are the largest of the samples.
#pragma once

#include <stdint.h>

#include <string>

#include "mosri/AuthAccount.h"
#include "server/accounts/Accounts.h"

namespace bench {

enum : uint32_t { kSampleUin = 10001 };

// Where the sample files lie in the source tree.
std::string SamplePath(const char* lpszName);

// Account 10001 as the reference server reads it; exits with a message when it cannot.
const authsrv::Account& SampleAccount();

// "Hex:" and the 32 uppercase hex digits of the login key, as the component builds it.
std::string SampleKeyText();

// Copy nIndex of the sample account: its items, signature and answers under a UIN and a login
// key of its own (kCopyUinBase + nIndex; the key's last four bytes hold nIndex). Components
// verifying at once use one copy each: a process opens replies for the 8 newest requests of a
// key text only.
enum : uint32_t { kCopyUinBase = 1000000 };
authsrv::Account SampleAccountCopy(int nIndex);
// Writes an accounts file of the copies i < nCount with i % nEvery == nFirst; exits with a
// message when it cannot.
void WriteSampleAccountCopies(const std::string& strPath, int nCount, int nEvery, int nFirst);

// UTF-8 to the ANSI code page of the platform layer (texts towards and from the component).
std::string ToAnsi(const std::string& strUtf8);

// The answer form for the questions (question form), filled with the account's answers,
// item k answering item k. False when the questions do not match the account.
bool FillSampleAnswers(const QuestionBlock& questions, QuestionBlock& answers);

}  // namespace bench
