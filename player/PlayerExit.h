#pragma once

// The player's exit statuses.
namespace PlayerExit {
inline constexpr int kOk = 0;            // the game was entered and ended, or quit normally
inline constexpr int kFailure = 1;       // bad command line, no data directory, ended before the game
inline constexpr int kPackage = 2;       // the package is missing, not a package, or has no start scene
inline constexpr int kQuitInDialog = 3;  // quit was chosen in a dialog
inline constexpr int kNoAnswer = 4;      // a dialog waited with no terminal and no answer left
}  // namespace PlayerExit
