#include "pim/tasks/program/command_texts.h"

#include "pim/tasks/res/ids.h"
#include "platform/stores/pim_files.h"

namespace agendo {
namespace {

struct Text {
    const char16_t *russian, *english;
};
struct CommandText {
    UINT id;
    Text text;
};
constexpr CommandText kCommands[] = {
    {ID_IMPORT_TASKS, {u"Импорт задач...", u"Import Tasks..."}},
    {ID_EXPORT_TASKS, {u"Экспорт задач...", u"Export Tasks..."}},
    {ID_RECEIVE_INFRARED, {u"Принять по ИК", u"Receive Beamed Items"}},
};
// In the order of FileText.
constexpr Text kTexts[] = {
    {u"Импорт задач", u"Import Tasks"},
    {u"Экспорт задач", u"Export Tasks"},
    {u"iCalendar (*.ics)\0*.ics\0vCalendar (*.vcs)\0*.vcs\0", u"iCalendar (*.ics)\0*.ics\0vCalendar (*.vcs)\0*.vcs\0"},
    {u"Записано задач: ", u"Tasks written: "},
    {u"Не удалось записать файл.", u"The file cannot be written."},
};
static_assert(std::size(kTexts) == size_t(FileText::WriteFailed) + 1);

}  // namespace

void LocalizeFileCommands(HMENU menu) {
    if (!menu || pimfiles::InterfaceIsRussian()) return;
    for (const CommandText& c : kCommands) ModifyMenuW(menu, c.id, MF_BYCOMMAND | MF_STRING, c.id, c.text.english);
}

const char16_t* TextOf(FileText text) {
    const Text& t = kTexts[size_t(text)];
    return pimfiles::InterfaceIsRussian() ? t.russian : t.english;
}

}  // namespace agendo
