// The growable array and the set of byte strings, and that the leak meter sees their blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "text/containers.h"

namespace hatchlet {
namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(GrowableArrayTest, KeepsEveryValueInOrderAcrossGrowthAndZeroesWhatResizeAdds) {
  GrowableArray<int32_t> values;
  for (int32_t i = 0; i < 1000; ++i) values.Append(i * 7);
  ASSERT_EQ(values.Count(), 1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(values[i], i * 7) << i;
  values.Resize(3);
  values.Resize(20);
  EXPECT_EQ(values[2], 14);
  for (int i = 3; i < 20; ++i) EXPECT_EQ(values[i], 0) << i;
}

TEST(GrowableArrayTest, ItsBlocksCountAsHeapInUseUntilItIsGone) {
  int32_t before = HeapInUse();
  {
    GrowableArray<uint8_t> bytes(100);
    EXPECT_GE(HeapInUse() - before, 100);
  }
  EXPECT_EQ(HeapInUse(), before);
}

TEST(ByteKeySetTest, AddsEachKeyOnceAndFindsOnlyWholeKeys) {
  const std::vector<std::string> keys = {"", "A", "AB", "ABC", "B", std::string("A\0B", 3)};
  ByteKeySet set;
  for (const std::string& k : keys) EXPECT_TRUE(set.Add(Bytes(k), k.size())) << k;
  for (const std::string& k : keys) EXPECT_FALSE(set.Add(Bytes(k), k.size())) << k;
  EXPECT_EQ(set.Count(), static_cast<int>(keys.size()));
  for (const std::string& k : keys) EXPECT_TRUE(set.Contains(Bytes(k), k.size())) << k;
  const std::vector<std::string> absent = {"ABCD", "b", "C", std::string("A\0", 2)};
  for (const std::string& k : absent) EXPECT_FALSE(set.Contains(Bytes(k), k.size())) << k;
  EXPECT_FALSE(ByteKeySet().Contains(Bytes("A"), 1));
}

// Keys whose hashes share their low bits land in one run of slots; each is still itself.
TEST(ByteKeySetTest, KeysThatCollideInTheIndexStayApartThroughRehashing) {
  std::vector<std::string> keys;
  for (int i = 0; keys.size() < 300; ++i) {
    std::string k = "/SPOOL/FIDO/JOBS/" + std::to_string(i) + ".CFG";
    if ((ByteKeySet::Hash(Bytes(k), k.size()) & 0xFF) == 0x5A) keys.push_back(k);
  }
  ByteKeySet set;
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(set.Add(Bytes(keys[i]), keys[i].size()));
    // Every key added so far is found, whatever growth moved.
    ASSERT_TRUE(set.Contains(Bytes(keys[i / 2]), keys[i / 2].size()));
  }
  for (const std::string& k : keys) EXPECT_FALSE(set.Add(Bytes(k), k.size()));
  std::string other = "/SPOOL/FIDO/JOBS/X.CFG";
  EXPECT_FALSE(set.Contains(Bytes(other), other.size()));
}

// Two keys of one length and one whole hash are still two keys.
TEST(ByteKeySetTest, KeysOfEqualHashAndLengthAreToldApartByTheirBytes) {
  const std::string a = "F10720089", b = "F11214000";
  ASSERT_EQ(ByteKeySet::Hash(Bytes(a), a.size()), ByteKeySet::Hash(Bytes(b), b.size()))
      << "find another pair of equal hash";
  ByteKeySet set;
  ASSERT_TRUE(set.Add(Bytes(a), a.size()));
  EXPECT_FALSE(set.Contains(Bytes(b), b.size()));
  EXPECT_TRUE(set.Add(Bytes(b), b.size()));
  EXPECT_EQ(set.Count(), 2);
}

}  // namespace
}  // namespace hatchlet
