// Texts of the replies: a count and that many bytes of UTF-8, stored in a fixed ANSI field.
// A text too long for its field leaves the field as it was (zero); the read goes on.
#pragma once

#include "wire/BoundedReader.h"

// A text of exactly nBytes bytes.
bool ReadText(BoundedReader& r, int nBytes, char* pField, int nFieldSize);
// A text behind a one-byte count.
bool ReadText8(BoundedReader& r, char* pField, int nFieldSize);
// A text behind a two-byte count.
bool ReadText16(BoundedReader& r, char* pField, int nFieldSize);
