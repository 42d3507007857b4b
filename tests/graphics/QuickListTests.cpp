/*
 * Checks lists of plain pointers and lists that allocate fixed-size blocks, with their growth,
 * deletion, insertion and reuse. In a block list the slots from Count up to Capacity may still
 * hold removed blocks, and Add and Insert hand those out again before allocating; much of what is
 * tested here follows from that rule. The typed lists are then driven through scripted steps
 * beside the untyped ones, which serve as the reference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "graphics/QuickLists.h"

namespace {

using graphics::TBufList;
using graphics::TBufListOf;
using graphics::TQuickList;
using graphics::TQuickListOf;

// Turns a small number into a pointer value to store. The pointer lists only keep and compare such
// values, so nothing is read through them.
void* P(intptr_t n) { return reinterpret_cast<void*>(n); }

TEST(QuickList, GrowthRule) {
  TQuickList list;
  EXPECT_EQ(list.Items, nullptr);
  list.Add(P(1));
  EXPECT_EQ(list.Capacity, 16) << "first Add";
  // Up to 64 a step adds 16, and above that a quarter rounded down: 80 + 20 = 100, 125 + 31 = 156,
  // 156 + 39 = 195. At 64 both rules add 16.
  const int32_t expected[] = {32, 48, 64, 80, 100, 125, 156, 195};
  for (int32_t capacity : expected) {
    list.Grow();
    EXPECT_EQ(list.Capacity, capacity);
  }
  // Moving to larger arrays must carry the one entry along and leave Count alone.
  EXPECT_EQ(list.Count, 1);
  EXPECT_EQ(list[0], P(1));
}

TEST(QuickList, SetCountGrowsExactly) {
  TQuickList list;
  // An explicit count takes exactly that many slots, 20 here, and not the 32 that the growth steps
  // would reach.
  list.SetCount(20);
  EXPECT_EQ(list.Capacity, 20);
  EXPECT_EQ(list.Count, 20);
  list.SetCount(3);
  EXPECT_EQ(list.Capacity, 20) << "shrinking Count keeps the slots";
}

TEST(QuickList, DeleteOrders) {
  struct Case {
    bool keepOrder;
    int32_t index;
    std::vector<intptr_t> after;
  };
  // Without order the last entry fills the gap, so deleting index 0 of 1, 2, 3 leaves 3, 2; with
  // order the rest moves down and leaves 2, 3. At index 1 both ways give 1, 3, as the last entry
  // is also the next one.
  const Case cases[] = {
      {false, 0, {3, 2}}, {true, 0, {2, 3}},  {false, 1, {1, 3}},
      {true, 1, {1, 3}},  {false, 2, {1, 2}}, {true, 2, {1, 2}},
  };
  for (const Case& c : cases) {
    TQuickList list(c.keepOrder);
    for (intptr_t n : {1, 2, 3}) list.Add(P(n));
    list.Delete(c.index);
    ASSERT_EQ(list.Count, 2);
    for (size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(list[static_cast<int32_t>(i)], P(c.after[i])) << "keepOrder " << c.keepOrder << " index " << c.index;
  }
}

TEST(QuickList, IndexOf) {
  TQuickList list;
  for (intptr_t n : {4, 5, 4}) list.Add(P(n));
  // 4 is stored twice, and the first position is the answer.
  EXPECT_EQ(list.IndexOf(P(4)), 0);
  EXPECT_EQ(list.IndexOf(P(5)), 1);
  EXPECT_EQ(list.IndexOf(P(6)), -1);
  list.Clear();
  EXPECT_EQ(list.IndexOf(P(4)), -1);
  list.Clear();  // twice on an empty list
  // Clear gives up the array itself and does not just set Count to 0.
  EXPECT_EQ(list.Items, nullptr);
}

TEST(QuickList, CapacityBelowCountDropsTheEntriesPastIt) {
  TQuickList list;
  for (intptr_t n = 1; n <= 10; ++n) list.Add(P(n));
  list.SetCapacity(4);
  EXPECT_EQ(list.Count, 4);
  // Count and Capacity are both 4 by now, so this Add has to grow the array before it writes slot
  // 4. Had Count stayed at 10, the write would land past the end.
  list.Add(P(11));  // must stay inside the array
  EXPECT_EQ(list[4], P(11));
}

TEST(BufList, DeletingTheLastKeepsItsBlockForTheNextAdd) {
  TBufList list(sizeof(int32_t));
  auto* block = static_cast<int32_t*>(list.Add());
  *block = 1234;
  // The block moves out of the counted range but stays in its slot, so the next Add returns the
  // same address with its old contents.
  list.Delete(0);
  EXPECT_EQ(list.Count, 0);
  auto* again = static_cast<int32_t*>(list.Add());
  EXPECT_EQ(again, block);
  EXPECT_EQ(*again, 1234) << "blocks are handed out uncleared";
}

TEST(BufList, DeleteOrdersMoveTheBlockToTheFirstSpare) {
  for (const bool keepOrder : {false, true}) {
    TBufList list(8, keepOrder);
    // Braced initialisers run from left to right, so b[0] is the block in slot 0.
    void* b[3] = {list.Add(), list.Add(), list.Add()};
    list.Delete(0);
    ASSERT_EQ(list.Count, 2);
    // Starting from blocks 0, 1, 2, deleting the first leaves 1, 2 with order and 2, 1 without;
    // either way block 0 ends up in slot 2.
    if (keepOrder) {
      EXPECT_EQ(list[0], b[1]);
      EXPECT_EQ(list[1], b[2]);
    } else {
      EXPECT_EQ(list[0], b[2]);
      EXPECT_EQ(list[1], b[1]);
    }
    // Read through Items because slot 2 now lies past Count.
    EXPECT_EQ(list.Items[2], b[0]) << "the removed block is the first spare";
    EXPECT_EQ(list.Add(), b[0]);
  }
}

TEST(BufList, Insert) {
  TBufList list(8, true);
  void* a = list.Add();
  void* b = list.Add();
  void* c = list.Insert(list.Count);  // at the end: like Add
  EXPECT_EQ(list.Count, 3);
  EXPECT_EQ(list[2], c);

  // Everything moves up one slot, giving fresh, a, b, c.
  void* fresh = list.Insert(0);  // the spare slot is null: a new block
  EXPECT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh != a && fresh != b && fresh != c);
  ASSERT_EQ(list.Count, 4);
  EXPECT_EQ(list[0], fresh);
  EXPECT_EQ(list[1], a);
  EXPECT_EQ(list[3], c);

  list.Delete(3);  // c becomes the spare
  // The spare is taken from behind the counted range and the later blocks move up, giving fresh,
  // c, a, b.
  void* reused = list.Insert(1);
  EXPECT_EQ(reused, c) << "Insert hands out the spare block";
  EXPECT_EQ(list[0], fresh);
  EXPECT_EQ(list[1], c);
  EXPECT_EQ(list[2], a);
  EXPECT_EQ(list[3], b);
}

TEST(BufList, SetCountAllocatesAndKeepsSpares) {
  TBufList list(16);
  list.SetCount(3);
  EXPECT_EQ(list.Capacity, 3);
  void* blocks[3] = {list[0], list[1], list[2]};
  for (void* block : blocks) EXPECT_NE(block, nullptr);
  // Shrinking leaves the second and third block in their slots, so growing back finds the same
  // three in the same order.
  list.SetCount(1);
  list.SetCount(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i], blocks[i]);
}

TEST(BufList, WorkingSizeReachedMeansNoNewBlocks) {
  TBufList list(32);
  // A set, because deleting without order shuffles the blocks: a refill must return known blocks,
  // but not in their first order.
  std::set<void*> first;
  for (int i = 0; i < 40; ++i) first.insert(list.Add());
  void** items = list.Items;
  // Even rounds empty the list from the front and the odd one from the back, so reuse is tried
  // after both kinds of deletion.
  for (int round = 0; round < 3; ++round) {
    while (list.Count > 0) list.Delete(round % 2 == 0 ? 0 : list.Count - 1);
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(first.count(list.Add())) << "round " << round;
  }
  // The same array address shows that the slots were not reallocated either.
  EXPECT_EQ(list.Items, items);
}

TEST(BufList, SetCapacityZeroFreesEveryBlock) {
  TBufList list(64);
  // Fills each block to its full 64 bytes, so a block allocated too short would be overrun under a
  // memory checker.
  for (int i = 0; i < 5; ++i) std::memset(list.Add(), i, 64);
  list.Delete(4);
  list.Delete(0);  // two spares
  // Three blocks are in use and two are spares at this point, and both kinds have to go.
  list.SetCapacity(0);
  EXPECT_EQ(list.Items, nullptr);
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.Capacity, 0);
  list.Clear();  // on an empty list
  void* block = list.Add();
  EXPECT_NE(block, nullptr);
  // The list starts again with the first step of the growth rule.
  EXPECT_EQ(list.Capacity, 16);
}

// The typed lists run the same operations as the untyped ones side by side: the same
// capacities after every step, and the same blocks handed out again (numbered by their
// first appearance, since the addresses differ between the two lists).
struct TTypedCase {
  const char* name;
  bool keepOrder;
  // Deletes need a list that is not empty at that step, since the index is used as it is.
  const char* ops;  // a: Add, i: Insert at 0, d: Delete at 0, e: Delete the last, c: Clear
};

class TypedLists : public testing::TestWithParam<TTypedCase> {};

TEST_P(TypedLists, BehaveAsTheUntypedLists) {
  struct TBlock {
    int32_t a, b, c;
  };
  const TTypedCase& c = GetParam();
  TBufList plain(sizeof(TBlock), c.keepOrder);
  TBufListOf<TBlock> typed(c.keepOrder);
  TQuickList plainPointers(c.keepOrder);
  TQuickListOf<TBlock> typedPointers(c.keepOrder);
  // Targets for the pointer lists, which store addresses and do not allocate. After 64 additions
  // the marks repeat.
  TBlock marks[64] = {};
  int32_t added = 0;
  std::vector<const void*> plainSeen, typedSeen;
  // Gives a block the index of its first appearance, adding it when it is new: addresses A, B, A
  // become 0, 1, 0. Equal numbers from both lists then mean the same pattern of reuse.
  auto number = [](std::vector<const void*>& seen, const void* block) {
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i] == block) return static_cast<int>(i);
    seen.push_back(block);
    return static_cast<int>(seen.size() - 1);
  };
  for (const char* op = c.ops; *op; ++op) {
    SCOPED_TRACE(testing::Message() << "step " << (op - c.ops) << " '" << *op << "'");
    switch (*op) {
      case 'a':
      case 'i': {
        void* p = *op == 'a' ? plain.Add() : plain.Insert(0);
        TBlock* t = *op == 'a' ? typed.Add() : typed.Insert(0);
        EXPECT_EQ(number(typedSeen, t), number(plainSeen, p));
        TBlock* mark = &marks[added++ % 64];
        // The pointer lists get an Add for both letters; only the block lists insert at 0.
        plainPointers.Add(mark);
        typedPointers.Add(mark);
        break;
      }
      case 'd':
      case 'e': {
        // Worked out once, before the first Delete lowers plain.Count, so that all four lists drop
        // the same index.
        const int32_t at = *op == 'd' ? 0 : plain.Count - 1;
        plain.Delete(at);
        typed.Delete(at);
        plainPointers.Delete(at);
        typedPointers.Delete(at);
        break;
      }
      case 'c':
        plain.Clear();
        typed.Clear();
        plainPointers.Clear();
        typedPointers.Clear();
        // Freed addresses may be handed out again by the allocator, and differently for each list,
        // so the numbering starts afresh.
        plainSeen.clear();
        typedSeen.clear();
        break;
    }
    // Fatal, because the loop below indexes the typed list by the plain list's count.
    ASSERT_EQ(typed.Count, plain.Count);
    EXPECT_EQ(typed.Capacity, plain.Capacity);
    EXPECT_EQ(typedPointers.Capacity, plainPointers.Capacity);
    for (int32_t i = 0; i < plain.Count; ++i) {
      EXPECT_EQ(number(typedSeen, typed[i]), number(plainSeen, plain[i])) << "slot " << i;
      EXPECT_EQ(typed.IndexOf(typed[i]), i);
      EXPECT_EQ(typedPointers[i], plainPointers[i]) << "slot " << i;
      // Checked against the untyped list and not against i, since a repeated mark would be found
      // at its earlier slot. Blocks are distinct, so the line for them can expect i itself.
      EXPECT_EQ(typedPointers.IndexOf(typedPointers[i]), plainPointers.IndexOf(plainPointers[i]));
    }
  }
  EXPECT_EQ(typed.ItemSize, static_cast<int32_t>(sizeof(TBlock)));
}

// The last argument names each run after its case, so a failure shows the sequence by name and not
// by number.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TypedLists,
    testing::Values(TTypedCase{"FillDrainRefill", false, "aaaaaaaaaaaaaaaaaaaaddddddddddaaaaaaaaaaaaaaaaaaaaaaaa"},
                    TTypedCase{"OrderedDeletesAndInserts", true, "aaaadaiaeeiaadddiiiaaaaaaaaaaaaaaaaaaaaed"},
                    TTypedCase{"ClearFreesAndStartsAgain", true, "aaaaaddcaaaiid"}),
    [](const testing::TestParamInfo<TTypedCase>& param) { return param.param.name; });

}  // namespace
