// Every door entry of the guides in docs/bbs/, started in the shape its BBS
// starts it: the entry's lines exactly as its page writes them, with the
// BBS's codes filled as that BBS fills them (through the shipped wrapper
// where the guide uses one, copied into the game directory as the guide
// says), the dropfile as that BBS writes it (name, case, line ends, folder),
// the folder it starts the door in, the caller on a pty, an inherited socket
// or a connect-back line. A caller plays a hand and leaves; the visit must be
// saved in the game directory under the caller's alias, and the caller must
// get the character set the entry promises.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/bbs/bbs.h"

namespace bbs {
namespace {

using harness::CallerKind;

// A code of a guide and what stands in for it: a word of the test's own in
// braces (see Filled), or a value.
using Codes = std::vector<std::pair<std::string, std::string>>;

struct Entry {
  const char* name;
  const char* page;  // docs/bbs/<page>.md
  // The entry's lines as the page writes them, the BBS's codes and all: the
  // command line (ENiGMA: cmd: and args:), and the folder the door starts in
  // where the entry names it (ENiGMA's cwd:, SCFG's Start-up Directory).
  std::vector<std::string> guide;
  CallerKind caller;
  std::string dropfile;  // where the BBS writes it, under the test's root
  std::string dropText;
  std::string startIn;  // the folder the BBS runs the door in, under the root
  int socketFd = 3;
  bool utf8 = false;          // the caller's terminal takes UTF-8
  bool unixListener = false;  // connect-back to a Unix socket instead of TCP
  std::vector<std::string> added = {};  // the words the BBS adds after the entry's own
  Codes codes = {};                     // codes this entry's BBS fills otherwise here
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

// The guides' paths, in the test's root: {game} the game directory, {dravlen}
// the program of this build.
const Codes kGuidePaths = {{"/usr/bin/dravlen", "{dravlen}"}, {"/srv/bbs/doors/dravlen", "{game}"}};

// What each BBS puts in place of its codes: {drop} the dropfile's full path,
// {dropFolder} its folder, {fd} the caller's socket, {port} and {connect}
// the port and the address the BBS listens on.
const std::map<std::string, Codes>& BbsCodes() {
  static const std::map<std::string, Codes> codes = {
      {"enigma", {{"{dropFilePath}", "{drop}"}, {"{srvPort}", "{port}"}}},
      {"synchronet", {{"%f", "{drop}"}, {"%H", "{fd}"}}},
      {"wwiv", {{"%C", "{drop}"}, {"%H", "{fd}"}, {"%Z", "{connect}"}}},
      {"magicka", {}},
      {"mystic", {{"<node temp folder>", "{dropFolder}"}, {"%0", "{fd}"}}},
      {"maximus", {{"<node folder>", "{dropFolder}"}}},
  };
  return codes;
}

const std::string kAlias = "ACE";
const std::string kRealName = "Alice Example";

std::string Door32(int commType, long handle, const std::string& software, const std::string& lineEnd) {
  return harness::DropfileText(harness::DropfileFormat::Door32Sys,
                               Door32Caller(commType, handle, kAlias, kRealName, software), lineEnd);
}

std::vector<Entry> Entries() {
  const std::string enigmaCmd = "cmd: /usr/bin/dravlen";
  const std::string enigmaCwd = "cwd: /srv/bbs/doors/dravlen";
  const std::string sbbsStartIn = "Start-up Directory          /srv/bbs/doors/dravlen";
  const std::string mysticLine =
      "/usr/bin/dravlen /srv/bbs/doors/dravlen/door.cfg -D <node temp folder>/DOOR32.SYS -socket %0";
  const std::string enigmaDrop = "enigma/drop/node1/door32.sys";
  const std::string enigmaText = Door32(0, -1, "ENiGMA 1/2", "\r\n");
  const std::string chain = harness::JoinedLines(ChainTxtLines(kAlias, kRealName), "\n");
  const std::string wwivDrop = "wwiv/e/1/temp/chain.txt";
  return {
      // ENiGMA: io stdio on its pty, cwd the game directory, door32.sys.
      {"EnigmaStdioCp437", "enigma",
       {enigmaCmd, R"(args: [ "/srv/bbs/doors/dravlen/door.cfg", "-D", "{dropFilePath}", "-stdio" ])", enigmaCwd},
       CallerKind::Pty, enigmaDrop, enigmaText, "game"},
      {"EnigmaStdioUtf8", "enigma",
       {enigmaCmd, R"(args: [ "/srv/bbs/doors/dravlen/door.cfg", "-D", "{dropFilePath}", "-stdio", "-utf8" ])",
        enigmaCwd},
       CallerKind::Pty, enigmaDrop, enigmaText, "game", 3, true},
      {"EnigmaSocketConnectBack", "enigma",
       {enigmaCmd,
        R"(args: [ "/srv/bbs/doors/dravlen/door.cfg", "-D", "{dropFilePath}", "-connect", "127.0.0.1:{srvPort}" ])",
        enigmaCwd},
       CallerKind::ConnectBack, enigmaDrop, enigmaText, "game"},
      // Synchronet: native program, start-up directory the game's, %f the
      // dropfile (upper case, LF line ends in the node directory).
      {"SynchronetStdioDoorSys", "synchronet",
       {sbbsStartIn, "Command Line                /usr/bin/dravlen /srv/bbs/doors/dravlen/door.cfg -D %f -stdio"},
       CallerKind::Pty, "sbbs/node1/DOOR.SYS", harness::JoinedLines(DoorSysLines(kAlias), "\n"), "game"},
      {"SynchronetStdioDoor32", "synchronet",
       {sbbsStartIn, "Command Line                /usr/bin/dravlen /srv/bbs/doors/dravlen/door.cfg -D %f -stdio"},
       CallerKind::Pty, "sbbs/node1/DOOR32.SYS", Door32(0, -1, "Synchronet 3.22", "\n"), "game"},
      {"SynchronetSocketDoor32", "synchronet",
       {sbbsStartIn,
        "Command Line                /usr/bin/dravlen /srv/bbs/doors/dravlen/door.cfg -D %f -socket %H"},
       CallerKind::Socket, "sbbs/node1/DOOR32.SYS", Door32(2, 5, "Synchronet 3.22", "\n"), "game", 5},
      // WWIV 5: chain.txt in the node's temp directory, the door started in
      // the BBS's folders, the wrapper entering the game directory; %C once
      // relative to the temp directory, once a full path.
      {"WwivStdioChain", "wwiv", {"Filename   /srv/bbs/doors/dravlen/wwiv.sh %C -stdio"}, CallerKind::Pty,
       wwivDrop, chain, "wwiv/e/1/temp", 3, false, false, {}, {{"%C", "chain.txt"}}},
      {"WwivSocketChain", "wwiv", {"Filename   /srv/bbs/doors/dravlen/wwiv.sh %C -socket %H"}, CallerKind::Socket,
       wwivDrop, chain, "wwiv", 6},
      {"WwivConnectBackTcp", "wwiv", {"Filename   /srv/bbs/doors/dravlen/wwiv.sh %C -connect %Z"},
       CallerKind::ConnectBack, wwivDrop, chain, "wwiv"},
      {"WwivConnectBackUnix", "wwiv", {"Filename   /srv/bbs/doors/dravlen/wwiv.sh %C -connect %Z"},
       CallerKind::ConnectBack, wwivDrop, chain, "wwiv", 3, false, true},
      // Magicka: the wrapper alone, and Magicka adds the node and the
      // socket, 1 for SSH.
      {"MagickaTelnetSocket", "magicka", {"/srv/bbs/doors/dravlen/magicka.sh"}, CallerKind::Socket,
       "magicka/node1/door32.sys", Door32(2, 7, "Magicka", "\r\n"), "magicka", 7, false, false, {"1", "{fd}"}},
      {"MagickaSshStdio", "magicka", {"/srv/bbs/doors/dravlen/magicka.sh"}, CallerKind::Pty,
       "magicka/node1/door32.sys", Door32(2, 1, "Magicka", "\r\n"), "magicka", 3, false, false, {"1", "1"}},
      // Mystic (unconfirmed): DOOR32.SYS and the socket handle, also when the
      // handle is 1, a socket on standard output.
      {"MysticSocketDoor32", "mystic", {mysticLine}, CallerKind::Socket, "mystic/temp1/DOOR32.SYS",
       Door32(2, 8, "Mystic", "\r\n"), "game", 8},
      {"MysticSocketOnStdout", "mystic", {mysticLine}, CallerKind::Stdio, "mystic/temp1/DOOR32.SYS",
       Door32(2, 1, "Mystic", "\r\n"), "game", 1},
      // Maximus-style (unconfirmed): DOOR32.SYS alone names the socket.
      {"MaximusDoor32Handle", "maximus",
       {"/usr/bin/dravlen /srv/bbs/doors/dravlen/door.cfg -D <node folder>/DOOR32.SYS"}, CallerKind::Socket,
       "max/node1/DOOR32.SYS", Door32(2, 5, "Maximus", "\r\n"), "game", 5},
  };
}

std::string Page(const std::string& page) {
  std::ifstream in(std::string(DRAVLEN_SOURCE_DIR) + "/docs/bbs/" + page + ".md");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The page's lines without the blanks that indent them.
std::vector<std::string> PageLines(const std::string& page) {
  std::vector<std::string> lines;
  std::istringstream in(Page(page));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
  return lines;
}

std::string Filled(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

std::string WithCodes(std::string text, const Codes& codes) {
  for (const auto& [code, value] : codes) {
    for (size_t at = 0; (at = text.find(code, at)) != std::string::npos; at += value.size())
      text.replace(at, code.size(), value);
  }
  return text;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// An entry as its BBS runs it, still in the test's braced words: the
// program, its arguments, and the folder the entry names ("" when it names
// none).
struct Command {
  std::string program;
  std::vector<std::string> args;
  std::string startIn;
};

// The entry's lines taken apart, with the codes filled (the entry's own, its
// BBS's, then the guides' paths): ENiGMA's args: as its quoted items, every
// other line from its first "/" on (after a label such as SCFG's "Command
// Line" or wwivconfig's "Filename"), split at the blanks.
Command CommandOf(const Entry& e) {
  const auto filled = [&e](const std::string& text) {
    return WithCodes(WithCodes(WithCodes(text, e.codes), BbsCodes().at(e.page)), kGuidePaths);
  };
  Command command;
  for (const std::string& line : e.guide) {
    if (StartsWith(line, "args:")) {
      for (size_t open = line.find('"'); open != std::string::npos;) {
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        command.args.push_back(filled(line.substr(open + 1, close - open - 1)));
        open = line.find('"', close + 1);
      }
      continue;
    }
    const std::string value = filled(line.substr(std::min(line.find('/'), line.size())));
    if (StartsWith(line, "cwd:") || StartsWith(line, "Start-up Directory")) {
      command.startIn = value;
    } else if (StartsWith(line, "cmd:")) {
      command.program = value;
    } else {
      std::istringstream words(value);
      words >> command.program;
      for (std::string word; words >> word;) command.args.push_back(word);
    }
  }
  command.args.insert(command.args.end(), e.added.begin(), e.added.end());
  return command;
}

class GuideEntry : public ::testing::TestWithParam<Entry> {};

TEST_P(GuideEntry, CallerPlaysAHandAndTheVisitIsSaved) {
  const Entry& e = GetParam();
  harness::WorkDir root;
  const std::string game = root.PathOf("game");
  harness::WriteConfig(root, {}, "game/door.cfg");
  // The wrappers, copied into the game directory as the guides say.
  for (const char* wrapper : {"wwiv.sh", "magicka.sh"}) {
    const std::string copy = root.PathOf("game/") + wrapper;
    std::filesystem::copy_file(std::string(DRAVLEN_SOURCE_DIR) + "/examples/bbs/" + wrapper, copy);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
  }
  const std::string drop = root.Write(e.dropfile, e.dropText);
  root.Write(e.startIn + "/.keep", "");
  std::optional<harness::Listener> listener;
  if (e.unixListener) {
    listener.emplace(root.PathOf(e.startIn + "/node1.sock"));
  } else {
    listener.emplace();
  }
  const std::string& target = listener->Target();

  const std::map<std::string, std::string> values = {
      {"{dravlen}", harness::BuildProgram("dravlen")},
      {"{game}", game},
      {"{drop}", drop},
      {"{dropFolder}", std::filesystem::path(drop).parent_path().string()},
      {"{fd}", std::to_string(e.socketFd)},
      {"{port}", target.substr(target.rfind(':') + 1)},
      {"{connect}", target}};
  const Command command = CommandOf(e);
  if (!command.startIn.empty()) {
    EXPECT_EQ(Filled(command.startIn, values), root.PathOf(e.startIn)) << "the folder the entry names";
  }
  harness::RunOptions options;
  options.program = Filled(command.program, values);
  for (const std::string& arg : command.args) options.args.push_back(Filled(arg, values));
  options.workdir = root.PathOf(e.startIn);
  options.caller = e.caller;
  options.socketFd = e.socketFd;
  options.listenFd = listener->Fd();
  options.console = false;
  options.callerUtf8 = e.utf8;
  options.env = {{"DRAVLEN_GAME_DIR", game}, {"DRAVLEN_PROGRAM", harness::BuildProgram("dravlen")}};
  harness::Program door(options);

  ASSERT_TRUE(PlayAHandAndLeave(door));
  const std::string users = root.Read("game/DRAVLEN.USR");
  EXPECT_TRUE(SavedOneHand(users, kAlias));
  EXPECT_TRUE(doore2e::RecordsNamed(users, kRealName).empty()) << "the real name reached the user file";
  for (const char* file : {"JACKPOT.DVL", "TOPTEN.ANS", "TOPTEN.ASC"})
    EXPECT_TRUE(root.Exists(std::string("game/") + file)) << file;
  if (e.startIn != "game") {
    EXPECT_FALSE(root.Exists(e.startIn + "/DRAVLEN.USR"));
  }

  // The opening royal flush in spades: CP437 byte 6, or U+2660 in UTF-8.
  const std::string& seen = door.CallerBytes();
  const bool cp437Spade = seen.find('\x06') != std::string::npos;
  const bool utf8Spade = seen.find("\xE2\x99\xA0") != std::string::npos;
  EXPECT_EQ(cp437Spade, !e.utf8);
  EXPECT_EQ(utf8Spade, e.utf8);
}

// Each case above is an entry of a guide, and the guide says which test
// starts it: a renamed case or a guide left behind shows here.
TEST(Guides, NameTheTestOfEveryEntry) {
  std::string guides;
  for (const auto& [page, codes] : BbsCodes()) {
    const std::string text = Page(page);
    EXPECT_FALSE(text.empty()) << page;
    guides += text;
  }
  for (const Entry& e : Entries()) {
    EXPECT_NE(guides.find(std::string("`") + e.name + "`"), std::string::npos) << e.name;
  }
}

// The lines a case runs are lines of its page, as a sysop copies them: an
// entry edited in its guide and not here (or here and not there) shows.
TEST(Guides, HoldEveryEntryAsTheTestRunsIt) {
  for (const Entry& e : Entries()) {
    const std::vector<std::string> lines = PageLines(e.page);
    for (const std::string& line : e.guide) {
      EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end())
          << e.name << ": docs/bbs/" << e.page << ".md has no line\n" << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Guides, GuideEntry, ::testing::ValuesIn(Entries()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bbs
