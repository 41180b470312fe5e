// The locale tables behind locale.h (internal to the kernel library).
#pragma once
#include <cstddef>
#include <span>

#include "platform/base/types.h"
#include "platform/kernel/locale_items.h"

namespace nls::detail {

struct LocaleItem {
    LCTYPE type;
    const char16_t* text;
};

struct LocaleTable {
    LCID lcid;
    const LocaleItem* items;
    size_t count;
    // Month names as they stand after a day number ("5 января"); null when the
    // language uses the plain names there too.
    const char16_t* const* genitiveMonths;
    const char16_t* era;
};

const LocaleTable* FindTable(LCID lcid);
std::span<const LocaleTable> AllTables();
// The item's text in the table, or null.
const char16_t* FindItem(const LocaleTable& table, LCTYPE type);

}  // namespace nls::detail
