// One security check an account asks in reply 309, with the answer it expects in request 310.
// Texts are UTF-8, as on the wire; their limits are checked when the accounts file is read.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "server/codec/Request.h"

namespace authsrv {

struct AskedQuestion {
  uint16_t ushQuestionId = 0;
  std::string strQuestion;
  std::string strAnswer;
};

enum class ItemKind { Questions, Texts, Card, Raw, Text, Pair };

struct SecurityItem {
  ItemKind kind = ItemKind::Text;
  std::vector<AskedQuestion> Questions;  // Questions: 1 to 3
  std::vector<std::string> Texts;        // Texts: up to 3; Pair: 2; Card: the prompt (1)
  uint8_t chMode = 0;                    // Raw: not 0
  uint8_t chRows = 0, chColumns = 0;     // Card
  std::string strCoordinate;             // Card: chRows x chColumns bytes
  std::vector<uint8_t> Data;             // Card, Raw: sent with the item
  std::string strAnswer;                 // Texts, Text, Card
  std::vector<uint8_t> AnswerData;       // Card, Raw
  uint16_t ushNumber = 0;                // Pair

  uint8_t ItemType() const {
    switch (kind) {
      case ItemKind::Questions:
        return kItemQuestions;
      case ItemKind::Texts:
        return kItemTexts;
      case ItemKind::Card:
      case ItemKind::Raw:
        return kItemCard;
      case ItemKind::Text:
        return kItemText;
      case ItemKind::Pair:
        return kItemPair;
    }
    return 0;
  }
};

}  // namespace authsrv
