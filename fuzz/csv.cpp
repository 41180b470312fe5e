// Comma-separated import: the bytes are written to a ".csv" file and opened
// as the Open command does. The first byte picks the code page the file is
// decoded from and the regional list separator.
#include <iterator>

#include "engine/model/locale.h"
#include "fuzz/fuzz.h"
#include "platform/base/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    static const UINT kCodePages[] = {1252, 65001, 932, 936, 949, 950, 1251, 1255, 1256, 1258, 874, 20127};
    static const char16_t kSeparators[] = {u',', u';', u'\t', u' '};
    fuzz::Input in(data, size);
    const uint8_t how = in.U8();
    SetACPForProcess(kCodePages[(how & 15) % std::size(kCodePages)]);
    TheLocale().listSeparator = kSeparators[how >> 6];
    fuzz::WriteDeviceFile(u"\\fuzz.csv", in.Rest(), in.RestSize());
    fuzz::OpenOverWorkbook(u"\\fuzz.csv", false);
    return 0;
}
