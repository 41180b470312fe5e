/*
 * Keeps English and Russian texts side by side for the file and beaming commands and picks one by
 * the device's interface language. LocalizeCommandTexts rewrites menu items by command id only on
 * a Russian interface, so elsewhere menus keep the resource script's English. TextOf indexes
 * kTexts by the FileText value, so the table's rows must follow the enum's order.
 */
#include "pim/contacts/views/command_texts.h"

#include "pim/contacts/res/ids.h"
#include "platform/stores/pim_files.h"

namespace addrix {
namespace {

struct CommandText {
    UINT id;
    const char16_t *english, *russian;
};
constexpr CommandText kCommands[] = {
    {ID_IMPORT_CONTACTS, u"Import Contacts...", u"Импорт контактов..."},
    {ID_EXPORT_ALL, u"Export All Contacts...", u"Экспорт всех контактов..."},
    {ID_EXPORT_SELECTED, u"Export Selected...", u"Экспорт выбранных..."},
    {ID_SEND_INFRARED, u"Send Contacts", u"Отправить контакты"},
};

struct Text {
    const char16_t *english, *russian;
};
// In the order of FileText.
constexpr Text kTexts[] = {
    {u"Import Contacts", u"Импорт контактов"},
    {u"Export Contacts", u"Экспорт контактов"},
    {u"vCard (*.vcf)\0*.vcf\0", u"vCard (*.vcf)\0*.vcf\0"},
    {u"Contacts written: ", u"Записано контактов: "},
    {u"The file cannot be written.", u"Не удалось записать файл."},
    {u"Fail to Send Contacts via Infrared.", u"Не удалось отправить контакты."},
    {u"Importing: %d of %d", u"Импорт: %d из %d"},
};
// This catches a missing or extra row, not rows out of order.
static_assert(std::size(kTexts) == size_t(FileText::Importing) + 1);

}  // namespace

void LocalizeCommandTexts(HMENU menu) {
    if (!menu || !pimfiles::InterfaceIsRussian()) return;
    for (const CommandText& c : kCommands) ModifyMenuW(menu, c.id, MF_BYCOMMAND | MF_STRING, c.id, c.russian);
}

const char16_t* TextOf(FileText text) {
    const Text& t = kTexts[size_t(text)];
    return pimfiles::InterfaceIsRussian() ? t.russian : t.english;
}

}  // namespace addrix
