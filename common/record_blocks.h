// Passes over a file of fixed-size records, a block of records at a time, so
// memory stays the same whatever the number of players. Every pass over
// DRAVLEN.USR plans its blocks here: the game's purge, search, save and
// ranking (73-byte records) and RECSHIFT's checks and conversion (72 or 73).
//
// The plan only says which bytes to read; each caller reads them its own way
// (the game under its error guards, RECSHIFT with its own messages):
//
//   RecordBlocks blocks = PlanRecordBlocks(length, UserRecordSize);
//   std::vector<char> buffer(BlockBufferSize(blocks));
//   while (NextRecordBlock(blocks)) {
//     read blocks.Bytes bytes at blocks.Offset into buffer;
//     record i (0 to blocks.Count - 1) is at buffer + i * blocks.RecordSize,
//     record number blocks.First + i + 1 of the file;
//   }
#pragma once
#include <cstddef>

// Records per block: 73 KB of the user file at a time.
constexpr std::size_t RecordsPerBlock = 1024;

struct RecordBlocks {
  std::size_t RecordSize = 0;  // bytes of one record: 73, or 72 in an old file
  long long Records = 0;       // whole records in the file; an incomplete one at the end is never read
  long long First = 0;         // the current block's first record, counted from 0
  std::size_t Count = 0;       // records in the current block (0 before the first)
  long long Offset = 0;        // the current block's first byte in the file
  std::size_t Bytes = 0;       // bytes of the current block
};

// The blocks of a file of `length` bytes holding records of `recordSize`
// bytes, before the first block.
RecordBlocks PlanRecordBlocks(long long length, std::size_t recordSize);
// Moves on to the next block; false (and Count 0) once every record has
// been covered.
bool NextRecordBlock(RecordBlocks& blocks);
// The bytes a buffer needs for the largest block.
std::size_t BlockBufferSize(const RecordBlocks& blocks);
