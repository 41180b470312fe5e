// The texts Beamery lists and logs, from their inputs alone.
#include <gtest/gtest.h>

#include "obex/beamery.h"
#include "platform/base/text.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

namespace beamery {
namespace {

// The two transport GUIDs differ in one digit only. The cases show kBt labelled "(BT)" and kIr
// "(IRDA)". kPush alone gives "<IB:YES> <FB:NO>"; adding kBrowse turns FB to YES.
constexpr char16_t kBt[] = u"{30A7BC03-59B6-40BB-AA2B-89EB49EF274E}";
constexpr char16_t kIr[] = u"{30A7BC02-59B6-40BB-AA2B-89EB49EF274E}";
constexpr char16_t kPush[] = u"{00001105-0000-1000-8000-00805f9b34fb}";
constexpr char16_t kBrowse[] = u"{00001106-0000-1000-8000-00805f9b34fb}";

// The VARIANT owns a new BSTR copy of `s`; whoever ends up holding it must VariantClear it.
VARIANT Text(const std::u16string& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s.c_str());
    return v;
}
// A device whose interface is in `language` (Russian, the texts' own, unless
// told otherwise), whatever a fresh device chose.
struct Interface {
    // `dev` is constructed before this body runs, so the language goes into the temporary device's
    // registry. The destructor body closes the registry before `dev` is destroyed.
    explicit Interface(DWORD language = 1049) { registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language); }
    ~Interface() { registry::CloseForTesting(); }
    device::ScopedTempDevice dev;
};

VARIANT Number(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}
// A VT_EMPTY VARIANT stands for a property the device does not have.
VARIANT Empty() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

TEST(DeviceEntryText, FollowsServicesThenPortThenNothing) {
    Interface russian;
    struct Case {
        VARIANT transport, port, services;
        bool update;
        const char16_t* expected;  // null: not listed
    };
    const std::u16string both = std::u16string(kBrowse) + u";" + kPush;
    // Services decide when present: a service list without kPush, or an empty one, is not listed.
    // With no services, a numeric port gives "name:port (transport)". A missing or text port shows
    // "<unk>", unless `update` is set: then a text port is shown as is, and a missing port yields
    // the unknown-type text. A transport that is missing or not a known GUID is never listed.
    Case cases[] = {
        {Text(kBt), Number(1), Text(both), false, u"name <IB:YES> <FB:YES>"},
        {Text(kBt), Number(1), Text(kPush), false, u"name <IB:YES> <FB:NO>"},
        {Text(kBt), Number(1), Text(u"{00001101-0000-1000-8000-00805f9b34fb}"), false, nullptr},
        {Text(kBt), Number(1), Text(u""), false, nullptr},
        {Text(kIr), Number(650), Empty(), false, u"name:650 (IRDA)"},
        {Text(kBt), Number(650), Empty(), false, u"name:650 (BT)"},
        {Text(kIr), Empty(), Empty(), false, u"name:<unk> (IRDA)"},
        {Text(kIr), Text(u"p"), Empty(), false, u"name:<unk> (IRDA)"},
        {Text(kIr), Text(u"p"), Empty(), true, u"name:p (IRDA)"},
        {Text(kIr), Empty(), Empty(), true, u"Неизвестный тип по"},
        {Text(u"not a guid"), Number(650), Empty(), false, nullptr},
        {Empty(), Number(650), Empty(), false, nullptr},
    };
    for (Case& c : cases) {
        DeviceProperties d{Text(u"name"), c.transport, c.port, c.services};
        std::optional<std::u16string> text = DeviceEntryText(d, c.update);
        if (c.expected) {
            EXPECT_EQ(text, std::u16string(c.expected));
        } else {
            EXPECT_FALSE(text) << Utf16ToUtf8(*text);
        }
        // `d` received bitwise copies of the case's VARIANTs, so clearing these frees each BSTR
        // exactly once. The cases are not read again afterwards.
        for (VARIANT* v : {&d.name, &d.transport, &d.port, &d.serviceUuid}) VariantClear(v);
    }
}

TEST(PercentLine, CountsInSixtyFourBitsAndEndsInAPercentSign) {
    Interface russian;
    struct Case {
        uint64_t sent, size;
        const char16_t* figure;
    };
    // The last two cases exceed 32 bits: 5,000,000,000 of 5,368,709,120 is 0.931…, which truncates
    // to 93. A zero size counts as fully sent instead of dividing.
    const Case cases[] = {
        {5000, 12000, u"41"},
        {10000, 12000, u"83"},
        {12000, 12000, u"100"},
        {0, 0, u"100"},                               // an empty file is all sent
        {5'000'000'000ull, 5'368'709'120ull, u"93"},  // past 32 bits
        {5'368'709'120ull, 5'368'709'120ull, u"100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PercentLine(c.sent, c.size), std::u16string(u"          Отправка 1 файла ") + c.figure + u" %");
}

TEST(InboxLine, AddsADotPerObjectAndStartsAgainAfterNineteen) {
    Interface russian;
    // The dot count runs 1 to 19 and then starts over, with none only for zero: 19 gives 19, 20
    // gives 1, 38 gives 19, 39 gives 1.
    const std::pair<uint64_t, size_t> cases[] = {{0, 0}, {1, 1}, {19, 19}, {20, 1}, {21, 2}, {38, 19}, {39, 1}};
    for (const auto& [count, dots] : cases)
        EXPECT_EQ(InboxLine(count), u"         Принят 1 файл" + std::u16string(dots, u'.')) << count;
}

TEST(LogLines, SpeakTheInterfacesLanguage) {
    Interface english(1033);
    // The English lines also differ in punctuation: a colon before the figure.
    EXPECT_EQ(PercentLine(1, 2), u"          Sending 1 file: 50 %");
    EXPECT_EQ(InboxLine(2), u"         Received 1 file..");
}

TEST(ObjectName, IsTheLastPartOrTheWholePath) {
    EXPECT_EQ(ObjectName(u"\\My Documents\\a.txt"), u"a.txt");
    EXPECT_EQ(ObjectName(u"a.txt"), u"a.txt");
    // A path ending in a separator is returned whole rather than as an empty name.
    EXPECT_EQ(ObjectName(u"\\My Documents\\"), u"\\My Documents\\");
}

TEST(ReadFolderSetting, KeepsOnlyShortTextValues) {
    device::ScopedTempDevice dev;
    EXPECT_EQ(ReadFolderSetting(u"RequestDir"), u"\\");  // no key
    registry::WriteString(HKEY_LOCAL_MACHINE, kFolderKey, u"RequestDir", u"\\Temp");
    EXPECT_EQ(ReadFolderSetting(u"RequestDir"), u"\\Temp");
    // 259 units and the zero: 520 bytes, one too many.
    registry::WriteString(HKEY_LOCAL_MACHINE, kFolderKey, u"RequestDir", std::u16string(259, u'x'));
    EXPECT_EQ(ReadFolderSetting(u"RequestDir"), u"\\");
    // 258 units plus the zero make 518 bytes, under the limit, so the value is kept whole.
    registry::WriteString(HKEY_LOCAL_MACHINE, kFolderKey, u"RequestDir", std::u16string(258, u'x'));
    EXPECT_EQ(ReadFolderSetting(u"RequestDir"), std::u16string(258, u'x'));
    // A value that is not text falls back to "\" just like a missing key.
    registry::WriteDword(HKEY_LOCAL_MACHINE, kFolderKey, u"StorageDir", 5);
    EXPECT_EQ(ReadFolderSetting(u"StorageDir"), u"\\");
}

}  // namespace
}  // namespace beamery
