// The list view's items and columns, apart from the window: storage, state
// bits, sorted insertion, finding and moving through them, and what an item
// shows where the parent keeps it (a callback text or image, the callback
// mask's state bits, every text of owner data): asked of the parent
// (LVN_GETDISPINFOW) as it is read. The window asks the parent before it
// changes anything here (listview_items.cpp).
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/controls/listview.h"

namespace controls::listview {

struct Item {
    std::u16string text;
    bool textCallback = false;  // LPSTR_TEXTCALLBACKW: the parent gives the text
    int image = 0;              // I_IMAGECALLBACK: the parent gives the image
    LPARAM param = 0;
    UINT state = 0;  // LVIS_ bits, the state image and the overlay
    int indent = 0;
    std::vector<std::u16string> subTexts;  // by sub-item, [0] unused
    std::vector<bool> subCallback;
    bool placed = false;  // moved by LVM_SETITEMPOSITION (icon views)
    POINT position{};
};

struct Column {
    std::u16string text;
    int fmt = LVCFMT_LEFT;
    int width = 60;
    int subItem = 0;
    int image = -1;
};

// The items of one list. With owner data only the count and the states are
// kept; everything else comes from the parent.
class Items {
public:
    // `owner` is the list view window, whose parent is asked.
    explicit Items(HWND owner) : owner_(owner) {}

    int Count() const { return ownerData_ ? ownerCount_ : int(items_.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    void SetOwnerData(bool on) { ownerData_ = on; }
    bool OwnerData() const { return ownerData_; }
    // Owner data: the number of items (the states of removed ones are dropped).
    void SetCount(int n);

    // Stored items; must be Valid and not owner data.
    Item& At(int i) { return items_[size_t(i)]; }
    const Item& At(int i) const { return items_[size_t(i)]; }

    UINT State(int i) const;
    void SetState(int i, UINT state);
    // The program's value of item i; 0 for owner data or no such item.
    LPARAM Param(int i) const { return ownerData_ || !Valid(i) ? 0 : items_[size_t(i)].param; }

    // What item i shows: its text (sub-item `sub`), image and state, each
    // from the parent where it keeps it. A text the parent answers with
    // LVIF_DI_SETITEM is stored from then on.
    std::u16string Text(int i, int sub);
    int Image(int i);
    UINT ShownState(int i);
    // The state bits the parent keeps for every item (LVM_SETCALLBACKMASK).
    UINT CallbackMask() const { return callbackMask_; }
    void SetCallbackMask(UINT mask) { callbackMask_ = mask; }

    // Where an item with `text` goes in a sorted list (after its equals).
    int SortedPlace(const std::u16string& text, bool descending) const;
    void Insert(int at, Item item);
    void Erase(int i);
    void Clear();

    // The first item from `start` (exclusive; -1 from the start) whose state
    // has every bit of `mask`, or -1.
    int NextWithState(int start, UINT mask) const;
    int CountWithState(UINT mask) const;
    // The first item after `start` (-1, or any index outside the list: from
    // the first) whose text starts with (or, exact, equals) `text`, ignoring
    // case, or whose parameter is `param`; -1 when none.
    int FindText(int start, const std::u16string& text, bool exact, bool wrap) const;
    int FindParam(int start, LPARAM param, bool wrap) const;
    // Reorders stored items by the program's comparison of their values; the
    // order of equals is kept.
    bool Sort(PFNLVCOMPARE compare, LPARAM data);
    // Reorders stored items by their texts, ignoring case; equals keep their order.
    void Resort(bool descending);

private:
    template <typename Match>
    int FindFrom(int start, bool wrap, Match match) const;
    // Stores a text the parent gave for good (LVIF_DI_SETITEM).
    void Keep(int i, int sub, const std::u16string& text);

    HWND owner_;
    UINT callbackMask_ = 0;
    bool ownerData_ = false;
    int ownerCount_ = 0;
    // A deque: a long list grows without moving every row it holds.
    std::deque<Item> items_;
    std::vector<UINT> ownerStates_;  // owner data: each item's state
};

}  // namespace controls::listview
