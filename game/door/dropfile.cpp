// The BBS dropfile of the current caller, in any of the formats BBSes write.
//
// The format is told by the file's name (searched upper-cased, in a fixed
// order, so CALLINFO.BBS is never taken for INFO.BBS); the path itself is
// opened as the sysop wrote it. Line formats are read only as far as their
// last line used.
#include "game/door/dropfile.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "common/line_reader.h"
#include "common/numbers.h"
#include "common/text.h"
#include "game/door/config.h"
#include "game/door/error_guard.h"
#include "game/door/user_file.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"

DropInfo Drop;

namespace {

enum class DropFormat { Unknown, ChainTxt, DoorSys, Door32Sys, DorInfo, CallInfo, InfoBbs, SfDoor, PcBoard };

DropFormat FormatOf(const std::string& path) {
  const std::string upper = UpperCase(path);
  struct Name {
    const char* text;
    DropFormat format;
  };
  // First match in this order wins, found anywhere in the path.
  static const Name names[] = {
      {"CHAIN.TXT", DropFormat::ChainTxt},    {"DOOR.SYS", DropFormat::DoorSys},
      {"DOOR32.SYS", DropFormat::Door32Sys},  {"DORINFO", DropFormat::DorInfo},
      {"CALLINFO.BBS", DropFormat::CallInfo}, {"INFO.BBS", DropFormat::InfoBbs},
      {"SFDOOR.DAT", DropFormat::SfDoor},     {"SFDOORS.DAT", DropFormat::SfDoor},
      {"PCBOARD.SYS", DropFormat::PcBoard},
  };
  for (const Name& name : names)
    if (upper.find(name.text) != std::string::npos) return name.format;
  return DropFormat::Unknown;
}

// A minutes line as seconds, written as decimal text.
std::string MinutesAsSeconds(const std::string& minutesText) {
  double seconds = TextToNumber(minutesText) * 60;
  // Garbage beyond any sensible time stays a huge number, never "inf".
  constexpr double Largest = LargestInt32, Lowest = -LargestInt32 - 1;
  if (seconds > Largest) seconds = Largest;
  if (seconds < Lowest) seconds = Lowest;
  if (seconds == std::floor(seconds)) return IntegerText(static_cast<long long>(seconds));
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, result.ptr);
}

// DOOR32.SYS line 2, the handle: a whole number of 32 bits (blanks around it
// and a sign allowed), else false. A BBS writes nothing else there; anything
// else read as a number would quietly mean stdio.
bool WholeHandle(const std::string& text, long& handle) {
  const std::string number = Trimmed(text);
  std::size_t at = 0;
  bool negative = false;
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) negative = number[at++] == '-';
  if (at == number.size()) return false;
  long long value = 0;
  for (; at < number.size(); ++at) {
    if (number[at] < '0' || number[at] > '9') return false;
    value = value * 10 + (number[at] - '0');
    if (value > LargestInt32 + 1) return false;  // the lowest handle is -(LargestInt32 + 1)
  }
  if (negative) value = -value;
  if (value > LargestInt32) return false;
  handle = static_cast<long>(value);
  return true;
}

// Lines 1 to `count` of the open file (index 0 unused); lines from
// `required` + 1 on may be missing and are then left empty.
std::vector<std::string> ReadLines(const File& file, int count, int required, int& got) {
  std::vector<std::string> lines(static_cast<std::size_t>(count) + 1);
  LineReader reader;
  StartLines(reader, file);
  got = 0;
  for (int n = 1; n <= count; ++n) {
    int error = 0;
    GuardedStep([&] {
      error = ReadTextLine(reader, lines[static_cast<std::size_t>(n)]);
      // Past the lines the format needs, the end of the file is no error.
      return (error == ErrPastEnd && n > required) ? 0 : error;
    });
    if (error != 0) break;
    got = n;
  }
  return lines;
}

std::vector<std::string> ReadLines(const File& file, int count) {
  int got = 0;
  return ReadLines(file, count, count, got);
}

void ReadLineFormat(const File& file, DropFormat format) {
  switch (format) {
    case DropFormat::ChainTxt: {
      const auto line = ReadLines(file, 20);
      Drop.UserName = line[2];
      Drop.BaudText = line[20];
      Drop.SecondsAllowed = line[16];
      Drop.LocalMode = line[15] != "1" ? "1" : "0";
      Drop.AnsiMode = line[14];
      break;
    }
    case DropFormat::DoorSys: {
      const auto line = ReadLines(file, 20);
      Drop.UserName = line[10];
      Drop.BaudText = line[2];
      Drop.SecondsAllowed = line[18];
      Drop.LocalMode = line[1] == "COM0:" ? "1" : "0";
      Drop.AnsiMode = line[20] == "GR" ? "1" : "0";
      break;
    }
    case DropFormat::Door32Sys: {
      int got = 0;
      const auto line = ReadLines(file, 11, 10, got);
      // Line 7 is the caller's handle; the real name only stands in for an
      // empty one, so real names do not reach the bulletins.
      Drop.UserName = line[7].empty() ? line[6] : line[7];
      Drop.BaudText = line[3];
      Drop.SecondsAllowed = MinutesAsSeconds(line[9]);
      Drop.LocalMode = line[1] == "0" ? "1" : "0";
      Drop.AnsiMode = line[10] == "0" ? "0" : "1";
      const double type = TextToNumber(line[1]);
      Drop.CommType = (type >= 0 && type <= 255) ? static_cast<int>(type) : -1;
      Drop.CommHandleText = line[2];
      Drop.CommHandleWhole = WholeHandle(line[2], Drop.CommHandle);
      break;
    }
    case DropFormat::DorInfo: {
      const auto line = ReadLines(file, 12);
      Drop.UserName = WithoutTrailingBlanks(line[7]) + " " + line[8];
      // Some writers put the bare speed on line 5.
      const std::size_t blank = line[5].find(' ');
      Drop.BaudText = blank == std::string::npos ? line[5] : line[5].substr(0, blank);
      Drop.SecondsAllowed = MinutesAsSeconds(line[12]);
      Drop.LocalMode = line[4] == "COM0" ? "1" : "0";
      Drop.AnsiMode = line[10];
      break;
    }
    case DropFormat::CallInfo: {
      // LOCAL/REMOTE stands on line 28 in the files real BBSes write.
      int got = 0;
      const auto line = ReadLines(file, 28, 22, got);
      Drop.UserName = line[1];
      Drop.BaudText = line[2];
      Drop.SecondsAllowed = MinutesAsSeconds(line[5]);
      Drop.LocalMode = (line[22] == "LOCAL" || (got >= 28 && line[28] == "LOCAL")) ? "1" : "0";
      Drop.AnsiMode = line[6] == "MONO" ? "0" : "1";
      break;
    }
    case DropFormat::InfoBbs: {
      const auto line = ReadLines(file, 8);
      Drop.UserName = line[1];
      Drop.BaudText = line[2];
      Drop.SecondsAllowed = MinutesAsSeconds(line[7]);
      Drop.LocalMode = line[5] == "TRUE" ? "1" : "0";
      Drop.AnsiMode = line[8] == "TRUE" ? "1" : "0";
      break;
    }
    case DropFormat::SfDoor: {
      const auto line = ReadLines(file, 10);
      Drop.UserName = line[2];
      Drop.BaudText = line[5];
      Drop.SecondsAllowed = MinutesAsSeconds(line[7]);
      Drop.LocalMode = line[6] == "0" ? "1" : "0";
      Drop.AnsiMode = line[10] == "TRUE" ? "1" : "0";
      break;
    }
    default:
      break;
  }
}

bool DigitOrBlank(char c) { return c == ' ' || (c >= '0' && c <= '9'); }

// PCBOARD.SYS: one block of 127 bytes, fields by position (1-based).
void ReadPcBoard(const File& file) {
  char block[127];
  GuardedStep([&] { return FileReadAt(file, 0, block, sizeof block); });
  auto field = [&](int from, int to) { return std::string(block + from - 1, static_cast<std::size_t>(to - from + 1)); };
  Drop.AnsiMode = block[11] == 'Y' ? "1" : "0";
  Drop.BaudText = WithoutTrailingBlanks(field(19, 23));
  Drop.UserName = WithoutTrailingBlanks(field(85, 109));
  // The minutes are text in old files and a 16-bit little-endian number in
  // the files PCBoard writes.
  const char lo = block[109], hi = block[110];
  if (DigitOrBlank(lo) && DigitOrBlank(hi)) {
    Drop.SecondsAllowed = MinutesAsSeconds(field(110, 111));
  } else {
    const int16_t minutes = Int16FromLittleEndian(block + 109);
    Drop.SecondsAllowed = IntegerText(static_cast<long long>(minutes) * 60);
  }
  Drop.LocalMode = block[125] == '0' ? "1" : "0";
}

[[noreturn]] void StopWith(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) ConsoleMessage(line);
  EndProgram();
}

}  // namespace

std::string StripControlCharacters(const std::string& text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b != 127) clean += c;
  }
  return clean;
}

void ReadDropfile() {
  ErrorGuard guard(GuardKind::Dropfile);
  if (LocalModeRequested()) {
    LocalLogin();
    return;
  }
  Config.DropfilePath = DropfilePathInUse();
  const std::string path = Config.DropfilePath;
  if (!IsRegularFile(path)) StopWith({"Your BBS dropfile is missing"});
  const DropFormat format = FormatOf(path);
  if (format == DropFormat::Unknown)
    StopWith({"Your BBS dropfile type is not supported by this game.",
              "DRAVLEN accepts CHAIN.TXT, DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CALLINFO.BBS,",
              "INFO.BBS, SFDOOR.DAT, and PCBOARD.SYS."});

  Drop.CommType = -1;
  Drop.CommHandle = 0;
  Drop.CommHandleText.clear();
  Drop.CommHandleWhole = true;
  File file;
  GuardedStep([&] { return FileOpen(file, path, Access::Read, Share::DenyNone, false); });
  if (format == DropFormat::PcBoard)
    ReadPcBoard(file);
  else
    ReadLineFormat(file, format);
  GuardedStep([&] { return FileClose(file); });
  // A name is shown to other callers in the bulletins, the speed on the
  // sysop's status line: no escape sequence may ride along.
  Drop.UserName = StripControlCharacters(Drop.UserName);
  Drop.BaudText = StripControlCharacters(Drop.BaudText);
}
