// Where authhost gets the player's answers: an answers file (for scripts) or the terminal.
#pragma once

#include <map>
#include <string>

#include "mosri/QuestionBlockHelpers.h"

class AnswerSource {
 public:
  virtual ~AnswerSource() = default;
  // The answer (UTF-8) for a key such as "1", "1.2" or "3.data"; prompt is what the player
  // is asked. False when there is no answer.
  virtual bool Get(const std::string& key, const std::string& prompt, std::string& answer) = 0;
};

class FileAnswers : public AnswerSource {
 public:
  // Reads "KEY = value" lines ('#' comments); false with a message naming the line.
  bool Load(const std::string& path, std::string& error);
  bool Get(const std::string& key, const std::string& prompt, std::string& answer) override;

 private:
  std::map<std::string, std::string> m_mapAnswers;
};

class TerminalAnswers : public AnswerSource {
 public:
  explicit TerminalAnswers(bool bPromptToStderr) : m_bPromptToStderr(bPromptToStderr) {}
  bool Get(const std::string& key, const std::string& prompt, std::string& answer) override;

 private:
  bool m_bPromptToStderr;
};

// Fills the answer form for the questions from the source; false with a message when an
// answer is missing or does not fit its field.
bool FillAnswers(const QuestionBlock& questions, AnswerSource& source, QuestionBlock& answers,
                 std::string& error);
