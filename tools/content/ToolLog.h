#pragma once

namespace PelagoContent {

// Sends the core log lines (a manifest line dropped as unsafe, ...) to standard
// error as "warning: ..." / "error: ...", instead of log files in the working directory; of the
// engine console only warnings are shown.
//
//   int main(int argc, char** argv) { PelagoContent::InstallToolLog(); ... }
void InstallToolLog();

}  // namespace PelagoContent
