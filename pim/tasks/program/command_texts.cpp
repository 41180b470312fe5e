#include "pim/tasks/program/command_texts.h"

#include "pim/tasks/res/ids.h"
#include "platform/kernel/resource.h"

HINSTANCE agendoResourceModule();

namespace agendo {

const char16_t* TextOf(FileText text) {
    // The string table's texts are terminated in the module, so the filter's
    // last part ends with two zeros.
    const std::optional<std::u16string_view> found =
        FindStringResource(agendoResourceModule(), IDS_IMPORT_TITLE + UINT(text));
    return found ? found->data() : u"";
}

}  // namespace agendo
