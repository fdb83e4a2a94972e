// The plan of every pass over the user file: which records each block holds
// and which bytes to read for it, for both record sizes; and the fields a
// pass reads in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/record_blocks.h"
#include "common/user_record.h"

namespace {

struct Block {
  long long first;
  std::size_t count;
  long long offset;
  std::size_t bytes;
  bool operator==(const Block&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Block& b) {
  return out << "{first " << b.first << ", count " << b.count << ", offset " << b.offset << ", bytes " << b.bytes
             << "}";
}

std::vector<Block> Walk(long long length, std::size_t size) {
  RecordBlocks blocks = PlanRecordBlocks(length, size);
  std::vector<Block> seen;
  while (NextRecordBlock(blocks)) seen.push_back({blocks.First, blocks.Count, blocks.Offset, blocks.Bytes});
  EXPECT_EQ(blocks.Count, 0u) << "no block is left current after the last";
  EXPECT_FALSE(NextRecordBlock(blocks)) << "a finished plan stays finished";
  return seen;
}

struct PlanCase {
  const char* name;
  long long length;
  std::size_t size;
  long long records;
  std::vector<Block> blocks;
};

const PlanCase PlanCases[] = {
    {"EmptyFile", 0, 73, 0, {}},
    {"LessThanOneRecord", 72, 73, 0, {}},
    {"OneRecord", 73, 73, 1, {{0, 1, 0, 73}}},
    // An incomplete record at the end is never read.
    {"ThreeRecordsAndStrayBytes", 3 * 73 + 5, 73, 3, {{0, 3, 0, 219}}},
    {"ExactlyOneBlock", 1024 * 73, 73, 1024, {{0, 1024, 0, 1024 * 73}}},
    {"OneRecordPastABlock", 1025 * 73, 73, 1025, {{0, 1024, 0, 1024 * 73}, {1024, 1, 1024 * 73, 73}}},
    // RECSHIFT's old layout: the same blocks, 72 bytes a record.
    {"OldRecordsInThreeBlocks",
     2049 * 72 + 71,
     72,
     2049,
     {{0, 1024, 0, 1024 * 72}, {1024, 1024, 1024 * 72, 1024 * 72}, {2048, 1, 2048 * 72, 72}}},
    // A 73-byte file of 72 records is 73 old records long: the size decides.
    {"SameBytesAsOldRecords", 72 * 73, 72, 73, {{0, 73, 0, 73 * 72}}},
};

class RecordBlockPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RecordBlockPlan, CoversEveryWholeRecordOnce) {
  const PlanCase& c = GetParam();
  EXPECT_EQ(PlanRecordBlocks(c.length, c.size).Records, c.records);
  EXPECT_EQ(Walk(c.length, c.size), c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Files, RecordBlockPlan, ::testing::ValuesIn(PlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordBlocks, TheBufferHoldsTheLargestBlock) {
  EXPECT_EQ(BlockBufferSize(PlanRecordBlocks(1, 73)), RecordsPerBlock * 73);
  EXPECT_EQ(BlockBufferSize(PlanRecordBlocks(1 << 30, 72)), RecordsPerBlock * 72);
}

std::string Encoded(const UserRecord& record) {
  char bytes[UserRecordSize];
  EncodeUserRecord(record, bytes);
  return std::string(bytes, UserRecordSize);
}

TEST(RecordFields, ReadInPlaceAsDecoded) {
  UserRecord record;
  record.Name = "CAROL";
  record.LastPlayed = "07-14-1996";
  record.Money = -1520;
  record.Deleted = 'N';
  std::string bytes = Encoded(record);
  EXPECT_EQ(std::string(RecordName(bytes.data()), 50), "CAROL" + std::string(45, ' '));
  EXPECT_EQ(std::string(RecordDate(bytes.data()), 10), "07-14-1996");
  EXPECT_EQ(RecordMoney(bytes.data()), -1520);
  EXPECT_EQ(RecordDeletedFlag(bytes.data()), 'N');
  EXPECT_FALSE(RecordDeleted(bytes.data()));
  MarkRecordDeleted(bytes.data());
  EXPECT_TRUE(RecordDeleted(bytes.data()));
  EXPECT_EQ(DecodeUserRecord(bytes.data()).Deleted, 'Y');
  // Only 'Y' is a free slot; any other byte is a record in use.
  bytes[72] = 'y';
  EXPECT_FALSE(RecordDeleted(bytes.data()));
}

TEST(RecordFields, AVisitChangesNeitherTheStoredNameNorTheFlag) {
  UserRecord stored;
  stored.Name = "john doe";
  stored.LastPlayed = "01-01-2020";
  stored.Money = 10;
  stored.TotalHands = 100;
  stored.HandsToday = 5;
  std::string bytes = Encoded(stored);
  bytes[72] = 'x';  // an odd flag of an old file: in use, and kept

  UserRecord visit;
  visit.Name = "JOHN DOE";
  visit.LastPlayed = "12-24-2026";
  visit.Money = 2147483647;
  visit.TotalHands = 107;
  visit.HandsToday = 7;
  visit.Deleted = 'N';
  EncodeVisitFields(visit, bytes.data());

  UserRecord expected = visit;
  expected.Name = "john doe";
  expected.Deleted = 'x';
  EXPECT_EQ(bytes, Encoded(expected));
}

}  // namespace
