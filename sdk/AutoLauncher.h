#pragma once

namespace TarnDeepTest {

// The device test tool's entry point on the client side. The tool finds the client through the
// gateway; this entry exists so that the tool's launcher has something to call, and does nothing.
class AutoLauncher {
public:
    AutoLauncher() = delete;

    static void Main();
};

}  // namespace TarnDeepTest
