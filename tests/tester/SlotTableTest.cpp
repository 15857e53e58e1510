/*
 * Checks SlotTable, which stores objects and hands out a SlotId of slot index and generation for
 * each. Find and Take accept an id only while its slot still holds the object the id was issued
 * for. A freed slot is reused with a different generation, so stale ids find nothing. Freed slots
 * are reused oldest first before new slots are added.
 */
#include "base/SlotTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tester::SlotId;
using tester::SlotTable;

TEST(SlotTable, AnIdFindsOnlyTheObjectItWasGivenFor) {
    SlotTable<std::unique_ptr<std::string>> table;
    SlotId a = table.Add(std::make_unique<std::string>("a"));
    SlotId b = table.Add(std::make_unique<std::string>("b"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(**table.Find(a), "a");
    EXPECT_EQ(**table.Find(b), "b");

    // a's slot serves c now: a's id finds nothing, c's id finds c.
    ASSERT_TRUE(table.Take(a).has_value());
    SlotId c = table.Add(std::make_unique<std::string>("c"));
    // c reuses the slot that Take freed, but with a new generation, which is what makes a's id
    // stale.
    EXPECT_EQ(c.slot, a.slot);
    EXPECT_NE(c.generation, a.generation);
    EXPECT_EQ(table.Find(a), nullptr);
    EXPECT_FALSE(table.Take(a).has_value());
    EXPECT_EQ(**table.Find(c), "c");
    EXPECT_EQ(table.Size(), 2u);
}

// None of these ids may name the live object, including generation 0 of its own slot and the
// generation after its own.
TEST(SlotTable, IdsThatNameNothing) {
    SlotTable<int> table;
    SlotId live = table.Add(7);
    struct Case {
        const char* name;
        SlotId id;
    } cases[] = {
        {"default id", SlotId{}},
        {"slot never used", SlotId{5, 1}},
        {"generation 0 of a used slot", SlotId{live.slot, 0}},
        {"a later generation", SlotId{live.slot, live.generation + 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table.Find(c.id), nullptr) << c.name;
        EXPECT_FALSE(table.Take(c.id).has_value()) << c.name;
    }
    EXPECT_EQ(*table.Find(live), 7);
}

// Slots 0, 1 and 2 are filled, then 2 is freed before 0. Adds therefore get 2, then 0, and only
// then a new slot 3.
TEST(SlotTable, TheOldestFreedSlotIsReusedFirst) {
    SlotTable<int> table;
    std::vector<SlotId> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(table.Add(i));
    }
    table.Take(ids[2]);
    table.Take(ids[0]);
    EXPECT_EQ(table.Add(10).slot, ids[2].slot);
    EXPECT_EQ(table.Add(11).slot, ids[0].slot);
    EXPECT_EQ(table.Add(12).slot, 3u);
}

TEST(SlotTable, TakeIfMovesMatchingObjectsOutAndFreesTheirSlots) {
    SlotTable<int> table;
    SlotId one = table.Add(1);
    SlotId two = table.Add(2);
    SlotId three = table.Add(3);
    std::vector<int> out;
    // TakeIf moves the odd values out in slot order (1 then 3) and frees their slots. ForEach then
    // visits only the object left.
    table.TakeIf([](int v) { return v % 2 == 1; }, out);
    EXPECT_EQ(out, (std::vector<int>{1, 3}));
    EXPECT_EQ(table.Find(one), nullptr);
    EXPECT_EQ(table.Find(three), nullptr);
    EXPECT_EQ(*table.Find(two), 2);
    std::vector<int> seen;
    table.ForEach([&](SlotId id, int v) {
        EXPECT_EQ(id, two);
        seen.push_back(v);
    });
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(table.Size(), 1u);
}

}  // namespace
