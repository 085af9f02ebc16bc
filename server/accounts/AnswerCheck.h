// Compares the answers of request 310 with what the account expects.
#pragma once

#include <string>
#include <vector>

#include "server/codec/Request.h"
#include "server/codec/SecurityItem.h"

namespace authsrv {

// True when every asked item is answered in order and correctly. Otherwise false, with a
// reason that names the item but never quotes an answer.
bool CheckAnswers(const std::vector<SecurityItem>& asked, const AnswerBody& answers, std::string& why);

}  // namespace authsrv
