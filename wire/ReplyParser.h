// Replies 309 and 311: a received block is opened with the reply cipher (component 1054) and
// the key text of the request it answers, read field by field and delivered to the sink.
#pragma once

#include "wire/Records.h"

// Returns the packet length from the header when the block was consumed (the sink called at
// most once, before the return), 0 when it was malformed (nothing delivered): a header
// shorter than 18 bytes or than its own length, a length below 2, no reply cipher, a body that
// ends inside a field, a signature key over 256 bytes or card data over its item's room.
// A block the cipher opens to nothing, or a command other than 309 and 311, is consumed
// without delivery. The records passed to the sink live only for the call.
int ParseReply(const char* lpszKeyText, const unsigned char* pBlock, int nBlockLength, IAuthReplySink* pSink);
