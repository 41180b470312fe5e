/*
 * Loads the program's strings from its resource module and fills the numbered placeholders %1 to
 * %9 with arguments.
 */
#include "pim/tasks/store/texts.h"

#include "platform/kernel/resource.h"

HINSTANCE agendoResourceModule();

namespace agendo {

std::u16string Text(UINT id) { return LoadStringText(agendoResourceModule(), id); }

std::u16string Fill(std::u16string_view text, std::initializer_list<std::u16string_view> args) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
        const size_t n = size_t(next - u'1');
        // Only %1 to %9 with a matching argument are replaced; with one argument, "%1 of %2" keeps
        // %2 as written.
        if (text[i] == u'%' && next >= u'1' && next <= u'9' && n < args.size()) {
            out += args.begin()[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace agendo
