#pragma once

// The player's exit statuses.
namespace PelagoPlayer::PlayerExit {
inline constexpr int kOk = 0;             // the game was entered and ended, or quit normally
inline constexpr int kFailure = 1;        // bad command line, no data directory or settings, ended before the game
inline constexpr int kPackage = 2;        // the package is missing, not a package, or has no start scene
inline constexpr int kQuitInDialog = 3;   // quit was chosen in a dialog
inline constexpr int kNoAnswer = 4;       // a dialog waited with no terminal and no answer left
inline constexpr int kInterrupted = 130;  // Ctrl-C before the game was entered (128 + SIGINT, as shells report it)
}  // namespace PelagoPlayer::PlayerExit
