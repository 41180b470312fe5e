// Compound files: the bytes are written to a file and opened as a storage;
// every stream name the Excel reader asks for, and a few it does not, is
// opened, measured and read to its end in pieces of varying size.
#include <vector>

#include "fuzz/fuzz.h"
#include "platform/storage/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    fuzz::WriteDeviceFile(u"\\fuzz.xls", data, size);
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorage(u"\\fuzz.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage)))
        return 0;
    static const char16_t* const kNames[] = {u"Workbook", u"Book", u"WORKBOOK", u"\x05SummaryInformation", u"Ole"};
    std::vector<uint8_t> buffer(65536);
    for (const char16_t* name : kNames) {
        IStream* stream = nullptr;
        if (FAILED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) continue;
        ULARGE_INTEGER length{};
        stream->GetSize(&length);
        ULONG piece = 1;
        for (;;) {
            ULONG got = 0;
            if (FAILED(stream->Read(buffer.data(), piece, &got)) || got == 0) break;
            piece = piece * 3 % 65521 + 1;
        }
        stream->Release();
    }
    storage->Release();
    return 0;
}
