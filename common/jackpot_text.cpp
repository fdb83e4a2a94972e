// The jackpot read from the first line of JACKPOT.DVL.
#include "common/jackpot_text.h"

#include "common/numbers.h"

JackpotLine ParseJackpotLine(const std::string& line) {
  JackpotLine parsed;
  parsed.Item = line.substr(0, line.find(','));
  parsed.Amount = TextToNumber(parsed.Item);
  parsed.Fits = FitsInt32(parsed.Amount);
  return parsed;
}
