// Line-by-line reading of the game's text files.
#include "common/line_reader.h"

#include <algorithm>

#include "platform/errors.h"

namespace {

constexpr long long ChunkSize = 65536;

// Fetches the next chunk into the buffer; `more` is false at end of file.
int Fetch(LineReader& reader, bool& more) {
  if (reader.length < 0) {
    long long length = 0;
    if (int error = FileLength(*reader.file, length)) return error;
    reader.length = length;
  }
  more = reader.offset < reader.length;
  if (!more) return 0;
  const long long count = std::min(ChunkSize, reader.length - reader.offset);
  std::string chunk(static_cast<std::size_t>(count), '\0');
  if (int error = FileReadAt(*reader.file, reader.offset, chunk.data(), chunk.size())) return error;
  if (reader.start > 0) {
    reader.buffer.erase(0, reader.start);
    reader.start = 0;
  }
  reader.buffer += chunk;
  reader.offset += count;
  return 0;
}

}  // namespace

void StartLines(LineReader& reader, const File& file) {
  reader = LineReader{};
  reader.file = &file;
}

int ReadTextLine(LineReader& reader, std::string& line) {
  std::size_t scan = reader.start;
  for (;;) {
    const std::size_t end = reader.buffer.find_first_of("\r\n", scan);
    if (end != std::string::npos) {
      std::size_t next = end + 1;
      if (reader.buffer[end] == '\r') {
        // A CR at the end of what was fetched may be the first half of CR LF.
        if (next == reader.buffer.size()) {
          const std::size_t kept = end - reader.start;
          bool more = false;
          if (int error = Fetch(reader, more)) return error;
          if (more) {
            scan = reader.start + kept;
            continue;
          }
        }
        if (next < reader.buffer.size() && reader.buffer[next] == '\n') ++next;
      }
      line = reader.buffer.substr(reader.start, end - reader.start);
      reader.start = next;
      return 0;
    }
    const std::size_t kept = reader.buffer.size() - reader.start;
    bool more = false;
    if (int error = Fetch(reader, more)) return error;
    if (!more) {
      if (kept == 0) return ErrPastEnd;
      // A last line without a line end.
      line = reader.buffer.substr(reader.start);
      reader.start = reader.buffer.size();
      return 0;
    }
    scan = reader.start + kept;
  }
}
