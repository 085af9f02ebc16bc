// One item of reply 309 into its place in the question form of the block.
#pragma once

#include "mosri/AuthAccount.h"
#include "wire/BoundedReader.h"

// False when the block ends inside the item or a data length exceeds the item's room.
bool ReadQuestionItem(BoundedReader& r, QuestionItem& item);
