/*
 * Answers each question from inside the event with one fixed text item and keeps VerifyAnswer's
 * result for the cycle to check.
 */
#include "LifetimeHost.h"

#include <string.h>

namespace lifetimetest {

void LifetimeHost::OnVerifyQuestion(const QuestionBlock*) {
  ++nQuestions;
  QuestionBlock answers;
  memset(&answers, 0, sizeof answers);
  answers.Answer.chItemCount = 1;
  answers.Answer.Items[0].chMbItemId = MB_ITEM_TEXT;
  strcpy(answers.Answer.Items[0].szText, "1234");
  // Without an account the question is only counted.
  if (pAccount) dwAnswerResult = pAccount->VerifyAnswer(&answers);
}

}  // namespace lifetimetest
