// The command line of dravlen-odds and the jackpot file it reads.
//
// Bad input is refused before anything is computed, with a message that
// names what was wrong: a table that silently used the wrong amounts would
// be worse than none.
#include <cctype>

#include "common/jackpot_text.h"
#include "common/numbers.h"
#include "common/text.h"
#include "game/poker/pay_table.h"
#include "platform/files.h"
#include "tools/odds/tool.h"

namespace {

// Turns the argument list into an OddsOptions and, separately, fetches the jackpot from the game's
// own file. ParseOptions walks the arguments once, takes values through OptionValue and checks
// them with helpers built on AllDigits and ParseCount. Rules that need the whole command line,
// such as a pay table for a machine nobody asked for, wait until that loop has ended. The first
// failure fills error and returns false, and options may be half filled by then. ReadJackpotFile
// treats a missing file as a normal outcome and reports it through found.
bool AllDigits(const std::string& text) {
  // Without this an empty text would pass, since the loop would find nothing to object to.
  if (text.empty()) return false;
  // The cast matters for bytes above 127: as a negative char they would be outside what isdigit
  // accepts.
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A whole number from 0 to `limit`, digits only.
bool ParseCount(const std::string& text, unsigned long long limit, unsigned long long& value) {
  // Nineteen digits always fit in 64 bits (9999999999999999999 is below 18446744073709551615), so
  // stoull cannot throw. Leading zeros count towards the length.
  if (!AllDigits(text) || text.size() > 19) return false;
  value = std::stoull(text);
  // value is already overwritten when the limit refuses it, so callers must look at the result
  // first.
  return value <= limit;
}

// Writes jackpot only on success; each of the three refusals has its own message.
bool ParseJackpotValue(const std::string& text, long long& jackpot, std::string& error) {
  // "-5" gets this message, while "-" and "-5x" fall through to the next one, because what follows
  // the sign is empty or not all digits.
  if (!text.empty() && text[0] == '-' && AllDigits(text.substr(1))) {
    error = "the jackpot cannot be negative (" + text + ")";
    return false;
  }
  if (!AllDigits(text)) {
    error = "the jackpot must be a whole number of dollars, not \"" + text + "\"";
    return false;
  }
  unsigned long long value = 0;
  // The digits are known to be good here, so a failure can only mean the number is too large or
  // too long.
  if (!ParseCount(text, static_cast<unsigned long long>(MaxJackpot), value)) {
    error = "a jackpot of " + text + " is beyond what the game can hold (at most " +
            std::to_string(MaxJackpot) + ")";
    return false;
  }
  jackpot = static_cast<long long>(value);
  return true;
}

// Gives 0 to 5 for A to F in either case and -1 for anything else; callers use the result as an
// array index, so they must test for -1 first.
int MachineIndex(char letter) {
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (c < 'A' || c > 'F') return -1;
  return c - 'A';
}

// Keeps empty pieces: "5,,3" gives "5", "" and "3", and an empty text gives one empty piece. The
// result is therefore never empty, which is why ParsePayTable can read parts[0] unchecked.
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(at, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// Fills the Pay entry of one machine. A bad amount leaves that entry partly written with Given
// already set, so the caller has to stop on false.
bool ParsePayTable(const std::string& text, OddsOptions& options, std::string& error) {
  size_t eq = text.find('=');
  // The sign must be the second character, so "AB=1" (found at 2) and a text without "=" are both
  // refused before the letter is looked at.
  if (eq != 1 || MachineIndex(text[0]) < 0) {
    error = "--paytable wants a machine letter A-F, \"=\" and the amounts per coin, as in "
            "A=250,50,25,9,6,4,3,2,1 (got \"" + text + "\")";
    return false;
  }
  char variant = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  int index = variant - 'A';
  PayOverride& pay = options.Pay[index];
  // The letter is in upper case by now, so "a=" after "A=" counts as a repeat.
  if (pay.Given) {
    error = std::string("--paytable given twice for machine ") + variant;
    return false;
  }
  const PayTable* table = PayTableFor(variant);
  std::vector<std::string> items = Split(text.substr(2), ',');
  if (static_cast<int>(items.size()) != table->Lines) {
    error = std::string("machine ") + variant + " has " + std::to_string(table->Lines) +
            " pay lines; --paytable gave " + std::to_string(items.size()) + " amounts";
    return false;
  }
  pay.Given = true;
  pay.Lines = table->Lines;
  for (int l = 0; l < table->Lines; ++l) {
    std::vector<std::string> parts = Split(items[static_cast<size_t>(l)], '/');
    unsigned long long perCoin = 0, five = 0;
    std::string where = std::string("--paytable ") + variant + ", line " + std::to_string(l + 1);
    if (parts.size() > 2 || !ParseCount(parts[0], MaxLineAmount, perCoin)) {
      error = where + ": \"" + items[static_cast<size_t>(l)] +
              "\" is not an amount (whole dollars per coin from 0 to " +
              std::to_string(MaxLineAmount) + ", optionally /the five-coin amount)";
      return false;
    }
    pay.PerCoin[l] = static_cast<long long>(perCoin);
    // -1 means that no five-coin amount was given. It cannot be mistaken for an entered one, since
    // ParseCount yields nothing below 0.
    pay.FiveCoins[l] = -1;
    if (parts.size() == 2) {
      if (table->Line[l].FiveCoins == PayJackpot) {
        error = where + " pays the jackpot with five coins; it takes no five-coin amount";
        return false;
      }
      // This amount is for all five coins together, hence five times the per-coin limit.
      if (!ParseCount(parts[1], MaxLineAmount * 5, five)) {
        error = where + ": \"" + parts[1] + "\" is not a five-coin amount";
        return false;
      }
      pay.FiveCoins[l] = static_cast<long long>(five);
    }
  }
  return true;
}

// The value of "--name=value" or of "--name value".
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                 std::string& value, bool& matched, std::string& error) {
  // False means an error only. An argument that is some other option returns true with matched
  // false, so callers test both.
  const std::string& arg = args[i];
  matched = false;
  if (arg == name) {
    matched = true;
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return false;
    }
    // Moves the caller's index too, so its loop does not read the value again as an argument. The
    // next word is taken whatever it looks like: "--jackpot --json" yields "--json", which then
    // fails as a number.
    value = args[++i];
    return true;
  }
  // The "=" is part of the comparison, so "--jackpots=5" does not pass for "--jackpot".
  if (arg.compare(0, name.size() + 1, name + "=") == 0) {
    matched = true;
    value = arg.substr(name.size() + 1);
    return true;
  }
  return true;
}

}  // namespace

// A repeated --jackpot, --threads, --simulate or --seed overwrites the earlier value, and --help
// does not end the loop, so a bad argument after it is still an error.
bool ParseOptions(const std::vector<std::string>& args, OddsOptions& options,
                  std::string& error) {
  bool chosen[6] = {};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    bool matched = false;
    // After good options too; as the first word main answers them before
    // anything is parsed.
    if (arg == "-h" || arg == "--help") {
      options.Help = true;
      continue;
    }
    if (arg == "--version") {
      options.Version = true;
      continue;
    }
    if (arg == "--json") {
      options.Json = true;
      continue;
    }
    if (arg == "--break-even") {
      options.BreakEven = true;
      continue;
    }
    if (arg == "--no-progress") {
      options.NoProgress = true;
      continue;
    }
    if (!OptionValue(args, i, "--jackpot", value, matched, error)) return false;
    if (matched) {
      if (!ParseJackpotValue(value, options.Jackpot, error)) return false;
      options.JackpotGiven = true;
      continue;
    }
    if (!OptionValue(args, i, "--threads", value, matched, error)) return false;
    if (matched) {
      unsigned long long n = 0;
      // ParseCount accepts 0, so zero threads are refused separately.
      if (!ParseCount(value, 1024, n) || n == 0) {
        error = "--threads wants a number of threads from 1 to 1024, not \"" + value + "\"";
        return false;
      }
      options.Threads = static_cast<int>(n);
      continue;
    }
    if (!OptionValue(args, i, "--simulate", value, matched, error)) return false;
    if (matched) {
      unsigned long long n = 0;
      if (!ParseCount(value, MaxSimulate, n) || n == 0) {
        error = "--simulate wants a number of gambles from 1 to " + std::to_string(MaxSimulate) +
                ", not \"" + value + "\"";
        return false;
      }
      options.Simulate = n;
      continue;
    }
    if (!OptionValue(args, i, "--seed", value, matched, error)) return false;
    if (matched) {
      unsigned long long n = 0;
      // All bits set means no limit beyond the nineteen digits ParseCount allows.
      if (!ParseCount(value, ~0ULL, n)) {
        error = "--seed wants a whole number, not \"" + value + "\"";
        return false;
      }
      options.Seed = n;
      continue;
    }
    if (!OptionValue(args, i, "--paytable", value, matched, error)) return false;
    if (matched) {
      if (!ParsePayTable(value, options, error)) return false;
      continue;
    }
    // Comes after all known options, so a mistyped one is reported as an option and not as odd
    // machine letters.
    if (!arg.empty() && arg[0] == '-') {
      error = "unknown option \"" + arg + "\" (see --help)";
      return false;
    }
    // An empty word would slip through the letter loop unnoticed and, alone on the line, end up
    // selecting all six machines.
    if (arg.empty()) {
      error = "an empty machine name (machines are A to F)";
      return false;
    }
    // One word may name several machines: "ace" chooses A, C and E.
    for (char c : arg) {
      int index = MachineIndex(c);
      if (index < 0) {
        error = std::string("unknown machine \"") + c + "\" in \"" + arg +
                "\" (machines are A to F)";
        return false;
      }
      chosen[index] = true;
    }
  }
  // Rebuilt from the flags, so order and repeats vanish: "CA a" becomes "AC".
  options.Machines.clear();
  for (int m = 0; m < 6; ++m)
    if (chosen[m]) options.Machines += static_cast<char>('A' + m);
  if (options.Machines.empty()) options.Machines = "ABCDEF";
  // Has to wait for the full list, because the machine letters may come after --paytable.
  for (int m = 0; m < 6; ++m) {
    char letter = static_cast<char>('A' + m);
    if (options.Pay[m].Given && options.Machines.find(letter) == std::string::npos) {
      error = std::string("--paytable replaces machine ") + letter +
              "'s amounts, but machine " + letter + " is not among those asked for (" +
              options.Machines + ")";
      return false;
    }
  }
  if (options.Simulate > 0 && options.Machines.find('F') == std::string::npos) {
    error = "--simulate measures machine F's Double Down, but F is not among the machines asked for";
    return false;
  }
  return true;
}

// True with found false means there is no file and jackpot is untouched; path is set in every
// case, for the messages.
bool ReadJackpotFile(long long& jackpot, bool& found, std::string& path, std::string& error) {
  found = false;
  path = GameFilePath("JACKPOT.DVL");
  if (!PathExists(path)) return true;
  found = true;
  if (!IsRegularFile(path)) {
    error = path + " is not a file; give the jackpot with --jackpot N";
    return false;
  }
  std::string content;
  int failure = ReadWholeFile(path, Share::DenyNone, content);
  if (failure != 0) {
    error = "cannot read " + path + " (error " + std::to_string(failure) +
            "); give the jackpot with --jackpot N";
    return false;
  }
  std::vector<std::string> lines = SplitLines(content);
  if (lines.empty()) {
    error = path + " is empty (the game stops on such a file); give the jackpot with --jackpot N";
    return false;
  }
  // The first item of line 1, as the game reads it.
  const JackpotLine jackpotLine = ParseJackpotLine(lines[0]);
  const std::string item = Trimmed(jackpotLine.Item);
  // The game would read a number from the front of anything; this tool takes
  // only an amount and nothing else, so a damaged file is noticed.
  std::string digits = item;
  // One sign is removed for the shape test only, so "-5" counts as a number here and is refused
  // below as negative, while "--5" fails here.
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits = digits.substr(1);
  size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  // "12", "12." and "12.50" pass; ".5" fails because its whole part is empty, and "12abc" because
  // of its letters.
  bool number = AllDigits(whole) && (point == std::string::npos || fraction.empty() ||
                                     AllDigits(fraction));
  if (!number) {
    error = path + " does not hold a jackpot amount (its first item is \"" + item +
            "\"); give the jackpot with --jackpot N";
    return false;
  }
  if (jackpotLine.Amount < 0) {
    error = path + " holds a negative jackpot (" + item + "); give the jackpot with --jackpot N";
    return false;
  }
  if (!jackpotLine.Fits) {
    error = path + " holds a jackpot beyond what the game can hold (" + item +
            "); give the jackpot with --jackpot N";
    return false;
  }
  jackpot = RoundToWhole(jackpotLine.Amount);
  return true;
}
