// Lumo in both interface languages: every text, menu and dialog of the
// resource script has its Russian variant, so a Russian device shows no
// English left over.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/model/strings.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/resource.h"
#include "platform/kernel/resource_templates.h"
#include "platform/kernel/testing.h"
#include "sheetapp/window/resources.h"

namespace {

void SwitchInterface(DWORD language) {
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language), ERROR_SUCCESS);
}

struct Variant {
    std::map<UINT, std::u16string> strings;
    std::map<UINT, const void*> templates;     // menus and dialogs, by id
    std::map<UINT, std::vector<UINT>> shapes;  // their items' ids and kinds, in order
};

// A menu's items, pop-ups with theirs, as ids and kinds in order.
void AddShape(std::vector<UINT>& shape, const MenuItemTemplate* items, UINT count) {
    for (UINT i = 0; i < count; ++i) {
        shape.push_back(items[i].id);
        shape.push_back(items[i].flags & (kMenuItemPopup | kMenuItemSeparator));
        if (items[i].children) AddShape(shape, items[i].children, items[i].childCount);
        shape.push_back(0xFFFFFFFF);  // the end of a pop-up
    }
}

// What the lookups give in the current interface language, over the ids
// the script uses (sheetapp/res/ids.h: 104 to 4015).
Variant Lookups() {
    Variant v;
    for (UINT id = 1; id < 5000; ++id) {
        if (std::u16string text = LoadStringText(lumoResourceModule(), id); !text.empty()) v.strings[id] = text;
        if (const MenuTemplate* menu = FindMenuTemplate(lumoResourceModule(), id)) {
            v.templates[id] = menu;
            AddShape(v.shapes[id], menu->items, menu->count);
        }
        if (const DialogTemplate* dialog = FindDialogTemplate(lumoResourceModule(), id)) {
            v.templates[id] = dialog;
            for (UINT i = 0; i < dialog->count; ++i) v.shapes[id].push_back(UINT(dialog->items[i].id));
        }
    }
    return v;
}

TEST(LumoLanguages, EveryTextMenuAndDialogHasItsRussianVariant) {
    device::ScopedTempDevice dev;
    SwitchInterface(0x409);
    const Variant english = Lookups();
    SwitchInterface(0x419);
    const Variant russian = Lookups();
    SwitchInterface(0);
    ASSERT_GT(english.strings.size(), 150u);
    ASSERT_GT(english.templates.size(), 40u);
    // The texts that read the same in both: the header and footer codes.
    const std::set<UINT> same = {2599, 2600, 2601};
    for (const auto& [id, text] : english.strings) {
        ASSERT_TRUE(russian.strings.count(id)) << id;
        EXPECT_EQ(russian.strings.at(id) == text, same.count(id) == 1) << id;
    }
    // A menu or dialog the Russian variant lacked would be the English one.
    for (const auto& [id, found] : english.templates) EXPECT_NE(russian.templates.at(id), found) << id;
    // Each has the items of the English one: a command or control added to
    // one language only is missing in the other.
    for (const auto& [id, shape] : english.shapes) EXPECT_EQ(russian.shapes.at(id), shape) << id;
}

// The engine's texts (error boxes, undo descriptions, function help, the new
// sheet's name) go through the same lookup: none is left in English, and each
// keeps the placeholders its caller formats.
TEST(LumoLanguages, EveryEngineTextHasItsRussianVariant) {
    device::ScopedTempDevice dev;
    const auto lookups = [] {
        std::map<UINT, std::u16string> strings;
        for (UINT id = 1; id < 6000; ++id) {
            if (std::u16string text = EngineString(id); !text.empty()) strings[id] = text;
        }
        return strings;
    };
    SwitchInterface(0x409);
    const auto english = lookups();
    SwitchInterface(0x419);
    const auto russian = lookups();
    SwitchInterface(0);
    ASSERT_GT(english.size(), 300u);
    const auto placeholders = [](const std::u16string& s) { return std::count(s.begin(), s.end(), u'%'); };
    for (const auto& [id, text] : english) {
        ASSERT_TRUE(russian.count(id)) << id;
        EXPECT_NE(russian.at(id), text) << id;
        EXPECT_EQ(placeholders(russian.at(id)), placeholders(text)) << id;
    }
}

}  // namespace
