/*
 * Fixes how TList stores, searches, sorts and enumerates its elements, and how
 * MathUtils::StableSort orders a vector. The central distinction is between the count and the
 * buffer: Count says which slots are elements, but the indexer accepts any slot of the buffer, so
 * tests can look at freed and stale slots. Clear resets only the count, Release also drops the
 * buffer, and ToArray trims the buffer and shares it until the list grows. The sort tests record
 * comparer calls as well as results, because which pairs are compared, and in what order, is part
 * of the expected behaviour.
 */
#include "fixedmath/MathUtils.h"
#include "fixedmath/TList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

using MOBA::MathUtils;
using MOBA::TList;

namespace {

// An element whose equality looks at the key only, so tests can tell which
// of several equal elements an operation picked.
struct Keyed {
    // The zero defaults make an empty or cleared slot recognisable: its tag reads 0, while the
    // stored elements use other tags where that matters.
    int32_t key = 0;
    int32_t tag = 0;
    friend bool operator==(const Keyed& a, const Keyed& b) { return a.key == b.key; }
};

std::vector<int32_t> Elements(const TList<int32_t>& list) {
    std::vector<int32_t> out;
    // Stops at Count, because the indexer would go on to return stale slots without an error.
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

TList<int32_t>* Filled(TList<int32_t>& list, std::initializer_list<int32_t> values) {
    // Going through Add leaves a new short list with a 32-slot buffer, which is why tests can read
    // slots behind its last element.
    for (int32_t v : values) list.Add(v);
    return &list;
}

// The capacity is visible through the indexer: it accepts exactly the slots
// of the buffer.
bool HasSlot(const TList<int32_t>& list, int32_t i) {
    try {
        (void)list[i];
        return true;
    } catch (const OutOfRangeError&) {
        return false;
    }
}

// A positive result means that a belongs after b. Comparing instead of subtracting keeps the sign
// right for values far apart, where a - b would overflow.
int32_t Ascending(int32_t a, int32_t b) { return a > b ? 1 : (a < b ? -1 : 0); }

}  // namespace

TEST(TListTest, BufferStartsAbsentThenGrowsFrom32ByDoubling) {
    TList<int32_t> list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(HasSlot(list, 0));

    struct Step {
        int32_t adds;
        int32_t capacity;
    };
    // The adds are running totals, not increments: the 33rd element is the first that does not fit
    // in 32 slots and doubles the buffer to 64.
    const Step steps[] = {{1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}};
    int32_t added = 0;
    for (const Step& s : steps) {
        while (added < s.adds) list.Add(added++);
        // Accepting the last slot and refusing the next one fixes the capacity exactly.
        EXPECT_TRUE(HasSlot(list, s.capacity - 1)) << s.adds;
        EXPECT_FALSE(HasSlot(list, s.capacity)) << s.adds;
        EXPECT_FALSE(HasSlot(list, -1));
        EXPECT_EQ(list.Size(), s.adds);
    }
    // Growth keeps every element in place.
    for (int32_t i = 0; i < added; ++i) ASSERT_EQ(list[i], i);
}

TEST(TListTest, InsertOutsideTheElementsAppendsAndInsideShiftsUp) {
    struct Case {
        std::string name;
        int32_t index;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"negative", -1, {10, 20, 30, 99}},
        {"at count", 3, {10, 20, 30, 99}},
        {"past count", 8, {10, 20, 30, 99}},
        {"front", 0, {99, 10, 20, 30}},
        {"middle", 1, {10, 99, 20, 30}},
        {"before last", 2, {10, 20, 99, 30}},
    };
    for (const Case& c : cases) {
        TList<int32_t> list;
        Filled(list, {10, 20, 30});
        list.Insert(c.index, 99);
        EXPECT_EQ(Elements(list), c.expected) << c.name;
    }

    // Inserting into an absent buffer and into a full one grows it first.
    TList<int32_t> fresh;
    fresh.Insert(5, 7);
    EXPECT_EQ(Elements(fresh), std::vector<int32_t>{7});
    TList<int32_t> full;
    for (int32_t i = 0; i < 32; ++i) full.Add(i);
    // The buffer is full at 32, so it must grow to 64 before the shift; otherwise the last
    // element, 31, would have no slot 32 to move into.
    full.Insert(0, -1);
    EXPECT_EQ(full.Count(), 33);
    EXPECT_EQ(full[0], -1);
    EXPECT_EQ(full[32], 31);
    EXPECT_TRUE(HasSlot(full, 63));
}

TEST(TListTest, ToArrayHandsOutTheTrimmedBufferItself) {
    TList<int32_t> empty;
    EXPECT_EQ(empty.ToArray(), nullptr);
    EXPECT_FALSE(HasSlot(empty, 0));

    // An emptied list gives up its buffer as well.
    TList<int32_t> cleared;
    Filled(cleared, {1, 2});
    cleared.Clear();
    // Trimming to a count of 0 leaves no buffer at all, so the result is null rather than an empty
    // array, and the slots Clear had kept are gone.
    EXPECT_EQ(cleared.ToArray(), nullptr);
    EXPECT_FALSE(HasSlot(cleared, 0));

    TList<int32_t> list;
    Filled(list, {1, 2, 3});
    const TList<int32_t>::Array array = list.ToArray();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(*array, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(HasSlot(list, 3));

    // Shared both ways until the list grows.
    list[0] = 9;
    EXPECT_EQ((*array)[0], 9);
    (*array)[2] = 7;
    EXPECT_EQ(list[2], 7);
    list.RemoveAt(0);
    // Removal shifts {9, 2, 7} down to {2, 7} and clears the freed slot, and the array shows each
    // of these writes because it is the list's own buffer.
    EXPECT_EQ(*array, (std::vector<int32_t>{2, 7, 0}));
    list.Add(5);  // fills the trimmed buffer: no growth yet
    EXPECT_EQ((*array)[2], 5);
    EXPECT_EQ(list.ToArray(), array);  // full: nothing to trim

    // A fourth element does not fit in three slots. The list moves to a new buffer of 32, not 6,
    // and from here on the array keeps its old contents while the list changes alone.
    list.Add(6);
    EXPECT_TRUE(HasSlot(list, 31));
    EXPECT_FALSE(HasSlot(list, 32));
    list[0] = 100;
    EXPECT_EQ((*array)[0], 2);
    EXPECT_EQ(Elements(list), (std::vector<int32_t>{100, 7, 5, 6}));
}

TEST(TListTest, ClearKeepsStaleSlotsAndReleaseDropsTheBuffer) {
    TList<int32_t> list;
    Filled(list, {4, 5, 6});
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Pop goes by the count, so it returns the default value and not the stale 6, which is still
    // in its slot afterwards.
    EXPECT_EQ(list.Pop(), 0);
    EXPECT_EQ(list[0], 4);
    EXPECT_EQ(list[2], 6);
    list[1] = 8;  // a stale slot can be written without an error
    EXPECT_EQ(list[1], 8);
    EXPECT_FALSE(list.Contains(4));
    EXPECT_EQ(list.IndexOf(4), -1);

    list.Release();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(HasSlot(list, 0));
    EXPECT_THROW(list[0] = 1, OutOfRangeError);
    EXPECT_EQ(list.Pop(), 0);
    EXPECT_FALSE(list.Remove(4));
    // With no buffer to shift this must do nothing, and the Add that follows must create a new
    // one.
    list.RemoveAt(0);
    list.Add(3);
    EXPECT_EQ(Elements(list), std::vector<int32_t>{3});
}

TEST(TListTest, PopTakesTheLastElementAndClearsItsSlot) {
    TList<int32_t> list;
    Filled(list, {1, 2, 3});
    EXPECT_EQ(list.Pop(), 3);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[2], 0);
    EXPECT_EQ(list.Pop(), 2);
    EXPECT_EQ(list.Pop(), 1);
    // Popping an empty list returns the default and must not push the count below 0, which the
    // next line checks.
    EXPECT_EQ(list.Pop(), 0);
    EXPECT_EQ(list.Count(), 0);

    TList<Keyed> keyed;
    EXPECT_EQ(keyed.Pop().tag, 0);
}

TEST(TListTest, SearchAndRemovalUseTheElementsEqualityAndTakeTheFirstMatch) {
    TList<Keyed> list;
    for (Keyed k : {Keyed{1, 10}, Keyed{2, 20}, Keyed{1, 30}, Keyed{3, 40}}) list.Add(k);

    EXPECT_TRUE(list.Contains(Keyed{1, 0}));
    EXPECT_EQ(list.IndexOf(Keyed{1, 0}), 0);
    EXPECT_EQ(list.IndexOf(Keyed{3, 0}), 3);
    EXPECT_EQ(list.IndexOf(Keyed{4, 0}), -1);
    EXPECT_FALSE(list.Contains(Keyed{4, 0}));

    // The tag 99 plays no part in the match. Tags 10 and 30 both have key 1, and the first of them
    // goes, leaving 20, 30 and 40 in order.
    EXPECT_TRUE(list.Remove(Keyed{1, 99}));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0].tag, 20);
    EXPECT_EQ(list[1].tag, 30);
    EXPECT_EQ(list[2].tag, 40);
    EXPECT_EQ(list[3].tag, 0);  // the freed slot at the end is cleared
    EXPECT_FALSE(list.Remove(Keyed{4, 0}));
    EXPECT_EQ(list.Count(), 3);

    // Object references: an absent reference is found only by an absent one.
    int a = 0;
    int b = 0;
    TList<int*> refs;
    refs.Add(&a);
    // A null reference is an ordinary element that takes up a slot, so it is found at index 1 and
    // can be removed once.
    refs.Add(nullptr);
    refs.Add(&b);
    EXPECT_EQ(refs.IndexOf(nullptr), 1);
    EXPECT_TRUE(refs.Remove(nullptr));
    EXPECT_EQ(refs.Count(), 2);
    EXPECT_EQ(refs[1], &b);
    EXPECT_FALSE(refs.Remove(nullptr));
}

TEST(TListTest, RemoveAtIgnoresIndicesOutsideTheElements) {
    struct Case {
        int32_t index;
        std::vector<int32_t> expected;
    };
    // Index 31 lies inside the 32-slot buffer but behind the count of 3, so it is ignored just
    // like -1.
    const Case cases[] = {
        {-1, {1, 2, 3}}, {3, {1, 2, 3}}, {31, {1, 2, 3}}, {0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}},
    };
    for (const Case& c : cases) {
        TList<int32_t> list;
        Filled(list, {1, 2, 3});
        list.RemoveAt(c.index);
        EXPECT_EQ(Elements(list), c.expected) << c.index;
        // The slot behind the last element reads 0 in each row: after a removal it is the freed
        // slot 2, and otherwise it is slot 3, which has not been written.
        EXPECT_EQ(list[static_cast<int32_t>(c.expected.size())], 0) << c.index;
    }
    TList<int32_t> none;
    none.RemoveAt(0);
    EXPECT_EQ(none.Count(), 0);
}

TEST(TListTest, SortComparesNeighboursLeftFirstAndRestartsBeforeTheFirstSwap) {
    TList<int32_t> list;
    Filled(list, {3, 1, 2});
    std::vector<std::pair<int32_t, int32_t>> calls;
    list.Sort([&](int32_t l, int32_t r) {
        calls.emplace_back(l, r);
        return Ascending(l, r);
    });
    EXPECT_EQ(Elements(list), (std::vector<int32_t>{1, 2, 3}));
    // The first pass swaps 3 past 1 and then past 2, giving {1, 2, 3}. The second pass finds
    // nothing to swap, which ends the sort.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{3, 1}, {3, 2}, {1, 2}, {2, 3}};
    EXPECT_EQ(calls, expected);

    // A pass records start = i - 1 at each comparison before its first swap,
    // so [1,2,3,4,6,5] (first swap at 4) is checked again from 2 on.
    TList<int32_t> late;
    Filled(late, {1, 2, 3, 4, 6, 5});
    calls.clear();
    late.Sort([&](int32_t l, int32_t r) {
        calls.emplace_back(l, r);
        return Ascending(l, r);
    });
    EXPECT_EQ(Elements(late), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    // The second pass begins with (3, 4) at index 2, so the pairs (1, 2) and (2, 3), already found
    // in order, are not compared again.
    const std::vector<std::pair<int32_t, int32_t>> expectedLate = {{1, 2}, {2, 3}, {3, 4}, {4, 6},
                                                                   {6, 5}, {3, 4}, {4, 5}, {5, 6}};
    EXPECT_EQ(calls, expectedLate);
}

TEST(TListTest, SortOfFewerThanTwoElementsNeverCallsTheComparer) {
    for (int32_t n : {0, 1}) {
        TList<int32_t> list;
        for (int32_t i = 0; i < n; ++i) list.Add(i);
        int calls = 0;
        list.Sort([&](int32_t, int32_t) {
            ++calls;
            return 0;
        });
        EXPECT_EQ(calls, 0);
        list.Sort(nullptr);  // no comparison, so no error
    }
    TList<int32_t> two;
    Filled(two, {2, 1});
    // The missing comparer is noticed only when a comparison is needed, which is before the first
    // swap, so the elements keep their places.
    EXPECT_THROW(two.Sort(nullptr), NullReferenceError);
    EXPECT_EQ(two[0], 2) << "nothing moved";
}

TEST(TListTest, SortIsStableAndMatchesAReferenceStableSort) {
    std::mt19937 rng(7);
    for (int32_t n : {2, 3, 17, 33, 100}) {
        for (int round = 0; round < 20; ++round) {
            TList<Keyed> list;
            std::vector<Keyed> reference;
            for (int32_t i = 0; i < n; ++i) {
                // Five possible keys force many equal elements, and the tag records the original
                // position, so matching tags prove stability. The fixed seed repeats the same
                // lists on each run, and 33 elements take the list past its first 32 slots.
                const Keyed k{static_cast<int32_t>(rng() % 5), i};
                list.Add(k);
                reference.push_back(k);
            }
            list.Sort([](Keyed l, Keyed r) { return l.key - r.key; });
            std::stable_sort(reference.begin(), reference.end(),
                             [](const Keyed& l, const Keyed& r) { return l.key < r.key; });
            ASSERT_EQ(list.Count(), n);
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_EQ(list[i].key, reference[static_cast<std::size_t>(i)].key) << n << " " << i;
                ASSERT_EQ(list[i].tag, reference[static_cast<std::size_t>(i)].tag) << n << " " << i;
            }
        }
    }
}

TEST(TListTest, SortFinishesTheWorstOrderAndStopsOnAComparerThatOrdersBothWays) {
    // Descending order needs the most passes a consistent comparer can need.
    TList<int32_t> list;
    for (int32_t i = 40; i > 0; --i) list.Add(i);
    list.Sort(Ascending);
    for (int32_t i = 0; i < 40; ++i) ASSERT_EQ(list[i], i + 1);

    TList<int32_t> looping;
    Filled(looping, {1, 2, 3, 4});
    // This comparer calls for a swap at each pair, so no pass ends clean and the sort needs its
    // own limit to finish. The resulting order is left open; sorting a copy checks only that no
    // element was lost or doubled.
    looping.Sort([](int32_t, int32_t) { return 1; });
    std::vector<int32_t> left = Elements(looping);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(TListTest, EnumerationIsLazyAndSeesTheListAsItChanges) {
    TList<int32_t> list;
    Filled(list, {1, 2});
    std::vector<int32_t> seen;
    auto e = list.GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    seen.push_back(e.Current());
    // The element is added while the walk stands on the first one, and the walk still reaches it.
    list.Add(3);
    while (e.MoveNext()) seen.push_back(e.Current());
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
    list.Add(4);
    EXPECT_FALSE(e.MoveNext());  // ended stays ended
    e.Dispose();
    EXPECT_THROW(e.Reset(), InvalidOperationError);

    // Clear or Release ends the walk at its next step.
    for (bool release : {false, true}) {
        TList<int32_t> l;
        Filled(l, {1, 2, 3});
        auto walk = l.GetEnumerator();
        ASSERT_TRUE(walk.MoveNext());
        if (release) {
            l.Release();
        } else {
            l.Clear();
        }
        EXPECT_FALSE(walk.MoveNext()) << release;
        // The walk has ended for good, so an element added afterwards does not bring it back to
        // life.
        l.Add(5);
        EXPECT_FALSE(walk.MoveNext()) << release;
    }

    // The buffer is looked for at the first step, not at creation.
    TList<int32_t> late;
    auto before = late.GetEnumerator();
    late.Add(8);
    ASSERT_TRUE(before.MoveNext());
    EXPECT_EQ(before.Current(), 8);
    TList<int32_t> never;
    auto empty = never.GetEnumerator();
    // The first step finds no buffer and ends the walk, unlike the case above, where the element
    // arrived before that step.
    EXPECT_FALSE(empty.MoveNext());
    never.Add(1);
    EXPECT_FALSE(empty.MoveNext());

    std::vector<int32_t> ranged;
    for (int32_t v : list) ranged.push_back(v);
    EXPECT_EQ(ranged, (std::vector<int32_t>{1, 2, 3, 4}));
    for (int32_t v : never) ranged.push_back(v);
    EXPECT_EQ(ranged.size(), 5u);
}

TEST(MathUtilsStableSortTest, MovesEachElementInFrontOfTheFirstThatBelongsAfterIt) {
    using Pair = std::pair<char, int32_t>;
    // The element a moves in front of b, while c compares equal to b and therefore stays behind
    // it.
    std::vector<Pair> list = {{'b', 2}, {'a', 1}, {'c', 2}};
    MathUtils::StableSort(list, [](Pair l, Pair r) { return l.second - r.second; });
    EXPECT_EQ(list, (std::vector<Pair>{{'a', 1}, {'b', 2}, {'c', 2}}));

    // Each element costs as many comparisons as it has predecessors.
    std::vector<int32_t> numbers = {5, 3, 9, 1, 1, 7};
    int calls = 0;
    MathUtils::StableSort(numbers, [&](int32_t l, int32_t r) {
        ++calls;
        return Ascending(l, r);
    });
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 1, 3, 5, 7, 9}));
    // For six elements that is 0 + 1 + 2 + 3 + 4 + 5 = 15, so the search through the predecessors
    // does not stop early once the place is found.
    EXPECT_EQ(calls, 15);

    std::vector<int32_t> one = {1};
    // A single element needs no comparison, so a missing comparer goes unnoticed here, while two
    // elements raise the error.
    MathUtils::StableSort(one, nullptr);
    std::vector<int32_t> two = {2, 1};
    EXPECT_THROW(MathUtils::StableSort(two, nullptr), NullReferenceError);
}

TEST(MathUtilsStableSortTest, MatchesAReferenceStableSort) {
    std::mt19937 rng(11);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::pair<int32_t, int32_t>> list;
        const int32_t n = static_cast<int32_t>(rng() % 40);
        for (int32_t i = 0; i < n; ++i) list.emplace_back(static_cast<int32_t>(rng() % 6), i);
        auto reference = list;
        MathUtils::StableSort(list, [](std::pair<int32_t, int32_t> l, std::pair<int32_t, int32_t> r) {
            return l.first - r.first;
        });
        std::stable_sort(reference.begin(), reference.end(),
                         [](const auto& l, const auto& r) { return l.first < r.first; });
        // The second member is the original position, so comparing whole pairs checks the order of
        // equal keys too. The list length ranges from 0 to 39.
        ASSERT_EQ(list, reference);
    }
}
