// authhost: a host program that runs one account-security verification the way a game
// client does, through MosFact.dll and AuthAccount.dll.
#include <stdio.h>

#include <memory>

#include "tools/authhost/Answers.h"
#include "tools/authhost/FactoryLibrary.h"
#include "tools/authhost/HostSession.h"
#include "tools/authhost/InputFile.h"
#include "tools/authhost/Options.h"
#include "tools/authhost/Report.h"

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(argc, argv, options, error)) {
    fprintf(stderr, "authhost: %s\n\n%s", error.c_str(), kHostUsage);
    return HOST_EXIT_USAGE;
  }
  if (options.bHelp) {
    fputs(kHostUsage, stdout);
    return 0;
  }
  HostReport report(options.bJson);

  // The files handed to the framework and the component, checked before anything reads them.
  if (!CheckInputFile("component registry", options.strRegistry, error)) {
    report.Failure("registry", error);
    return HOST_EXIT_USAGE;
  }
  if (!CheckInputFile("server-list file", options.strServerList, error)) {
    report.Failure("server list", error);
    return HOST_EXIT_USAGE;
  }

  LoginData login;
  if (!LoadLoginData(options.strLoginFile, login, error)) {
    report.Failure("login", error);
    return HOST_EXIT_USAGE;
  }
  std::unique_ptr<AnswerSource> answers;
  if (options.strAnswers.empty()) {
    answers = std::make_unique<TerminalAnswers>(options.bJson);
  } else {
    auto file = std::make_unique<FileAnswers>();
    if (!file->Load(options.strAnswers, error)) {
      report.Failure("answers", error);
      return HOST_EXIT_USAGE;
    }
    answers = std::move(file);
  }

  FactoryLibrary factory;
  if (!factory.Load(options.strFactory, error)) {
    report.Failure("factory", error);
    return HOST_EXIT_FAILURE;
  }
  HostSession session(factory.Factory(), *answers, report);
  return session.Run(options, login);
}
