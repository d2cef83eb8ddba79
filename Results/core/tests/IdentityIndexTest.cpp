#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Results/core/IdentityIndex.h"

TEST(IdentityIndex, InsertFindEraseAcrossGrowth)
{
    std::vector<std::unique_ptr<int>> keys;
    for (int i = 0; i < 5000; ++i)
        keys.push_back(std::make_unique<int>(i));
    IdentityIndex index;
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_TRUE(index.insert(keys[i].get(), i));
    EXPECT_FALSE(index.insert(keys[7].get(), 99));
    EXPECT_EQ(*index.find(keys[7].get()), 7u);
    EXPECT_FALSE(index.insert(nullptr, 1));
    EXPECT_EQ(index.find(nullptr), nullptr);

    // Erase every other key; the rest stay findable behind the erased slots, and erased keys
    // come back with their new values.
    for (size_t i = 0; i < keys.size(); i += 2)
        ASSERT_TRUE(index.erase(keys[i].get()));
    EXPECT_FALSE(index.erase(keys[0].get()));
    EXPECT_EQ(index.size(), keys.size() / 2);
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(index.contains(keys[i].get()), i % 2 == 1) << i;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < keys.size(); i += 2) {
            ASSERT_TRUE(index.insert(keys[i].get(), 1000 + i));
            ASSERT_TRUE(index.erase(keys[i].get()));
        }
    ASSERT_TRUE(index.insert(keys[4].get(), 44));
    EXPECT_EQ(*index.find(keys[4].get()), 44u);

    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_FALSE(index.contains(keys[1].get()));
    EXPECT_TRUE(index.insert(keys[1].get(), 1));
}
