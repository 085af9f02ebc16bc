// The inputs of the codec benchmark, all for the sample account 10001: the send records of
// requests 308 and 310 (five items) as the component fills them, and replies 309 (five items)
// and 311 as the reference server frames them. Reply bodies are in clear for the identity
// ciphers of the test factory, or sealed as authserverd seals them for the framework's own.
#pragma once

#include <memory>
#include <vector>

#include "wire/Records.h"

namespace bench {

typedef std::vector<unsigned char> Bytes;

std::unique_ptr<VerifyRequest> SampleVerifyRecord();
// Answers the questions of reply 309 with the account's answers.
std::unique_ptr<AnswerRequest> SampleAnswerRecord(const QuestionBlock& questions, uint16_t ushSourceId,
                                                  uint16_t ushDestinationId);
Bytes SampleReply309();
Bytes SampleReply311();
// Reply 309 (five items) or 311 sealed for the request packet given, as authserverd answers
// it: AES-256-GCM under the reply key of the sample's key text, its tag over the request's nonce.
Bytes SealedReply(uint16_t ushCommand, const Bytes& request);

}  // namespace bench
