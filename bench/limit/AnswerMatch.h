// The answers of a request 310 checked against what the account asks, read in place: the same
// rules as the reference server's check (every asked answer equal, card areas and data as
// asked, a shown-only item answered with anything), with no record built for the items.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "server/codec/SecurityItem.h"

namespace bench::limit {

enum class Answers { kRight, kWrong, kMalformed };

// pItems: the bytes from the item count to the end of the body.
Answers MatchAnswers(const uint8_t* pItems, size_t nItems, const std::vector<authsrv::SecurityItem>& asked);

}  // namespace bench::limit
