// The BBS dropfiles: one fixture per case, written from a table of lines with
// each kind of line end, and every field the game takes from it.
#include "game/door/error_guard.h"
#include "tests/door/door_fixture.h"

namespace {

using doortest::DoorTest;
using doortest::DropfileLinesOfLog;
using doortest::ErrLog;

// What ReadDropfile should leave in Drop. The first five are text because Drop holds them as text,
// so "2700" and "2700.000" would differ. The last three keep their defaults for the formats other
// than DOOR32.SYS, which must leave the connection fields untouched.
struct Expected {
  std::string name, baud, seconds, local, ansi;
  int commType = -1;
  long commHandle = 0;
  bool commHandleWhole = true;
};

// Fill either lines or bytes. The test looks at bytes: when it is empty, the file is written from
// lines.
struct DropCase {
  // Serves as the gtest name of the case, so it must be unique and hold just letters, digits or
  // underscores.
  const char* label;
  // Directory and letter case matter here: "node1/door.sys" checks that the format is found from
  // the last part of the path in either case.
  std::string file;                // path inside the working directory
  std::vector<std::string> lines;  // a line format's lines
  std::string bytes;               // or the raw bytes (PCBOARD.SYS)
  Expected expected;
};

// n numbered filler lines, with the given lines put in place (1-based).
std::vector<std::string> Lines(int n, std::initializer_list<std::pair<int, std::string>> set) {
  // The filler carries its line number, so a field read from the wrong line names that line in the
  // failure. Some cases also expect it on purpose, such as "filler 14" for an ANSI line they did
  // not set.
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("filler " + std::to_string(i));
  // Numbers must lie between 1 and n, as nothing checks them here. If a number is given twice, the
  // later text wins.
  for (const auto& [number, text] : set) lines[static_cast<std::size_t>(number - 1)] = text;
  return lines;
}

std::vector<std::string> Chain(const std::string& local, const std::string& ansi, const std::string& seconds) {
  return Lines(20, {{2, "JOHNNY"}, {14, ansi}, {15, local}, {16, seconds}, {20, "38400"}});
}

std::vector<std::string> DoorSys(const std::string& port, const std::string& graphics) {
  return Lines(20, {{1, port}, {2, "38400"}, {10, "JOHN DOE"}, {18, "5000"}, {20, graphics}});
}

std::vector<std::string> Door32(const std::string& type, const std::string& handle, const std::string& real,
                                const std::string& alias, const std::string& emulation, int count = 11) {
  auto lines = Lines(11, {{1, type}, {2, handle}, {3, "115200"}, {4, "Mystic 1.12"}, {5, "7"}, {6, real},
                          {7, alias}, {8, "100"}, {9, "45"}, {10, emulation}, {11, "1"}});
  lines.resize(static_cast<std::size_t>(count));
  return lines;
}

// The first and last names are joined with one blank, so "JOHN   " and "DOE" give "JOHN DOE". Of
// the speed, the part before " BAUD" remains: "2400 BAUD,N,8,1" gives "2400". COM0 is local here
// without a colon.
std::vector<std::string> Dorinfo(const std::string& port, const std::string& speed, const std::string& first,
                                 const std::string& last) {
  return Lines(12, {{4, port}, {5, speed}, {7, first}, {8, last}, {10, "1"}, {12, "45"}});
}

std::vector<std::string> Callinfo(int count, const std::string& line22, const std::string& line28,
                                  const std::string& mode) {
  auto lines = Lines(31, {{1, "JOHN DOE"}, {2, "2400"}, {5, "45"}, {6, mode}, {22, line22}, {28, line28}});
  lines.resize(static_cast<std::size_t>(count));
  return lines;
}

// The flags match "TRUE" in capitals; "True" counts as false, which is why the InfoBbsRemote case
// expects no ANSI.
std::vector<std::string> InfoBbs(const std::string& local, const std::string& ansi) {
  return Lines(8, {{1, "JOHN DOE"}, {2, "9600"}, {5, local}, {7, "45"}, {8, ansi}});
}

std::vector<std::string> SfDoor(const std::string& port, const std::string& ansi) {
  return Lines(10, {{2, "JOHN DOE"}, {5, "14400"}, {6, port}, {7, "45"}, {10, ansi}});
}

// A PCBOARD.SYS block of 128 bytes, with the minutes as two given bytes.
std::string PcBoard(char graphics, const std::string& minutes, char port, const std::string& name = "JOHN DOE") {
  // Starts as 128 blanks and is then overwritten in place. Offsets count from 0, and each
  // replacement must be as long as the field it replaces, or the fields behind it would move.
  std::string b(128, ' ');
  b[11] = graphics;
  // Differs from the speed at offset 18 on purpose: the cases expect "9600", so a reader that took
  // this field instead would fail.
  b.replace(13, 5, "38400");
  b.replace(18, 5, "9600 ");
  // Pads the name with 25 blanks and cuts it to 25, so a short or a long name fills the field
  // exactly.
  b.replace(84, 25, (name + std::string(25, ' ')).substr(0, 25));
  // The two bytes can be digits or a binary number with the low byte first. "45" gives 45 minutes;
  // 0x2C 0x01 is 0x012C, 300 minutes, or 18000 seconds.
  b.replace(109, 2, minutes);
  // '0' is a local session; the cases with '1' and '2' are remote.
  b[125] = port;
  b[23] = '\x07';  // binary fields around the ones read
  b[24] = '\0';
  return b;
}

// Holds a sequence that sets a terminal's title, one that clears the screen, and a DEL byte at the
// end.
const std::string kEvilSpeed = "38400\x1b]2;OWNED\x07\x1b[2J\x7f";
// The same text without ESC, BEL and DEL. The printable remains of the sequences stay: they are
// harmless as plain text once the ESC is gone, and the reader does not try to parse them.
const std::string kCleanSpeed = "38400]2;OWNED[2J";

// The speed must be exactly 5 bytes, otherwise the name, minutes and port behind it would shift.
// The table passes '9', '6', ESC, BEL, '0' and expects "960"; its literal is split because "\x070"
// would be read as a single escape.
std::string PcBoardWithSpeed(const std::string& speed) {
  std::string block = PcBoard('Y', "45", '1');
  block.replace(18, 5, speed);
  return block;
}

// One entry per rule of a format. The handle cases mark the edges of a signed 32-bit number:
// 2147483647 is taken and 2147483648 is not. 4294967301 is 2^32 + 5, so a reader that merely cut
// it to 32 bits would wrongly report handle 5. Minutes may have a fraction, so 0.5 gives "30", and
// a line without a number gives "0".
const DropCase Cases[] = {
    {"ChainRemote", "CHAIN.TXT", Chain("1", "1", "5000"), "", {"JOHNNY", "38400", "5000", "0", "1"}},
    {"ChainLine15Zero", "CHAIN.TXT", Chain("0", "1", "2700"), "", {"JOHNNY", "38400", "2700", "1", "1"}},
    {"ChainLine15Two", "CHAIN.TXT", Chain("2", "0", "2700"), "", {"JOHNNY", "38400", "2700", "1", "0"}},
    {"ChainLine15Empty", "CHAIN.TXT", Chain("", "junk", "7200"), "", {"JOHNNY", "38400", "7200", "1", "junk"}},
    {"DoorSysColonZeroIsLocal", "DOOR.SYS", DoorSys("COM0:", "GR"), "", {"JOHN DOE", "38400", "5000", "1", "1"}},
    {"DoorSysCom0WithoutColonIsRemote", "DOOR.SYS", DoorSys("COM0", "GR"), "",
     {"JOHN DOE", "38400", "5000", "0", "1"}},
    {"DoorSysCom1", "DOOR.SYS", DoorSys("COM1:", "GR"), "", {"JOHN DOE", "38400", "5000", "0", "1"}},
    {"DoorSysNoGraphics", "DOOR.SYS", DoorSys("COM1:", "NG"), "", {"JOHN DOE", "38400", "5000", "0", "0"}},
    {"DoorSysKeywordIsCaseSensitive", "DOOR.SYS", DoorSys("com0:", "gr"), "", {"JOHN DOE", "38400", "5000", "0", "0"}},
    {"LowerCasePath", "node1/door.sys", DoorSys("COM0:", "GR"), "", {"JOHN DOE", "38400", "5000", "1", "1"}},
    {"Door32Telnet", "DOOR32.SYS", Door32("2", "5", "John Doe", "Johnny", "1"), "",
     {"Johnny", "115200", "2700", "0", "1", 2, 5}},
    {"Door32RealNameOnlyForEmptyHandle", "DOOR32.SYS", Door32("2", "-1", "John Doe", "", "1"), "",
     {"John Doe", "115200", "2700", "0", "1", 2, -1}},
    {"Door32Local", "door32.sys", Door32("0", "0", "Sysop", "Sysop", "0"), "",
     {"Sysop", "115200", "2700", "1", "0", 0, 0}},
    {"Door32SerialWithoutLine11", "DOOR32.SYS", Door32("1", "4", "J", "JD", "2", 10), "",
     {"JD", "115200", "2700", "0", "1", 1, 4}},
    {"DorinfoNameJoined", "DORINFO1.DEF", Dorinfo("COM2", "2400 BAUD,N,8,1", "JOHN   ", "DOE"), "",
     {"JOHN DOE", "2400", "2700", "0", "1"}},
    {"DorinfoLetterCom0", "NODE1/DORINFOA.DEF", Dorinfo("COM0", "38400 BAUD,N,8,1", "JOHN", "DOE"), "",
     {"JOHN DOE", "38400", "2700", "1", "1"}},
    {"DorinfoBareSpeed", "dorinfo2.def", Dorinfo("COM1", "38400", "JOHN", "DOE"), "",
     {"JOHN DOE", "38400", "2700", "0", "1"}},
    {"CallinfoIsNotInfoBbs", "BBS/CALLINFO.BBS", Callinfo(31, "42", "REMOTE", "COLOR"), "",
     {"JOHN DOE", "2400", "2700", "0", "1"}},
    {"CallinfoLine22Local", "CALLINFO.BBS", Callinfo(22, "LOCAL", "", "MONO"), "",
     {"JOHN DOE", "2400", "2700", "1", "0"}},
    {"CallinfoLine28Local", "CALLINFO.BBS", Callinfo(28, "17", "LOCAL", "COLOR"), "",
     {"JOHN DOE", "2400", "2700", "1", "1"}},
    {"CallinfoShortRemote", "CALLINFO.BBS", Callinfo(25, "17", "", "COLOR"), "",
     {"JOHN DOE", "2400", "2700", "0", "1"}},
    {"InfoBbsLocal", "INFO.BBS", InfoBbs("TRUE", "TRUE"), "", {"JOHN DOE", "9600", "2700", "1", "1"}},
    {"InfoBbsRemote", "INFO.BBS", InfoBbs("FALSE", "True"), "", {"JOHN DOE", "9600", "2700", "0", "0"}},
    {"SfDoorLocal", "SFDOOR.DAT", SfDoor("0", "TRUE"), "", {"JOHN DOE", "14400", "2700", "1", "1"}},
    {"SfDoorsAsWritten", "SFDOORS.DAT", SfDoor("1", "FALSE"), "", {"JOHN DOE", "14400", "2700", "0", "0"}},
    {"PcBoardTextMinutes", "PCBOARD.SYS", {}, PcBoard('Y', "45", '1'), {"JOHN DOE", "9600", "2700", "0", "1"}},
    {"PcBoardBinaryMinutes", "PCBOARD.SYS", {}, PcBoard('N', std::string("\x2D\x00", 2), '0'),
     {"JOHN DOE", "9600", "2700", "1", "0"}},
    {"PcBoardBinaryMinutesHighByte", "PCBOARD.SYS", {}, PcBoard('Y', std::string("\x2C\x01", 2), '2'),
     {"JOHN DOE", "9600", "18000", "0", "1"}},
    {"PcBoardBlankMinutes", "PCBOARD.SYS", {}, PcBoard('Y', " 5", '1'), {"JOHN DOE", "9600", "300", "0", "1"}},
    {"NameLosesEscapeSequence", "CHAIN.TXT",
     Lines(20, {{2, "EVIL\x1b[2J\x1b[31mONE\x7f\x07"}, {15, "1"}, {16, "600"}, {20, "2400"}}), "",
     {"EVIL[2J[31mONE", "2400", "600", "0", "filler 14"}},
    // The speed is shown on the sysop's status line: a title change or a
    // clear in it loses its control bytes, in every format.
    {"ChainSpeedLosesControlBytes", "CHAIN.TXT", Lines(20, {{15, "1"}, {16, "600"}, {20, kEvilSpeed}}), "",
     {"filler 2", kCleanSpeed, "600", "0", "filler 14"}},
    {"DoorSysSpeedLosesControlBytes", "DOOR.SYS",
     Lines(20, {{1, "COM1:"}, {2, kEvilSpeed}, {10, "JOHN DOE"}, {18, "60"}, {20, "GR"}}), "",
     {"JOHN DOE", kCleanSpeed, "60", "0", "1"}},
    {"Door32SpeedLosesControlBytes", "DOOR32.SYS",
     Lines(11, {{1, "2"}, {2, "5"}, {3, kEvilSpeed}, {7, "JD"}, {9, "1"}, {10, "1"}}), "",
     {"JD", kCleanSpeed, "60", "0", "1", 2, 5}},
    {"DorinfoSpeedLosesControlBytes", "DORINFO1.DEF", Dorinfo("COM1", kEvilSpeed + " BAUD,N,8,1", "JOHN", "DOE"),
     "", {"JOHN DOE", kCleanSpeed, "2700", "0", "1"}},
    {"CallinfoSpeedLosesControlBytes", "CALLINFO.BBS", Lines(22, {{1, "JOHN DOE"}, {2, kEvilSpeed}, {5, "1"}}), "",
     {"JOHN DOE", kCleanSpeed, "60", "0", "1"}},
    {"InfoBbsSpeedLosesControlBytes", "INFO.BBS", Lines(8, {{1, "JOHN DOE"}, {2, kEvilSpeed}, {7, "1"}}), "",
     {"JOHN DOE", kCleanSpeed, "60", "0", "0"}},
    {"SfDoorSpeedLosesControlBytes", "SFDOOR.DAT", Lines(10, {{2, "JOHN DOE"}, {5, kEvilSpeed}, {7, "1"}}), "",
     {"JOHN DOE", kCleanSpeed, "60", "0", "0"}},
    {"PcBoardSpeedLosesControlBytes", "PCBOARD.SYS", {}, PcBoardWithSpeed("96\x1b\x07" "0"),
     {"JOHN DOE", "960", "2700", "0", "1"}},
    // DOOR32.SYS line 2 is the handle only as a whole number of 32 bits.
    {"Door32HandleBlanksAndSign", "DOOR32.SYS", Door32("2", " +7 ", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, 7}},
    {"Door32HandleLowest", "DOOR32.SYS", Door32("2", "-2147483648", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, -2147483648L}},
    {"Door32HandleHighest", "DOOR32.SYS", Door32("2", "2147483647", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, 2147483647L}},
    {"Door32HandleAbc", "DOOR32.SYS", Door32("2", "abc", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, 0, false}},
    {"Door32HandleEmpty", "DOOR32.SYS", Door32("2", "", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, 0, false}},
    {"Door32HandleBlank", "DOOR32.SYS", Door32("2", "   ", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, 0, false}},
    {"Door32HandleHex", "DOOR32.SYS", Door32("2", "0x5", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, 0, false}},
    {"Door32HandleFraction", "DOOR32.SYS", Door32("2", "5.0", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, 0, false}},
    {"Door32HandleBeyond32Bits", "DOOR32.SYS", Door32("2", "4294967301", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, 0, false}},
    {"Door32HandleJustPast32Bits", "DOOR32.SYS", Door32("2", "2147483648", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, 0, false}},
    {"Door32HandleSignAlone", "DOOR32.SYS", Door32("2", "-", "J", "JD", "1"), "",
     {"JD", "115200", "2700", "0", "1", 2, 0, false}},
    {"MinutesWithFraction", "INFO.BBS", Lines(8, {{7, "0.5"}}), "", {"filler 1", "filler 2", "30", "0", "0"}},
    {"MinutesNoNumber", "INFO.BBS", Lines(8, {{7, "lots"}}), "", {"filler 1", "filler 2", "0", "0", "0"}},
};

// Uses WithParamInterface because DoorTest already derives from testing::Test; TestWithParam would
// bring in that base a second time.
class DropfileTable : public DoorTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropfileTable, EveryFieldWithEveryLineEnd) {
  const DropCase& c = GetParam();
  // A raw block has no line ends to vary, so its list holds one empty string and the loop below
  // runs once.
  const std::vector<std::string> ends = c.bytes.empty() ? std::vector<std::string>{"\r\n", "\n", "\r"}
                                                        : std::vector<std::string>{""};
  for (const std::string& end : ends) {
    SCOPED_TRACE("line end " + testing::PrintToString(end));
    // Both calls return the path of the file written. Later passes write the same file again with
    // the next line end.
    const std::string path = c.bytes.empty() ? dir.WriteLines(c.file, c.lines, end) : dir.Write(c.file, c.bytes);
    // SetUp cleared Drop just once for the whole test. Without this, a field that the second or
    // third pass failed to read would still show the value of the pass before.
    Drop = DropInfo{};
    Config.DropfilePath = path;
    ReadDropfile();
    const Expected& e = c.expected;
    EXPECT_EQ(Drop.UserName, e.name);
    EXPECT_EQ(Drop.BaudText, e.baud);
    EXPECT_EQ(Drop.SecondsAllowed, e.seconds);
    EXPECT_EQ(Drop.LocalMode, e.local);
    EXPECT_EQ(Drop.AnsiMode, e.ansi);
    EXPECT_EQ(Drop.CommType, e.commType);
    EXPECT_EQ(Drop.CommHandle, e.commHandle);
    EXPECT_EQ(Drop.CommHandleWhole, e.commHandleWhole);
    EXPECT_EQ(Config.DropfilePath, path);  // opened as the sysop wrote it
  }
}

// Turns each label into the test's name, so one case can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Formats, DropfileTable, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The same fixture without a parameter, for the tests that need their own steps instead of a row
// in Cases.
class Dropfiles : public DoorTest {};

TEST_F(Dropfiles, TheDSwitchReplacesLine3) {
  // Does not exist, so the test can pass only if the override is the file that gets opened.
  Config.DropfilePath = "/nowhere/DOOR.SYS";
  Switches.DropfileOverride = dir.WriteLines("node7/DOOR.SYS", DoorSys("COM1:", "GR"));
  ReadDropfile();
  // ReadDropfile stores the override in Config.DropfilePath, so code that looks there afterwards
  // finds the file really used.
  EXPECT_EQ(Config.DropfilePath, Switches.DropfileOverride);
  EXPECT_EQ(Drop.UserName, "JOHN DOE");
}

TEST_F(Dropfiles, LongLinesAndNamesAreTakenWhole) {
  const std::string longName(200, 'N');
  auto lines = DoorSys("COM1:", "GR");
  lines[9] = longName;
  lines[4] = std::string(100 * 1024, 'x');
  Config.DropfilePath = dir.WriteLines("DOOR.SYS", lines);
  ReadDropfile();
  EXPECT_EQ(Drop.UserName, longName);
  EXPECT_EQ(Drop.SecondsAllowed, "5000");
}

TEST_F(Dropfiles, TheExampleFilesReadAsTheirFormats) {
  // DRAVLEN_SOURCE_DIR comes from the build and has to be an absolute path, because the fixture
  // has already changed the working directory.
  const std::string examples = std::string(DRAVLEN_SOURCE_DIR) + "/examples/dropfiles/";
  struct {
    const char* file;
    const char* name;
    // CHAIN.TXT is expected as "2700.000": its seconds are kept as written, while the formats that
    // give minutes yield a plain "2700".
    const char* seconds;
  } const cases[] = {{"DOOR.SYS", "JOHN DOE", "2700"},       {"DOOR32.SYS", "Johnny", "2700"},
                     {"CHAIN.TXT", "JOHNNY", "2700.000"},    {"DORINFO1.DEF", "JOHN DOE", "2700"},
                     {"CALLINFO.BBS", "JOHN DOE", "2700"},   {"INFO.BBS", "JOHN DOE", "2700"},
                     {"SFDOORS.DAT", "JOHN DOE", "2700"},    {"PCBOARD.SYS", "JOHN DOE", "2700"}};
  for (const auto& c : cases) {
    Config.DropfilePath = examples + c.file;
    ReadDropfile();
    EXPECT_EQ(Drop.UserName, c.name) << c.file;
    EXPECT_EQ(Drop.LocalMode, "0") << c.file;
    EXPECT_EQ(Drop.AnsiMode, "1") << c.file;
    EXPECT_EQ(Drop.SecondsAllowed, c.seconds) << c.file;
  }
}

// Files too short for their format, or no text at all: error 62 and the
// dropfile lines in the log.
TEST_F(Dropfiles, ShortFilesEndWithError62) {
  // DOOR32.SYS has 9 lines here, one fewer than the 10 that the table shows to be enough.
  // PCBOARD.SYS has 126 bytes, which reaches the port at offset 125 but not the end of the block,
  // and must still be refused. The 4096 bytes without a line end count as a single line.
  struct {
    const char* file;
    std::string bytes;
  } const cases[] = {
      {"CHAIN.TXT", [] {
         std::string s;
         for (const auto& l : Chain("1", "1", "600")) s += l + "\r\n";
         return s.substr(0, s.rfind("38400"));  // 19 lines
       }()},
      {"DOOR.SYS", ""},
      {"DOOR32.SYS", "2\r\n5\r\n38400\r\nX\r\n1\r\nA\r\nB\r\n10\r\n45\r\n"},  // 9 lines
      {"PCBOARD.SYS", std::string(126, 'Y')},
      {"DORINFO1.DEF", std::string(4096, '\x01')},  // binary, no line end at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Config.DropfilePath = dir.Write(c.file, c.bytes);
    // Runs in a child process, which ends with exit code 0 after writing the log; the next line
    // then reads that log from the shared directory.
    EXPECT_EXIT(ReadDropfile(), ::testing::ExitedWithCode(0), "UNEXPECTED ERROR: # 62 ");
    EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(62, DropfileLinesOfLog));
  }
}

// These endings are answers to the sysop and not runtime errors. The patterns are anchored with ^
// and $, so an error line before or after the message would fail the test.
TEST_F(Dropfiles, PlainStopsWriteNoLog) {
  // PathOf gives a name without creating a file, so this is the case of the missing dropfile.
  Config.DropfilePath = dir.PathOf("DOOR.SYS");
  EXPECT_EXIT(ReadDropfile(), ::testing::ExitedWithCode(0), "^Your BBS dropfile is missing\n$");
  // Makes DOOR.SYS itself a directory, which must be reported like a missing file.
  dir.Write("folder/DOOR.SYS/x", "");
  Config.DropfilePath = dir.PathOf("folder/DOOR.SYS");
  EXPECT_EXIT(ReadDropfile(), ::testing::ExitedWithCode(0), "^Your BBS dropfile is missing\n$");
  // The file exists and can be read, so it is the name alone that leads to the message about
  // unsupported types.
  Config.DropfilePath = dir.Write("bbs/USERINFO.DAT", "JOHN\r\n");
  EXPECT_EXIT(ReadDropfile(), ::testing::ExitedWithCode(0),
              "^Your BBS dropfile type is not supported by this game.\n"
              "DRAVLEN accepts CHAIN.TXT, DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CALLINFO.BBS,\n"
              "INFO.BBS, SFDOOR.DAT, and PCBOARD.SYS.\n$");
  // Checked once at the end, which covers the three runs above because they share the directory.
  EXPECT_FALSE(dir.Exists("DRAVLEN.ERR"));
}

// Through the real program: a caller without ANSI is stopped, and a short
// CHAIN.TXT ends with the log.
TEST(DropfileProgram, NoGraphicsStopsAtTheAnsiCheckAndShortFilesAtTheLog) {
  harness::WorkDir dir;
  harness::WriteConfig(dir);
  // "NG" leaves AnsiMode at "0", which is what the program's check for ANSI acts on.
  dir.WriteLines("DOOR.SYS", DoorSys("COM1:", "NG"));
  {
    harness::Program game({.program = "dravlen", .args = {"DRAVLEN.CFG", "-stdio"}, .workdir = dir.Path(),
                           .caller = harness::CallerKind::Stdio});
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_EQ(game.ExitCode(), 0);
    // Searches instead of comparing, as the caller may receive other bytes around the message.
    EXPECT_NE(game.CallerBytes().find("This game requires ANSI!"), std::string::npos) << game.Describe();
  }
  harness::ConfigLines config;
  config.dropfilePath = "CHAIN.TXT";
  // Replaces the first configuration. The earlier program has ended and its object is gone with
  // the block above, so nothing still uses the file.
  harness::WriteConfig(dir, config);
  auto lines = Chain("1", "1", "600");
  lines.pop_back();
  dir.WriteLines("CHAIN.TXT", lines);
  harness::Program game({.program = "dravlen", .args = {"DRAVLEN.CFG"}, .workdir = dir.Path(), .console = false});
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.ExitCode(), 0);
  // Without a console the message goes to the program's own output, where it must be the whole
  // text; no caller has been greeted by then.
  EXPECT_EQ(game.Output(), "\nUNEXPECTED ERROR: # 62 \n");
  EXPECT_EQ(dir.Read("DRAVLEN.ERR"), ErrLog(62, DropfileLinesOfLog));
}

}  // namespace
