#include "server/accounts/AnswerCheck.h"

namespace authsrv {
namespace {

bool CheckQuestions(const SecurityItem& asked, const AnsweredItem& a, std::string& why) {
  if (a.Questions.size() < asked.Questions.size()) {
    why = std::to_string(a.Questions.size()) + " of " + std::to_string(asked.Questions.size()) +
          " questions answered";
    return false;
  }
  // Entries past the asked ones belong to empty questions and are not looked at.
  for (size_t j = 0; j < asked.Questions.size(); ++j) {
    const std::string which = "question " + std::to_string(j + 1);
    if (a.Questions[j].ushQuestionId != asked.Questions[j].ushQuestionId) {
      why = which + " has ID " + std::to_string(a.Questions[j].ushQuestionId) + ", asked " +
            std::to_string(asked.Questions[j].ushQuestionId);
      return false;
    }
    if (a.Questions[j].strAnswer != asked.Questions[j].strAnswer) {
      why = which + ": wrong answer";
      return false;
    }
  }
  return true;
}

bool CheckCard(const SecurityItem& asked, const AnsweredItem& a, std::string& why) {
  if (a.chMode != asked.chMode) {
    why = "card mode " + std::to_string(a.chMode) + ", asked " + std::to_string(asked.chMode);
    return false;
  }
  if (asked.kind == ItemKind::Card) {
    if (a.chRows != asked.chRows || a.chColumns != asked.chColumns ||
        a.strCoordinate != asked.strCoordinate) {
      why = "answers another card area than the one asked";
      return false;
    }
    if (a.strText != asked.strAnswer) {
      why = "wrong card values";
      return false;
    }
  }
  if (a.Data != asked.AnswerData) {
    why = "wrong data";
    return false;
  }
  return true;
}

bool CheckItem(const SecurityItem& asked, const AnsweredItem& a, std::string& why) {
  if (a.chMbItemId != asked.ItemType()) {
    why = "type " + std::to_string(a.chMbItemId) + ", asked " + std::to_string(asked.ItemType());
    return false;
  }
  switch (asked.kind) {
    case ItemKind::Questions:
      return CheckQuestions(asked, a, why);
    case ItemKind::Texts:
    case ItemKind::Text:
      if (a.strText == asked.strAnswer) return true;
      why = "wrong answer";
      return false;
    case ItemKind::Card:
    case ItemKind::Raw:
      return CheckCard(asked, a, why);
    case ItemKind::Pair:
      return true;  // shown to the player, nothing to answer
  }
  return false;
}

}  // namespace

bool CheckAnswers(const std::vector<SecurityItem>& asked, const AnswerBody& answers, std::string& why) {
  if (answers.Items.size() != asked.size()) {
    why =
        std::to_string(answers.Items.size()) + " items answered, " + std::to_string(asked.size()) + " asked";
    return false;
  }
  size_t k = 0;
  while (k < asked.size() && CheckItem(asked[k], answers.Items[k], why)) ++k;
  if (k == asked.size()) return true;
  why.insert(0, "item " + std::to_string(k + 1) + ": ");
  return false;
}

}  // namespace authsrv
