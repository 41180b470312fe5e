// Text import: the bytes are written to a ".csv" file and opened as the Open
// command does. The first byte picks the code page the file is decoded from
// and the layout it is read in (separator, decimal and group marks).
#include <iterator>

#include "fileio/fileformats.h"
#include "fileio/text/textlayout.h"
#include "fuzz/fuzz.h"
#include "platform/base/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    static const UINT kCodePages[] = {1252, 65001, 932, 936, 949, 950, 1251, 1255, 1256, 1258, 874, 20127};
    static const char16_t kSeparators[] = {u',', u';', u'\t', u' '};
    fuzz::Input in(data, size);
    const uint8_t how = in.U8();
    SetACPForProcess(kCodePages[(how & 15) % std::size(kCodePages)]);
    TextLayout layout;
    layout.separator = kSeparators[how >> 6];
    layout.decimal = how & 16 ? u',' : u'.';
    if (layout.separator == layout.decimal) layout.separator = u';';
    layout.group = how & 32 ? (layout.decimal == u',' ? u' ' : u',') : 0;
    layout.dateOrder = uint8_t((how >> 4) % 3);
    OpenNotes notes;
    notes.textLayout = &layout;
    fuzz::WriteDeviceFile(u"\\fuzz.csv", in.Rest(), in.RestSize());
    fuzz::OpenOverWorkbook(u"\\fuzz.csv", false, &notes);
    return 0;
}
