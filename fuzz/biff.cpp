// The BIFF5/BIFF8 record reader on a workbook stream, without the compound
// file around it (xls.cpp covers the two together). The first byte picks the
// version the container would have given (its low bit: 0 BIFF8, 1 BIFF5);
// the rest is the stream. A workbook that reads is recalculated.
#include <algorithm>
#include <cstring>

#include "engine/model/apperror.h"
#include "engine/formula/recalc.h"
#include "engine/model/workbook.h"
#include "fileio/xls/xlsread.h"
#include "fuzz/fuzz.h"
#include "engine/model/session.h"

namespace {

class BytesSource : public XlsByteSource {
public:
    BytesSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Read(void* buffer, uint32_t count) override {
        const size_t n = std::min<size_t>(count, size_ - at_);
        if (n) std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return uint32_t(n);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    fuzz::Input in(data, size);
    const int version = (in.U8() & 1) ? 95 : 97;
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 0);
    BytesSource source(in.Rest(), in.RestSize());
    LoadXlsStream(*doc, source, version);
    if (AppErrorPending() == 0 && doc->sheets.size > 0) RecalcAll(CurrentSession());
    return 0;
}
