// Every door entry of the guides in docs/bbs/, started in the shape its BBS
// starts it: the arguments of the entry (through the shipped wrapper where
// the guide uses one), the dropfile as that BBS writes it (name, case, line
// ends, folder), the folder it starts the door in, the caller on a pty, an
// inherited socket or a connect-back line. A caller plays a hand and leaves;
// the visit must be saved in the game directory under the caller's alias,
// and the caller must get the character set the entry promises.
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/bbs/bbs.h"

namespace bbs {
namespace {

using harness::CallerKind;

struct Entry {
  const char* name;
  CallerKind caller;
  std::string dropfile;  // where the BBS writes it, under the test's root
  std::string dropText;
  // "dravlen", or a wrapper of examples/bbs/ as {source}/examples/bbs/NAME.
  std::string program;
  // {game} the game directory, {drop} the dropfile's full path, {fd} the
  // socket's descriptor, {connect} the listener's address.
  std::vector<std::string> args;
  std::string startIn;  // the folder the BBS runs the door in, under the root
  int socketFd = 3;
  bool utf8 = false;          // the caller's terminal takes UTF-8
  bool unixListener = false;  // connect-back to a Unix socket instead of TCP
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

const std::string kAlias = "ACE";
const std::string kRealName = "Alice Example";
const std::string kWwiv = "{source}/examples/bbs/wwiv.sh";
const std::string kMagicka = "{source}/examples/bbs/magicka.sh";

std::string Door32(int commType, long handle, const std::string& software, const std::string& lineEnd) {
  return harness::DropfileText(harness::DropfileFormat::Door32Sys,
                               Door32Caller(commType, handle, kAlias, kRealName, software), lineEnd);
}

std::vector<Entry> Entries() {
  const std::vector<std::string> stdioDoor = {"{game}/door.cfg", "-D", "{drop}", "-stdio"};
  const std::vector<std::string> socketDoor = {"{game}/door.cfg", "-D", "{drop}", "-socket", "{fd}"};
  const std::string enigmaDrop = "enigma/drop/node1/door32.sys";
  const std::string enigmaText = Door32(0, -1, "ENiGMA 1/2", "\r\n");
  const std::string chain = harness::JoinedLines(ChainTxtLines(kAlias, kRealName), "\n");
  return {
      // ENiGMA: io stdio on its pty, cwd the game directory, door32.sys.
      {"EnigmaStdioCp437", CallerKind::Pty, enigmaDrop, enigmaText, "dravlen", stdioDoor, "game"},
      {"EnigmaStdioUtf8", CallerKind::Pty, enigmaDrop, enigmaText, "dravlen",
       {"{game}/door.cfg", "-D", "{drop}", "-stdio", "-utf8"}, "game", 3, true},
      {"EnigmaSocketConnectBack", CallerKind::ConnectBack, enigmaDrop, enigmaText, "dravlen",
       {"{game}/door.cfg", "-D", "{drop}", "-connect", "{connect}"}, "game"},
      // Synchronet: native program, start-up directory the game's, %f the
      // dropfile (upper case, LF line ends in the node directory).
      {"SynchronetStdioDoorSys", CallerKind::Pty, "sbbs/node1/DOOR.SYS", harness::JoinedLines(DoorSysLines(kAlias), "\n"),
       "dravlen", stdioDoor, "game"},
      {"SynchronetStdioDoor32", CallerKind::Pty, "sbbs/node1/DOOR32.SYS", Door32(0, -1, "Synchronet 3.22", "\n"),
       "dravlen", stdioDoor, "game"},
      {"SynchronetSocketDoor32", CallerKind::Socket, "sbbs/node1/DOOR32.SYS",
       Door32(2, 5, "Synchronet 3.22", "\n"), "dravlen", socketDoor, "game", 5},
      // WWIV 5: chain.txt in the node's temp directory, the door started in
      // the BBS's folders, the wrapper entering the game directory.
      {"WwivStdioChain", CallerKind::Pty, "wwiv/e/1/temp/chain.txt", chain, kWwiv, {"chain.txt", "-stdio"},
       "wwiv/e/1/temp"},
      {"WwivSocketChain", CallerKind::Socket, "wwiv/e/1/temp/chain.txt", chain, kWwiv,
       {"{drop}", "-socket", "{fd}"}, "wwiv", 6},
      {"WwivConnectBackTcp", CallerKind::ConnectBack, "wwiv/e/1/temp/chain.txt", chain, kWwiv,
       {"{drop}", "-connect", "{connect}"}, "wwiv"},
      {"WwivConnectBackUnix", CallerKind::ConnectBack, "wwiv/e/1/temp/chain.txt", chain, kWwiv,
       {"{drop}", "-connect", "{connect}"}, "wwiv", 3, false, true},
      // Magicka: the wrapper gets the node and the socket, 1 for SSH.
      {"MagickaTelnetSocket", CallerKind::Socket, "magicka/node1/door32.sys", Door32(2, 7, "Magicka", "\r\n"),
       kMagicka, {"1", "{fd}"}, "magicka", 7},
      {"MagickaSshStdio", CallerKind::Pty, "magicka/node1/door32.sys", Door32(2, 1, "Magicka", "\r\n"), kMagicka,
       {"1", "1"}, "magicka"},
      // Mystic (unconfirmed): DOOR32.SYS and the socket handle, also when the
      // handle is 1, a socket on standard output.
      {"MysticSocketDoor32", CallerKind::Socket, "mystic/temp1/DOOR32.SYS", Door32(2, 8, "Mystic", "\r\n"),
       "dravlen", socketDoor, "game", 8},
      {"MysticSocketOnStdout", CallerKind::Stdio, "mystic/temp1/DOOR32.SYS", Door32(2, 1, "Mystic", "\r\n"),
       "dravlen", {"{game}/door.cfg", "-D", "{drop}", "-socket", "1"}, "game"},
      // Maximus-style (unconfirmed): DOOR32.SYS alone names the socket.
      {"MaximusDoor32Handle", CallerKind::Socket, "max/node1/DOOR32.SYS", Door32(2, 5, "Maximus", "\r\n"),
       "dravlen", {"{game}/door.cfg", "-D", "{drop}"}, "game", 5},
  };
}

std::string Filled(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

class GuideEntry : public ::testing::TestWithParam<Entry> {};

TEST_P(GuideEntry, CallerPlaysAHandAndTheVisitIsSaved) {
  const Entry& e = GetParam();
  harness::WorkDir root;
  const std::string game = root.PathOf("game");
  harness::WriteConfig(root, {}, "game/door.cfg");
  const std::string drop = root.Write(e.dropfile, e.dropText);
  root.Write(e.startIn + "/.keep", "");
  std::optional<harness::Listener> listener;
  if (e.unixListener) {
    listener.emplace(root.PathOf(e.startIn + "/node1.sock"));
  } else {
    listener.emplace();
  }

  const std::map<std::string, std::string> values = {{"{source}", DRAVLEN_SOURCE_DIR},
                                                     {"{game}", game},
                                                     {"{drop}", drop},
                                                     {"{fd}", std::to_string(e.socketFd)},
                                                     {"{connect}", listener->Target()}};
  harness::RunOptions options;
  options.program = Filled(e.program, values);
  for (const std::string& arg : e.args) options.args.push_back(Filled(arg, values));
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
  for (const char* page : {"enigma", "synchronet", "wwiv", "magicka", "mystic", "maximus"}) {
    std::ifstream in(std::string(DRAVLEN_SOURCE_DIR) + "/docs/bbs/" + page + ".md");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty()) << page;
    guides += text;
  }
  for (const Entry& e : Entries()) {
    EXPECT_NE(guides.find(std::string("`") + e.name + "`"), std::string::npos) << e.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Guides, GuideEntry, ::testing::ValuesIn(Entries()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bbs
