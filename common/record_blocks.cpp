// The plan of a pass over a file of fixed-size records, block by block.
#include "common/record_blocks.h"

// Splits a file into blocks by arithmetic alone: PlanRecordBlocks fixes the number of whole
// records, and each NextRecordBlock call moves the same struct on.
RecordBlocks PlanRecordBlocks(long long length, std::size_t recordSize) {
  RecordBlocks blocks;
  blocks.RecordSize = recordSize;
  blocks.Records = (recordSize == 0 || length <= 0) ? 0 : length / static_cast<long long>(recordSize);
  return blocks;
}

bool NextRecordBlock(RecordBlocks& blocks) {
  // Count still describes the previous block here, 0 at the first call. With 2,500 records, First
  // runs 0, 1024, 2048 and Count 1024, 1024, 452.
  blocks.First += static_cast<long long>(blocks.Count);
  const long long left = blocks.Records - blocks.First;
  blocks.Count = left <= 0 ? 0 : (left < static_cast<long long>(RecordsPerBlock) ? static_cast<std::size_t>(left)
                                                                                : RecordsPerBlock);
  blocks.Offset = blocks.First * static_cast<long long>(blocks.RecordSize);
  blocks.Bytes = blocks.Count * blocks.RecordSize;
  return blocks.Count > 0;
}

std::size_t BlockBufferSize(const RecordBlocks& blocks) { return RecordsPerBlock * blocks.RecordSize; }
