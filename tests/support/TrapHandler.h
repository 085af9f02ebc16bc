// The process-wide trap handler behind TrapCatcher: installed by the first live catcher,
// removed by the last; counts every trap while installed.
#pragma once

namespace mosri_test {

void TrapHandlerInstall();
void TrapHandlerRemove();
int TrapHandlerCount();

}  // namespace mosri_test
