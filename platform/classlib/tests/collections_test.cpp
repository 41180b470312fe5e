/*
 * Exercises the list, array and string map containers: each test builds a container, edits it at
 * both ends, by position or by index, and checks the contents, counts and null positions that
 * result. Walk turns a string list into a vector by stepping POSITION values from the head, so a
 * whole list can be compared in one expectation. One list test uses a block size of 3 and frees
 * slots across blocks before reusing them. The map test checks that keys keep their case, that
 * SetAt replaces a value, and the order in which keys are walked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/classlib/array.h"
#include "platform/classlib/lists.h"
#include "platform/classlib/string_map.h"

namespace {

// GetNext returns the element at pos and moves pos on, leaving it null after the tail, so the loop
// stops there; an empty list gives a null head position and an empty vector.
std::vector<CString> Walk(const CStringList& list) {
    std::vector<CString> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
    return out;
}

TEST(ListTest, AddsWalksAndRemoves) {
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(u"b");
    list.AddTail(u"c");
    list.AddHead(u"a");
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetHead(), u"a");
    EXPECT_EQ(list.GetTail(), u"c");
    EXPECT_EQ(Walk(list), (std::vector<CString>{u"a", u"b", u"c"}));

    // The position of "b" stays valid while nodes are inserted on both sides of it, which the two
    // inserts that follow rely on.
    POSITION b = list.Find(u"b");
    ASSERT_NE(b, nullptr);
    list.InsertBefore(b, u"ab");
    list.InsertAfter(b, u"bc");
    EXPECT_EQ(Walk(list), (std::vector<CString>{u"a", u"ab", u"b", u"bc", u"c"}));
    list.SetAt(b, u"B");
    // At this point the list is a, ab, B, bc, c, so index 1 is "ab"; removing it and then the head
    // and tail leaves B, bc.
    list.RemoveAt(list.FindIndex(1));
    EXPECT_EQ(list.RemoveHead(), u"a");
    EXPECT_EQ(list.RemoveTail(), u"c");
    EXPECT_EQ(Walk(list), (std::vector<CString>{u"B", u"bc"}));
    EXPECT_EQ(list.Find(u"zz"), nullptr);
    // With two elements left, index 2 is one past the end and -1 is below the start, and both give
    // null rather than a node.
    EXPECT_EQ(list.FindIndex(2), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    // Backwards from the tail.
    std::vector<CString> back;
    // GetPrev returns the element and steps back, giving null once the head has been returned.
    for (POSITION pos = list.GetTailPosition(); pos;) back.push_back(list.GetPrev(pos));
    EXPECT_EQ(back, (std::vector<CString>{u"bc", u"B"}));
    list.RemoveAll();
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(ListTest, NodesOutlastTheirBlock) {
    // More nodes than a block of 3, removed in an order that frees slots
    // across blocks, then reused: every value stays where it was put.
    CPtrList list(3);
    std::vector<int> values(20);
    for (int& v : values) list.AddTail(&v);
    // Indices shift after each removal: removing index 0 drops values[0], then index 1 is
    // values[2], and so on, so the ten removals take the even entries 0 to 18 and leave the odd
    // ones 1 to 19.
    for (int i = 0; i < 10; ++i) list.RemoveAt(list.FindIndex(i));  // every other one
    // Each AddHead goes in front of the last one, so the head walk reads values[4] down to
    // values[0] and then the ten odd entries, 15 in all.
    for (int i = 0; i < 5; ++i) list.AddHead(&values[size_t(i)]);
    ASSERT_EQ(list.GetCount(), 15);
    POSITION pos = list.GetHeadPosition();
    for (int i = 4; i >= 0; --i) EXPECT_EQ(list.GetNext(pos), &values[size_t(i)]);
    for (int i = 1; i < 20; i += 2) EXPECT_EQ(list.GetNext(pos), &values[size_t(i)]);
    EXPECT_EQ(pos, nullptr);
}

TEST(ListTest, ObListHoldsWithoutOwning) {
    struct CItem : CObject {};
    // a and b are locals, so the list may only point at them; if the list freed them, they would
    // be released twice when the test ends.
    CItem a, b;
    CObList list(10);
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.Find(&b), list.GetTailPosition());
    EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CObList)));
}

TEST(ArrayTest, GrowsInsertsAndRemoves) {
    CArray<int, int> a;
    EXPECT_EQ(a.GetUpperBound(), -1);
    // Add returns the index of the new element, which is the old size.
    EXPECT_EQ(a.Add(10), 0);
    EXPECT_EQ(a.Add(30), 1);
    a.InsertAt(1, 20);
    a.InsertAt(5, 99);  // past the end: the gap filled with zeros
    // After InsertAt(1, 20) the array is 10, 20, 30; inserting at 5 grows it to six, with indices
    // 3 and 4 set to 0 and 99 at 5.
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[3], 0);
    // Removing two elements from index 3 drops the zeros and leaves 10, 20, 30, 99; SetAtGrow(5,
    // 7) then grows the array to six, with index 4 filled with 0.
    a.RemoveAt(3, 2);
    a.SetAtGrow(5, 7);
    std::vector<int> got(a.GetData(), a.GetData() + a.GetSize());
    EXPECT_EQ(got, (std::vector<int>{10, 20, 30, 99, 0, 7}));
    a.SetAt(0, 1);
    // ElementAt returns a reference, so += changes the stored 20 to 21 in place.
    a.ElementAt(1) += 1;
    EXPECT_EQ(a.GetAt(0), 1);
    EXPECT_EQ(a[1], 21);
    a.SetSize(2);
    EXPECT_EQ(a.GetSize(), 2);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());

    CStringArray names;
    names.Add(u"one");
    names.Add(CString(u"two"));
    EXPECT_EQ(names.GetCount(), 2);
    EXPECT_EQ(names[1], u"two");
}

TEST(StringMapTest, LooksUpSetsAndWalksInKeyOrder) {
    CMapStringToString map(10);
    map.SetAt(u"Notes", u"\\Windows\\notes.exe");
    map[u"Calc"] = u"\\Windows\\calc.exe";
    // Setting a key that is already present replaces its value, so the count stays at 2.
    map.SetAt(u"Notes", u"\\Windows\\pword.exe");  // replaces
    CString value(u"unchanged");
    // A failed Lookup leaves the output argument as it was.
    EXPECT_FALSE(map.Lookup(u"notes", value));  // keys keep their case
    EXPECT_EQ(value, u"unchanged");
    EXPECT_TRUE(map.Lookup(u"Notes", value));
    EXPECT_EQ(value, u"\\Windows\\pword.exe");
    EXPECT_EQ(map.GetCount(), 2);

    std::vector<CString> keys;
    // GetNextAssoc fills in the key and the value and advances pos, which is null after the last
    // pair; Calc comes first even though Notes was inserted first.
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString key, v;
        map.GetNextAssoc(pos, key, v);
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<CString>{u"Calc", u"Notes"}));
    EXPECT_TRUE(map.RemoveKey(u"Calc"));
    // RemoveKey returns true only when the key was present, so a second removal of the same key
    // returns false.
    EXPECT_FALSE(map.RemoveKey(u"Calc"));
    map.RemoveAll();
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

}  // namespace
