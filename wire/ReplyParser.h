// Replies 309 and 311: a received block is opened with the reply cipher (component 1054) and
// the key text of the request it answers, read field by field and delivered to the sink.
#pragma once

#include "wire/Records.h"

// Returns the packet length from the header when the block was consumed (the sink called at
// most once, before the return), 0 when it was malformed (nothing delivered). A block the
// cipher cannot open, or a command other than 309 and 311, is consumed without delivery.
int ParseReply(const char* lpszKeyText, const unsigned char* pBlock, int nBlockLength,
               IAuthReplySink* pSink);
