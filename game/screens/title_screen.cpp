// The title screen shown once at start-up, with the sysop's status line, and
// the instructions pager over PLAYER.DOC.
#include "common/numbers.h"
#include "game/door/dropfile.h"
#include "game/door/error_guard.h"
#include "game/driver/clock_tick.h"
#include "game/driver/game_state.h"
#include "game/driver/terminal.h"
#include "game/screens/screen_text.h"
#include "game/screens/screens.h"
#include "platform/console.h"
#include "platform/files.h"

using namespace glyph;

namespace {

// `text` in the middle of `width` cells (cut when longer).
std::string Centred(const std::string& text, int width) {
  const int left = (width - static_cast<int>(text.size())) / 2;
  return PadRight(std::string(left > 0 ? left : 0, ' ') + text, width);
}

// One framed line of the title box, rows 9-11: the text between the frame's
// columns 20 and 61.
std::string ContactLine(int row, const std::string& text) {
  return CursorTo(row, 20) + LeftHalf + "\x1b[0;36m" + Centred(text, 40) + "\x1b[0;1;34m" + RightHalf;
}

// The caller's name and speed at the left of row 25, "min." at column 76; the
// minutes left go between them. Never sent to the caller.
void WriteStatusLine() {
  const std::string body = Drop.UserName + "  (" + Drop.BaudText + ")";
  ConsoleWriteStatus(1, "\x1b[0;30;47m" + PadRight(body, 80) + "\x1b[0;37;40m");
  ConsoleWriteStatus(76, "\x1b[0;30;47mmin.\x1b[0;37;40m");
}

}  // namespace

void ShowTitleScreen() {
  SendText("\x1b[0m");
  ClearLocal();
  SendRemote(RemoteClear);
  WriteStatusLine();
  ClockTick(0);

  SendText("\x1b[2;20H\x1b[0;1;34m" + FullBlock + Repeat(40, UpperHalf) + FullBlock);
  SendText("\x1b[3;20H" + LeftHalf + "\x1b[3;34H\x1b[0;36mDRAV-LEN   v" + Game.Version + "\x1b[3;61H\x1b[0;1;34m" +
           RightHalf);
  SendText("\x1b[4;20H" + LeftHalf + "\x1b[4;61H" + RightHalf);
  SendText("\x1b[5;20H" + LeftHalf + "\x1b[8C\x1b[0;31mA Video Poker Simulation\x1b[5;61H\x1b[0;1;34m" + RightHalf);
  ClockTick(0);

  SendText("\x1b[6;20H" + LeftHalf + "\x1b[6;61H" + RightHalf);
  SendText("\x1b[7;20H" + LeftHalf + "\x1b[5C\x1b[1;33m" + Centred("DRAVLEN v" + Game.Version + ", a video poker door", 35) +
           "\x1b[0;1;34m" + RightHalf);
  SendText("\x1b[8;20H" + LeftHalf + "\x1b[8;61H" + RightHalf);
  SendText(ContactLine(9, "For help, news and new releases,"));
  ClockTick(0);

  SendText(ContactLine(10, "read the README file that comes"));
  SendText(ContactLine(11, "with the game's distribution."));
  SendLine("\x1b[12;20H" + FullBlock + Repeat(40, LowerHalf) + FullBlock);
  SendLine("");
  ClockTick(0);

  SendText("\x1b[15;25H\x1b[0;1;31mPress \x1b[36m[\x1b[33mANY KEY\x1b[36m]\x1b[31m to continue...");
  WaitKey();
}

void ShowInstructions() {
  ErrorGuard guard(GuardKind::Instructions);
  ClearLocal();
  SendLocal("\x1b[0;37m");
  SendRemote(std::string(RemoteClear) + "\x1b[0;37m");

  // A help file is small: it is read whole, then paged line by line.
  std::string content;
  GuardedStep([&] { return ReadWholeFile(GameFilePath("PLAYER.DOC"), Share::DenyNone, content); });
  const std::vector<std::string> lines = SplitLines(content);

  int counter = 0;
  for (const std::string& line : lines) {
    ++counter;
    SendLine(line);
    if (counter == 23) {
      // No line end after the prompt: on row 24 it would scroll the page's
      // first line away, locally (rows 1-24 scroll) and on 24-row terminals.
      SendText("\x1b[22C\x1b[1;32mQ\x1b[1;33m>Quit  Any other key to continue...");
      const std::string key = GetKey("");
      if (key == "Q" || key == "q" || Game.WaitEnded) return;
      counter = 0;
      SendLocal("\x1b[0;37m");
      ClearLocal();
      SendRemote(std::string("\x1b[0;37m") + RemoteClear);
    }
    ClockTick(1);
  }
  SendLine("\x1b[0;1;31m\x1b[79D\x1b[25CPress <ANY KEY> to continue...");
  WaitKey();
}
