// The native workbook reader on an enciphered file. The input is a plain
// workbook file; the target enciphers everything after its first record as
// the writer does (password record, cipher by stream position, the MAC in
// the end record), so mutations reach the records behind the cipher instead
// of dying at the MAC. The password is answered; its record is made once,
// at the cheapest key cost, so each input costs one cheap key derivation.
#include <algorithm>
#include <vector>

#include "fileio/native/native_format.h"
#include "fileio/streams/password.h"
#include "fileio/streams/stream.h"
#include "fuzz/fuzz.h"
#include "platform/base/endian.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

namespace {

constexpr const char16_t* kPassword = u"fuzz";

struct Keys {
    PasswordRecord record;
    PasswordKey key;
};

const Keys& TheKeys() {
    static Keys* keys = [] {
        auto* k = new Keys;
        SetPasswordKeyCost(1, 8);
        if (!MakePasswordKey(kPassword, k->record, k->key)) fuzz::Broken("no key");
        return k;
    }();
    return *keys;
}

// The input's first record in the clear, the password record, then the rest
// enciphered; the first end record gets the MAC as its data.
void WriteEnciphered(const uint8_t* data, size_t size) {
    DeleteFileW(u"\\fuzz.lu");
    HANDLE h = CreateFileW(u"\\fuzz.lu", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) fuzz::Broken("cannot write the input file");
    {
        FileStream out(h);
        size_t first =
            size < kRecordHeaderSize ? size : std::min<size_t>(size, kRecordHeaderSize + size_t(le::ReadU16(data + 2)));
        out.Write(data, uint32_t(first));
        uint8_t record[kRecordHeaderSize + kPasswordRecordSize];
        le::WriteU16(record, native::kRecPassword);
        le::WriteU16(record + 2, kPasswordRecordSize);
        WritePasswordRecord(TheKeys().record, record + kRecordHeaderSize);
        out.Write(record, sizeof record);
        std::vector<uint8_t> plain(data, data + first);
        plain.insert(plain.end(), record, record + sizeof record);
        FileStreamSetPassword(out, TheKeys().key, plain.data(), uint32_t(plain.size()));

        size_t at = first;
        bool macWritten = false;
        while (at < size) {
            if (macWritten || size - at < kRecordHeaderSize) {
                out.Write(data + at, uint32_t(size - at));
                break;
            }
            const uint16_t type = le::ReadU16(data + at);
            const size_t length = std::min<size_t>(le::ReadU16(data + at + 2), size - at - kRecordHeaderSize);
            if (type == native::kRecEnd) {
                uint8_t header[kRecordHeaderSize];
                le::WriteU16(header, native::kRecEnd);
                le::WriteU16(header + 2, kPasswordMacBytes);
                out.Write(header, sizeof header);
                uint8_t tag[kPasswordMacBytes];
                FileStreamFinishMac(out, tag);
                out.Write(tag, sizeof tag);
                macWritten = true;
            } else {
                out.Write(data + at, uint32_t(kRecordHeaderSize + length));
            }
            at += kRecordHeaderSize + length;
        }
    }
    CloseHandle(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    TheKeys();
    WriteEnciphered(data, size);
    fuzz::SetPassword(kPassword);
    fuzz::OpenOverWorkbook(u"\\fuzz.lu", true);
    return 0;
}
