// Bytes on the caller's line: what the game reads from what the caller sends,
// what the caller receives from what the game sends, and when the line counts
// as gone. Each case runs on the game's end of a real socketpair, pipe or pty.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "comm_lines.h"
#include "game/door/comm_port.h"
#include "game/door/config.h"
#include "game/door/dropfile.h"
#include "platform/port.h"
#include "platform/program.h"

namespace {

using std::string;

class LineFixture {
 protected:
  void Reset() {
    std::signal(SIGPIPE, SIG_IGN);
    Config = DoorConfig{};
    Switches = CommandLine{};
    Drop = DropInfo{};
    PortSetStallLimit(30);
  }
  TestLine line_;
};

const LineType AllLines[] = {LineType::SocketPair, LineType::Pipes, LineType::PtyStdio,
                             LineType::PtySerial};

// ---------------------------------------------------------------- line ends

struct LineEndCase {
  const char* name;
  std::vector<string> reads;  // each written and taken in by itself
  string expected;
};

const LineEndCase LineEndCases[] = {
    {"CrLf", {"A\r\nB"}, "A\rB"},
    {"CrNul", {string("A\r\0B", 4)}, "A\rB"},
    {"LoneLf", {"A\nB"}, "A\rB"},
    {"LoneCr", {"A\rB"}, "A\rB"},
    {"CrThenLfInNextRead", {"A\r", "\nB"}, "A\rB"},
    {"CrThenNulInNextRead", {"A\r", string("\0B", 2)}, "A\rB"},
    {"TwoCrLfs", {"\r\n\r\n"}, "\r\r"},
    {"CrCrLf", {"\r\r\n"}, "\r\r"},
    {"TwoLfs", {"\n\n"}, "\r\r"},
    {"NulAloneIsAKey", {string("\0", 1)}, string("\0", 1)},
};

class LineEnds : public LineFixture,
                 public ::testing::TestWithParam<std::tuple<LineType, LineEndCase>> {
 protected:
  void SetUp() override {
    Reset();
    line_ = OpenTestLine(std::get<0>(GetParam()));
  }
  void TearDown() override { CloseTestLine(line_); }
};

TEST_P(LineEnds, EveryLineEndIsOneCr) {
  const LineEndCase& c = std::get<1>(GetParam());
  string got;
  for (std::size_t i = 0; i + 1 < c.reads.size(); ++i) {
    WriteAll(line_.callerIn, c.reads[i]);
    // Take this read in by itself before the next one is sent.
    string part;
    double end = MonoNow() + 2;
    while (part.empty() && MonoNow() < end) part = TakeCallerBytes(line_, 0.05);
    got += part;
  }
  WriteAll(line_.callerIn, c.reads.back());
  got += TakeCallerBytesUntil(line_, c.expected.size() - got.size());
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, LineEnds, ::testing::Combine(::testing::ValuesIn(AllLines), ::testing::ValuesIn(LineEndCases)),
    [](const auto& info) {
      return string(LineName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

// A CR read by the game, then a purge at the next prompt, then its LF: still
// one Enter, no phantom key at the prompt.
TEST(LineEndsAcrossPurge, LfAfterPurgeBelongsToTheCrBefore) {
  for (LineType type : AllLines) {
    SCOPED_TRACE(LineName(type));
    Config = DoorConfig{};
    Switches = CommandLine{};
    TestLine line = OpenTestLine(type);
    WriteAll(line.callerIn, "\r");
    EXPECT_EQ(TakeCallerBytesUntil(line, 1), "\r");
    PurgeInput();
    WriteAll(line.callerIn, "\nY");
    EXPECT_EQ(TakeCallerBytesUntil(line, 1), "Y");
    CloseTestLine(line);
  }
}

// ---------------------------------------------------------------- telnet

struct TelnetCase {
  const char* name;
  std::vector<string> reads;
  string expected;
};

#define IAC "\xFF"
const TelnetCase TelnetCases[] = {
    {"WillEcho", {IAC "\xFB\x01" "Y"}, "Y"},
    {"DoSuppressGoAhead", {IAC "\xFD\x03" "Y"}, "Y"},
    {"DontAndWont", {IAC "\xFE\x01" IAC "\xFC\x22" "Y"}, "Y"},
    // The width byte 89 is a 'Y': it must not reach the game.
    {"NawsWidth89", {string(IAC "\xFA\x1F\x00\x59\x00\x18" IAC "\xF0" "Y", 10)}, "Y"},
    {"NawsSplitAcrossReads", {string(IAC "\xFA\x1F\x00", 4), string("\x59\x00\x18" IAC "\xF0" "Y", 6)}, "Y"},
    {"IacSplitFromItsCommand", {IAC, "\xFD\x01" "Y"}, "Y"},
    {"IacIacIsFF", {IAC IAC}, "\xFF"},
    {"NopAndGoAhead", {IAC "\xF1" "A" IAC "\xF9" "B"}, "AB"},
    {"CrNulInsideTelnet", {string("Y\r\0N", 4)}, "Y\rN"},
    {"CrLfAroundNegotiation", {"Y\r" IAC "\xFB\x01" "\nN"}, "Y\rN"},
    {"TerminalTypeReply", {string(IAC "\xFA\x18\x00" "ANSI" IAC "\xF0" "Y", 11)}, "Y"},
    // COMPRESS2 (86) was never agreed to: what follows is never inflated.
    {"Compress2ThenAKey", {IAC "\xFA\x56" IAC "\xF0" "Y"}, "Y"},
    {"Compress2SplitBeforeItsSe", {IAC "\xFA\x56" IAC, "\xF0" "Y"}, "Y"},
    {"Compress2Twice", {IAC "\xFA\x56" IAC "\xF0" IAC "\xFA\x56" IAC "\xF0" "Y"}, "Y"},
    // zlib's stream of "Y" stays the bytes sent.
    {"Compress2ThenDeflatedBytes", {string(IAC "\xFA\x56" IAC "\xF0" "\x78\x9C\x8B\x04\x00\x00\x5A\x00\x5A", 14)},
     string("\x78\x9C\x8B\x04\x00\x00\x5A\x00\x5A", 9)},
    {"Compress2ThenNegotiation", {IAC "\xFA\x56" IAC "\xF0" IAC "\xFB\x01" "Y"}, "Y"},
    {"EscapedFFBeforeAnSeByte", {IAC IAC "\xF0" "Y"}, "\xFF\xF0" "Y"},
};
#undef IAC

class Telnet : public LineFixture, public ::testing::TestWithParam<TelnetCase> {
 protected:
  void SetUp() override {
    Reset();
    line_ = OpenTestLine(LineType::SocketPair);
  }
  void TearDown() override { CloseTestLine(line_); }
};

TEST_P(Telnet, NegotiationsNeverReachTheGame) {
  const TelnetCase& c = GetParam();
  string got;
  for (std::size_t i = 0; i + 1 < c.reads.size(); ++i) {
    WriteAll(line_.callerIn, c.reads[i]);
    got += TakeCallerBytes(line_);
  }
  WriteAll(line_.callerIn, c.reads.back());
  got += TakeCallerBytesUntil(line_, c.expected.size() - got.size());
  EXPECT_EQ(got, c.expected);
  // The BBS has set the line up: the game answers no negotiation.
  EXPECT_EQ(ReadFor(line_.callerOut, 1, 0.05), "");
}

INSTANTIATE_TEST_SUITE_P(Socket, Telnet, ::testing::ValuesIn(TelnetCases),
                         [](const auto& info) { return string(info.param.name); });

// Purging discards the data but not a negotiation half received.
TEST(TelnetAcrossPurge, PartialSubnegotiationSurvivesPurge) {
  Config = DoorConfig{};
  Switches = CommandLine{};
  TestLine line = OpenTestLine(LineType::SocketPair);
  WriteAll(line.callerIn, string("xyz\xFF\xFA\x1F\x00", 7));
  TakeCallerBytes(line, 0.02);  // nothing read: it all stays buffered
  PurgeInput();
  EXPECT_FALSE(DataWaiting());
  WriteAll(line.callerIn, string("\x59\x00\x18\xFF\xF0Y", 6));
  EXPECT_EQ(TakeCallerBytesUntil(line, 1), "Y");
  CloseTestLine(line);
}

// Telnet bytes do not count on stdio or a serial line: 0xFF is a byte there.
TEST(NoTelnetOffSockets, FFArrivesAsItIs) {
  for (LineType type : {LineType::Pipes, LineType::PtyStdio, LineType::PtySerial}) {
    SCOPED_TRACE(LineName(type));
    Config = DoorConfig{};
    Switches = CommandLine{};
    TestLine line = OpenTestLine(type);
    WriteAll(line.callerIn, "\xFF\xFB\x01");
    EXPECT_EQ(TakeCallerBytesUntil(line, 3), "\xFF\xFB\x01");
    CloseTestLine(line);
  }
}

// ---------------------------------------------------------------- output

struct OutputCase {
  const char* name;
  LineType line;
  bool utf8;
  string sent;
  string received;
};

const OutputCase OutputCases[] = {
    {"SocketFFIsBlank", LineType::SocketPair, false, "A\xFF" "B", "A B"},
    {"PipesFFKept", LineType::Pipes, false, "A\xFF" "B", "A\xFF" "B"},
    {"PtyStdioFFKept", LineType::PtyStdio, false, "A\xFF" "B\r\n", "A\xFF" "B\r\n"},
    {"SerialFFKept", LineType::PtySerial, false, "A\xFF" "B\r\n", "A\xFF" "B\r\n"},
    {"CP437UntouchedWithoutUtf8", LineType::SocketPair, false, "\xDB\xC4\x03", "\xDB\xC4\x03"},
    {"Utf8BoxAndBlocks", LineType::SocketPair, true,
     "\xDA\xC4\xBF\xB3\xC0\xD9\xDB\xDF\xDC\xDD\xDE", "┌─┐│└┘█▀▄▌▐"},
    {"Utf8SuitsAndJoker", LineType::Pipes, true, "\x03\x04\x05\x06\x15", "♥♦♣♠§"},
    {"Utf8KeepsControls", LineType::Pipes, true, "\x1B[1;31mX\x1B[0m\r\n\a\b\t",
     "\x1B[1;31mX\x1B[0m\r\n\a\b\t"},
    {"Utf8FFOnSocketIsBlank", LineType::SocketPair, true, "\xFF", " "},
    {"Utf8FFOnStdioIsNbsp", LineType::Pipes, true, "\xFF", "\xC2\xA0"},
};

class Output : public LineFixture, public ::testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    Reset();
    Switches.Utf8 = GetParam().utf8;
    line_ = OpenTestLine(GetParam().line);
  }
  void TearDown() override { CloseTestLine(line_); }
};

TEST_P(Output, CallerReceivesExactly) {
  const OutputCase& c = GetParam();
  SendString(c.sent);
  string got = ReadFor(line_.callerOut, c.received.size());
  got += ReadFor(line_.callerOut, 1, 0.02);
  EXPECT_EQ(got, c.received);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Output, ::testing::ValuesIn(OutputCases),
                         [](const auto& info) { return string(info.param.name); });

// A screen larger than any kernel buffer arrives whole and in order while the
// caller reads slowly.
TEST(OutputWhole, LargeTextArrivesWhole) {
  for (LineType type : AllLines) {
    SCOPED_TRACE(LineName(type));
    Config = DoorConfig{};
    Switches = CommandLine{};
    TestLine line = OpenTestLine(type);
    string text;
    for (int i = 0; i < 300000; ++i) text += static_cast<char>('a' + i % 26);
    string got;
    std::thread reader([&] { got = ReadFor(line.callerOut, text.size(), 10); });
    SendString(text);
    reader.join();
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);
    EXPECT_FALSE(CarrierLost());
    CloseTestLine(line);
  }
}

// ---------------------------------------------------------------- carrier

class CarrierLoss : public LineFixture, public ::testing::TestWithParam<LineType> {
 protected:
  void SetUp() override {
    Reset();
    line_ = OpenTestLine(GetParam());
  }
  void TearDown() override { CloseTestLine(line_); }
};

TEST_P(CarrierLoss, CallerHangsUp) {
  EXPECT_FALSE(CarrierLost());
  EXPECT_EQ(CallerInputFd(), line_.programIn);
  // Keys sent just before the hang-up are of no use any more.
  WriteAll(line_.callerIn, "AB");
  if (line_.callerOut != line_.callerIn) CloseFd(line_.callerOut);
  CloseFd(line_.callerIn);
  line_.callerOut = -1;
  double end = MonoNow() + 2;
  while (!CarrierLost() && MonoNow() < end) {
    pollfd p{line_.programIn, POLLIN, 0};
    poll(&p, 1, 20);
  }
  EXPECT_TRUE(CarrierLost());
  EXPECT_FALSE(DataWaiting());
  EXPECT_EQ(CallerInputFd(), -1);
  SendString("nobody reads this");  // returns at once, no SIGPIPE
  EXPECT_TRUE(CarrierLost());
}

TEST_P(CarrierLoss, WriteToAGoneCallerEndsTheCarrier) {
  // Only the caller's reading side goes away; the game finds out by writing.
  if (line_.callerOut != line_.callerIn) {
    CloseFd(line_.callerOut);
  } else {
    CloseFd(line_.callerIn);
    line_.callerOut = -1;
  }
  SendString(string(100000, 'x'));
  EXPECT_TRUE(CarrierLost());
}

INSTANTIATE_TEST_SUITE_P(AllKinds, CarrierLoss, ::testing::ValuesIn(AllLines),
                         [](const auto& info) { return string(LineName(info.param)); });

// A caller who stops reading (or a line held by XOFF forever) cannot hold the
// game: after the stall limit without progress the carrier counts as lost.
TEST(CarrierStall, WriteGivesUpAfterTheStallLimit) {
  Config = DoorConfig{};
  Switches = CommandLine{};
  TestLine line = OpenTestLine(LineType::SocketPair);
  PortSetStallLimit(0.2);
  SendString(string(8 << 20, 'x'));
  EXPECT_TRUE(CarrierLost());
  PortSetStallLimit(30);
  CloseTestLine(line);
}

// A stop signal while the line takes nothing more drops the rest of the text
// at once, so the visit can still be saved; the carrier is not called lost.
TEST(CarrierStall, StopSignalEndsAStalledWrite) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        Config = DoorConfig{};
        Switches = CommandLine{};
        TestLine line = OpenTestLine(LineType::SocketPair);
        std::thread killer([] {
          usleep(100000);
          kill(getpid(), SIGTERM);
        });
        SendString(string(8 << 20, 'x'));  // the caller reads nothing
        killer.join();
        std::fprintf(stderr, "returned lost=%d\n", CarrierLost() ? 1 : 0);
        CloseTestLine(line);  // held open until here: a closed line fails at once, it does not stall
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "returned lost=0");
}

// XON/XOFF on a serial line is the kernel's: XOFF holds the game's output
// without losing a byte, XON lets it go on.
TEST(SerialFlow, XoffHoldsOutputUntilXon) {
  Config = DoorConfig{};
  Switches = CommandLine{};
  Config.HardwareFlowControl = "N";
  TestLine line = OpenTestLine(LineType::PtySerial);
  WriteAll(line.callerIn, "\x13");  // XOFF
  usleep(50000);
  string text(20000, 'z');
  std::thread caller([&] {
    usleep(300000);
    WriteAll(line.callerIn, "\x11");  // XON
  });
  string got;
  std::thread reader([&] { got = ReadFor(line.callerOut, text.size(), 5); });
  SendString(text);
  caller.join();
  reader.join();
  EXPECT_EQ(got.size(), text.size());
  EXPECT_FALSE(CarrierLost());
  CloseTestLine(line);
}

// ---------------------------------------------------------------- local

TEST(LocalMode, NothingSentNothingWaitingNeverLost) {
  Config = DoorConfig{};
  Switches = CommandLine{};
  Drop = DropInfo{};
  Drop.LocalMode = "1";
  OpenCommPort();
  EXPECT_EQ(CurrentPortKind(), PortKind::None);
  SendString("hello");
  EXPECT_FALSE(DataWaiting());
  EXPECT_FALSE(CarrierLost());
  EXPECT_EQ(CallerInputFd(), -1);
  EXPECT_EQ(ReadByte(), '\0');
  ClosePort();
  ClosePort();
}

}  // namespace
