// Linked into every fuzz target: the engine's and the system's log lines stay in their captures instead of
// going to standard error, where millions of them would slow the run and bury libFuzzer's own report.
// libFuzzer calls this before the first input; the replay test calls it too.

#include "runtime/engine/CCLog.h"
#include "runtime/foundation/NSLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cocos2d::CCLogCapture::setEchoToStderr(false);
    nslog::setQuiet(true);
    return 0;
}
