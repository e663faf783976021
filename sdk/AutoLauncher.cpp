/*
 * Supplies the entry point's empty body, so a call returns at once.
 */
#include "sdk/AutoLauncher.h"

namespace TarnDeepTest {

void AutoLauncher::Main() {}

}  // namespace TarnDeepTest
