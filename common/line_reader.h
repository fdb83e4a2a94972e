// Reading a text file line by line, with any line end (CR LF, LF or CR), only
// as far as the lines asked for: a twelfth line of a configuration or the rest
// of a huge jackpot file is never read.
#pragma once
#include <string>

#include "platform/files.h"

struct LineReader {
  const File* file = nullptr;
  long long length = -1;      // file length, learnt on the first read
  long long offset = 0;       // next byte of the file to fetch
  std::string buffer;         // fetched, not yet handed out
  std::size_t start = 0;      // first byte of `buffer` not handed out
};

void StartLines(LineReader& reader, const File& file);
// The next line without its line end; error 62 when the file has no more
// lines. A failing call changes nothing, so it can simply be made again.
int ReadTextLine(LineReader& reader, std::string& line);
