/*
 * Makes the files a door finds when it starts: a temporary directory, its configuration and
 * dropfiles in eight formats. WriteConfig and WriteDropfile form the whole content first, then
 * pass it to WorkDir::Write, which puts the bytes down unchanged. Names are resolved by PathOf, so
 * a full path returned by one call can be given to another. A directory or file that cannot be
 * made is reported as a test failure without an exception, and the test runs on.
 */
#include "tests/harness/workdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace harness {

namespace fs = std::filesystem;

WorkDir::WorkDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the pattern would point at the root directory.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dravlen-test-XXXXXX";
  // mkdtemp replaces the X characters in place, which is why it gets the string's own buffer and
  // why pattern afterwards holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a working directory under " << pattern;
  }
  path_ = pattern;
}

WorkDir::~WorkDir() {
  // Being set is enough, even to an empty value.
  if (std::getenv("DRAVLEN_KEEP_TMP")) {
    std::fprintf(stderr, "kept %s\n", path_.c_str());
    return;
  }
  // The overload with an error code does not throw on a file system error; an exception leaving a
  // destructor would end the whole test program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string WorkDir::PathOf(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  return path_ + "/" + name;
}

std::string WorkDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string full = PathOf(name);
  std::error_code ignored;
  // An error here needs no report of its own: without the folder the open fails, and the check
  // after the write catches it.
  fs::create_directories(fs::path(full).parent_path(), ignored);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << full;
  return full;
}

std::string WorkDir::WriteLines(const std::string& name, const std::vector<std::string>& lines,
                                const std::string& lineEnd) const {
  return Write(name, JoinedLines(lines, lineEnd));
}

// A missing file and an empty one both give ""; Exists tells them apart.
std::string WorkDir::Read(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WorkDir::Exists(const std::string& name) const {
  std::error_code ignored;
  return fs::exists(PathOf(name), ignored);
}

// Empty lines are kept, so an index here matches the line number less one: "a\n\nb" gives "a", ""
// and "b".
std::vector<std::string> WorkDir::Lines(const std::string& name) const {
  const std::string text = Read(name);
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Skips the LF of a CR LF pair, which would otherwise add an empty line after each real one.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Keeps a last line that has no line end; text that closes with one adds no empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Empty entries still produce a line end, which the formats below rely on, since a value is known
// by its line number.
std::string JoinedLines(const std::vector<std::string>& lines, const std::string& lineEnd) {
  std::string text;
  for (const auto& line : lines) text += line + lineEnd;
  return text;
}

std::vector<std::string> ConfigLines::Lines() const {
  return {bbsName, line2,     dropfilePath, ansiBulletin, plainBulletin, port,
          irq,     useFossil, flowControl,  line10,       purgeDays};
}

std::string WriteConfig(const WorkDir& dir, const ConfigLines& config, const std::string& name) {
  return dir.WriteLines(name, config.Lines());
}

std::string DropfileName(DropfileFormat format) {
  switch (format) {
    case DropfileFormat::ChainTxt: return "CHAIN.TXT";
    case DropfileFormat::DoorSys: return "DOOR.SYS";
    case DropfileFormat::Dorinfo: return "DORINFO1.DEF";
    case DropfileFormat::CallinfoBbs: return "CALLINFO.BBS";
    case DropfileFormat::InfoBbs: return "INFO.BBS";
    case DropfileFormat::SfdoorDat: return "SFDOORS.DAT";
    case DropfileFormat::PcboardSys: return "PCBOARD.SYS";
    case DropfileFormat::Door32Sys: return "DOOR32.SYS";
  }
  // Reached only by a value outside the enumerators. Without a default label the compiler can warn
  // when a new format has no case.
  return "DOOR.SYS";
}

namespace {

// Whole minutes, rounded down: 3599 seconds give 59, and anything under a minute gives 0.
std::string Minutes(const Caller& c) { return std::to_string(c.seconds / 60); }

// `text` cut or padded with blanks to `width`.
std::string Field(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

}  // namespace

// In the line formats position is everything: adding or dropping an entry shifts all values after
// it. The caller's fields vary and the rest is fixed filler.
std::string DropfileText(DropfileFormat format, const Caller& c, const std::string& lineEnd) {
  const auto Join = [&lineEnd](const std::vector<std::string>& lines) { return JoinedLines(lines, lineEnd); };
  switch (format) {
    case DropfileFormat::ChainTxt:
      return Join({"1", c.Name(), c.Name(), "", "30", "M", "0", "01/01/26", "80", "25", "100", "0", "0",
                   c.ansi ? "1" : "0", c.local ? "0" : "1", std::to_string(c.seconds), "C:\\BBS\\GFILES\\",
                   "C:\\BBS\\DATA\\", "LOG.TXT", c.local ? "0" : c.baud, c.local ? "0" : "1", "Harness BBS",
                   "Sysop"});
    case DropfileFormat::DoorSys:
      return Join({c.local ? "COM0:" : "COM1:", c.baud, "8", "1", "N", "Y", "Y", "Y", "Y", c.Name(),
                   "Springfield", "555-0100", "555-0101", "", "100", "12", "01-01-26",
                   std::to_string(c.seconds), Minutes(c), c.ansi ? "GR" : "NG", "25", "N", "1", "1",
                   "12-31-99", "1", "Z", "0", "0", "0", "9999"});
    case DropfileFormat::Dorinfo:
      return Join({"Harness BBS", "THE", "SYSOP", c.local ? "COM0" : "COM1", c.baud + " BAUD,N,8,1", "0",
                   c.firstName, c.lastName, "Springfield", c.ansi ? "1" : "0", "100", Minutes(c), "-1"});
    case DropfileFormat::CallinfoBbs:
      // Real writers put the logon count on line 22 and LOCAL/REMOTE on 28.
      return Join({c.Name(), c.baud, "Springfield", "100", Minutes(c), c.ansi ? "COLOR" : "MONO", "SECRET",
                   "1", "0", "12:00", "01-01-26", "60", "0", "0", "0", "0", "555-0100", "01-01-26", "N",
                   "Y", "Y", "12", "0", "0", "0", "N", "8N1", c.local ? "LOCAL" : "REMOTE", "0", "0", "0"});
    case DropfileFormat::InfoBbs:
      return Join({c.Name(), c.baud, "1", "100", c.local ? "TRUE" : "FALSE", "Springfield", Minutes(c),
                   c.ansi ? "TRUE" : "FALSE"});
    case DropfileFormat::SfdoorDat:
      return Join({"1", c.Name(), "SECRET", c.firstName, c.baud, c.local ? "0" : "1", Minutes(c),
                   "12:00", "C:\\BBS", c.ansi ? "TRUE" : "FALSE", "100", "0", "0", "60", "0", "0"});
    case DropfileFormat::PcboardSys: {
      // Positions 1-128; the minutes at 110-111 as a 16-bit little-endian
      // number, as real PCBoard writes them.
      std::string block = Field("-1 0 -1", 11);             // 1-11
      block += c.ansi ? 'Y' : 'N';                         // 12
      block += Field("", 6);                               // 13-18
      block += Field(c.local ? "LOCAL" : c.baud, 5);       // 19-23
      block += Field("", 85 - 24);                         // 24-84
      block += Field(c.Name(), 25);                        // 85-109
      const int minutes = c.seconds / 60;
      // Low byte first: 3600 seconds are 60 minutes, bytes 60 and 0; 18000 seconds are 300
      // minutes, bytes 0x2C and 0x01.
      block += static_cast<char>(minutes & 0xFF);          // 110
      block += static_cast<char>((minutes >> 8) & 0xFF);   // 111
      block += Field("", 126 - 112);                       // 112-125
      block += c.local ? '0' : '1';                        // 126
      block += Field("", 128 - 126);                       // 127-128
      // The fields add up to 128 bytes. The block has no lines, so lineEnd plays no part.
      return block;
    }
    case DropfileFormat::Door32Sys:
      // A local caller gets type 0 and baud 0 whatever commType and baud say, but commHandle is
      // written as given.
      return Join({std::to_string(c.local ? 0 : c.commType), std::to_string(c.commHandle),
                   c.local ? "0" : c.baud, c.software, "1", c.realName.empty() ? c.Name() : c.realName,
                   c.firstName, "100", Minutes(c), c.ansi ? "1" : "0", "1"});
  }
  return "";
}

std::string WriteDropfile(const WorkDir& dir, DropfileFormat format, const Caller& caller,
                          const std::string& name) {
  // An empty name selects the format's usual one. DropfileText is called without a line end, so
  // its CR LF default applies.
  return dir.Write(name.empty() ? DropfileName(format) : name, DropfileText(format, caller));
}

}  // namespace harness
