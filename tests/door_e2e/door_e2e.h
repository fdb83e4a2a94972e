// The real dravlen program run as a BBS runs a door: a caller on an inherited
// socket (or stdio), the sysop's console on a pty, the game's files in a
// working directory shared by every node. What is checked is what a caller
// and a sysop see, and the files byte for byte.
#pragma once
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/harness.h"

#include "tests/harness/error_log.h"
#include "tests/harness/user_file.h"

namespace doore2e {

using harness::Side;

// --- The game's files as they must lie on disk ------------------------------

// DRAVLEN.USR byte by byte (tests/harness/user_file.h).
using harness::RecordBytes;
using harness::Records;
using harness::RecordsNamed;
using harness::StoredPlayer;

// The jackpot file as the game writes it: blank, digits, blank, CR LF.
inline std::string JackpotFile(long value) {
  return (value < 0 ? "" : " ") + std::to_string(value) + " \r\n";
}

using harness::BulletinsLog;
using harness::ConfigLog;
using harness::DropfileLog;
using harness::ErrLog;
using harness::JackpotLog;
using harness::UserFileLog;

// Today as the child sees it (the runner gives it TZ=UTC): MM-DD-YYYY.
inline std::string TodayUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &tm);
  return text;
}

// --- The top-ten bulletins the ranking must give ------------------------------

struct Place {
  std::string name;  // as it stands in the record (50 bytes) or "NONE" + 30 blanks
  std::string date;
  long score = 0;
};

// Ranks records in file order: each goes to the first place whose score is not
// above its money; place 10 falls off.
inline std::vector<Place> TopTen(const std::vector<StoredPlayer>& records) {
  std::vector<Place> list(10, Place{"NONE" + std::string(30, ' '), "NEVER     ", 0});
  for (const StoredPlayer& r : records) {
    if (r.deleted == 'Y') continue;
    for (size_t p = 0; p < 10; ++p) {
      if (list[p].score <= r.money) {
        list.insert(list.begin() + static_cast<long>(p), Place{r.name, r.lastPlayed, r.money});
        list.resize(10);
        break;
      }
    }
  }
  return list;
}

inline std::string Times(int n, const std::string& piece) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// CP437 frame pieces.
inline const std::string kV = "\xB3", kH = "\xC4", kTL = "\xDA", kTR = "\xBF", kBL = "\xC0", kBR = "\xD9",
                         kUpper = "\xDF";

inline std::string EntryTail(const Place& p) {
  const std::string score = " " + std::to_string(p.score);
  std::string name = p.name.substr(0, 30);
  name.resize(30, ' ');
  return name + "  " + p.date.substr(0, 10) + std::string(7, ' ') + score +
         std::string(21 - score.size(), ' ');
}

inline std::string PlainBulletinFor(const std::vector<Place>& list, const std::string& date) {
  std::vector<std::string> l;
  const std::string blank = " " + kV + std::string(75, ' ') + kV;
  l.push_back(" " + kTL + Times(32, kH) + " DRAVLEN " + Times(34, kH) + kTR);
  l.push_back(blank);
  l.push_back(" " + kV + std::string(27, ' ') + "TOP TEN MONEY MAKERS!" + std::string(27, ' ') + kV);
  l.push_back(" " + kV + std::string(25, ' ') + Times(24, kH) + std::string(26, ' ') + kV);
  l.push_back(" " + kV + std::string(26, ' ') + "UPDATED ON: " + date + std::string(27, ' ') + kV);
  l.push_back(blank);
  l.push_back(" " + kV + std::string(5, ' ') + "NAME" + std::string(28, ' ') + "LAST PLAYED" + std::string(7, ' ') +
              "SCORE" + std::string(15, ' ') + kV);
  l.push_back(" " + kV + " " + Times(73, kUpper) + " " + kV);
  for (int p = 1; p <= 10; ++p) {
    const std::string prefix = p < 10 ? " " + kV + "  " + std::to_string(p) + "  " : " " + kV + " 10  ";
    l.push_back(prefix + EntryTail(list[static_cast<size_t>(p - 1)]) + kV);
  }
  l.push_back(" " + kBL + Times(75, kH) + kBR);
  std::string out;
  for (const std::string& line : l) out += line + "\r\n";
  return out;
}

inline std::string AnsiBulletinFor(const std::vector<Place>& list, const std::string& date) {
  std::vector<std::string> l;
  const std::string blank = " " + kV + std::string(75, ' ') + kV;
  const std::string frame = "\x1b[1;33m" + kV;
  l.push_back(" \x1b[0;1;33m" + kTL + Times(32, kH) + " \x1b[0;1;35mDRAVLEN \x1b[1;33m" + Times(34, kH) + kTR);
  l.push_back(blank);
  l.push_back(" " + kV + std::string(27, ' ') + "\x1b[1;36mTOP TEN MONEY MAKERS!" + std::string(27, ' ') + frame);
  l.push_back(" " + kV + std::string(25, ' ') + Times(24, kH) + std::string(26, ' ') + kV);
  l.push_back(" " + kV + std::string(26, ' ') + "\x1b[1;31mUPDATED ON: " + date + std::string(27, ' ') + frame);
  l.push_back(blank);
  l.push_back(" " + kV + std::string(5, ' ') + "\x1b[0;1mNAME" + std::string(28, ' ') + "LAST PLAYED" +
              std::string(7, ' ') + "SCORE" + std::string(15, ' ') + frame);
  l.push_back(" " + kV + " \x1b[1;32m" + Times(73, kUpper) + " " + frame);
  for (int p = 1; p <= 10; ++p) {
    const std::string prefix =
        p < 10 ? " " + kV + "  \x1b[1;34m" + std::to_string(p) + "  " : " " + kV + " \x1b[1;34m10  ";
    l.push_back(prefix + EntryTail(list[static_cast<size_t>(p - 1)]) + frame);
  }
  l.push_back(" " + kBL + Times(75, kH) + kBR);
  std::string out;
  for (const std::string& line : l) out += line + "\r\n";
  return out;
}

// --- Running nodes -----------------------------------------------------------

// A node whose caller is on an inherited socket (fd 3), named with -socket as
// a BBS substitutes its handle. `dropfile` "" uses configuration line 3.
inline harness::RunOptions SocketNode(const harness::WorkDir& dir, const std::string& dropfile = "",
                                      std::map<std::string, std::string> env = {}) {
  harness::RunOptions o;
  o.program = "dravlen";
  o.args = {"DRAVLEN.CFG"};
  if (!dropfile.empty()) o.args.insert(o.args.end(), {"-D", dropfile});
  o.args.insert(o.args.end(), {"-socket", "3"});
  o.workdir = dir.Path();
  o.caller = harness::CallerKind::Socket;
  o.env = std::move(env);
  return o;
}

// The sysop playing at the BBS machine (/L).
inline harness::RunOptions LocalNode(const harness::WorkDir& dir, std::map<std::string, std::string> env = {}) {
  harness::RunOptions o;
  o.program = "dravlen";
  o.args = {"DRAVLEN.CFG", "/L"};
  o.workdir = dir.Path();
  o.env = std::move(env);
  return o;
}

// Types `key` on `side` once the program waits for it (a wait purges the
// caller's type-ahead, so keys go one at a time).
inline ::testing::AssertionResult Press(harness::Program& game, const std::string& key, Side side = Side::Caller) {
  auto waiting = game.WaitUntilWaiting();
  if (!waiting) return waiting;
  game.Send(side, key);
  return ::testing::AssertionSuccess();
}

// From the title screen to the machine.
inline ::testing::AssertionResult PassTitle(harness::Program& game, Side side = Side::Caller) {
  auto title = game.WaitForText(side, 15, 25, "Press [ANY KEY] to continue...");
  if (!title) return title;
  auto pressed = Press(game, "x", side);
  if (!pressed) return pressed;
  auto machine = game.WaitForText(side, 12, 9, "GAME OVER");
  if (!machine) return machine;
  return game.WaitUntilWaiting();  // every field drawn
}

// The hands-today field of the machine screen (row 5, right-aligned at 72).
inline std::string HandsTodayShown(harness::Program& game, Side side = Side::Caller) {
  const std::string text = game.ScreenOf(side).Text(5, 65, 8);
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

// The credits field (row 10, columns 59-72).
inline std::string CreditsShown(harness::Program& game, Side side = Side::Caller) {
  std::string text = game.ScreenOf(side).Text(10, 59, 14);
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

inline ::testing::AssertionResult ShowsHandsToday(harness::Program& game, int hands, Side side = Side::Caller) {
  return game.WaitFor([&] { return HandsTodayShown(game, side) == std::to_string(hands); },
                      "hands today " + std::to_string(hands));
}

// `hands` one-coin hands on machine A: a coin, the deal, the draw holding
// nothing. Ends with the hands-today field showing `handsBefore + hands`.
inline ::testing::AssertionResult PlayHands(harness::Program& game, int hands, int handsBefore = 0,
                                            Side side = Side::Caller) {
  for (int i = 0; i < hands; ++i) {
    for (const char* key : {" ", "\r", "\r"}) {
      auto pressed = Press(game, key, side);
      if (!pressed) return pressed << " (hand " << i + 1 << ")";
    }
    auto shown = ShowsHandsToday(game, handsBefore + i + 1, side);
    if (!shown) return shown;
  }
  return ::testing::AssertionSuccess();
}

// The keys of a whole local visit typed at once (local type-ahead is kept):
// the name, "y" to the new-player question when `newPlayer`, a key for the
// title, then the hands.
inline std::string LocalVisitKeys(const std::string& name, bool newPlayer, int hands) {
  std::string keys = name + "\r" + (newPlayer ? "y" : "") + "x";
  for (int i = 0; i < hands; ++i) keys += " \r\r";
  return keys;
}

// A local visit of `name` that plays one hand, quits, and is killed with
// SIGKILL `delayUs` microseconds after Q (its save and farewell take a few
// milliseconds), so the kill lands at any instant of the save.
inline ::testing::AssertionResult KilledAfterQuitting(const harness::WorkDir& dir, const std::string& name,
                                                      int delayUs) {
  const auto before = harness::RecordsNamed(dir.Read("DRAVLEN.USR"), name);
  harness::Program game(LocalNode(dir));
  auto ok = game.WaitForTextAnywhere(Side::Console, "Enter Your Name:");
  if (!ok) return ok;
  game.SendConsole(LocalVisitKeys(name, before.empty(), 1));
  ok = ShowsHandsToday(game, (before.empty() ? 0 : before[0].handsToday) + 1, Side::Console);
  if (ok) ok = game.WaitUntilWaiting();
  if (!ok) return ok;
  game.SendConsole("qn");
  std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
  game.Signal(SIGKILL);
  return game.WaitForExit();
}

// The names in a folder (no temporary file may be left behind).
inline std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

// Counts the files renamed into place in a folder (a whole-file write of the
// game ends with a rename), by name.
class RenameWatch {
 public:
  explicit RenameWatch(const std::string& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
  }
  ~RenameWatch() {
    if (fd_ >= 0) close(fd_);
  }
  RenameWatch(const RenameWatch&) = delete;
  RenameWatch& operator=(const RenameWatch&) = delete;
  // Renames onto `name` since the watch began.
  int Count(const std::string& name) {
    Drain();
    return counts_[name];
  }

 private:
  void Drain() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0) ++counts_[e->name];
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }
  int fd_ = -1;
  std::map<std::string, int> counts_;
};

// The visit saved exactly once: the jackpot merged once, the player's one
// record, both bulletins renamed into place once.
inline void ExpectSavedOnce(const harness::WorkDir& dir, RenameWatch& watch, long jackpotBefore, int hands,
                            const std::string& player, int recordCount, const std::string& date = TodayUtc()) {
  EXPECT_EQ(dir.Read("JACKPOT.DVL"), JackpotFile(jackpotBefore + hands));
  EXPECT_EQ(watch.Count("JACKPOT.DVL"), 1) << "the jackpot file was written more than once or not at all";
  const std::string users = dir.Read("DRAVLEN.USR");
  EXPECT_EQ(users.size(), static_cast<size_t>(73 * recordCount));
  const auto mine = RecordsNamed(users, player);
  ASSERT_EQ(mine.size(), 1u) << "records of " << player;
  EXPECT_EQ(mine[0].handsToday, hands);
  EXPECT_EQ(mine[0].totalHands, hands);
  EXPECT_EQ(mine[0].lastPlayed, date);
  EXPECT_EQ(watch.Count("TOPTEN.ANS"), 1);
  EXPECT_EQ(watch.Count("TOPTEN.ASC"), 1);
}

}  // namespace doore2e
