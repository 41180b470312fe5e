// LoadNative: native records into a workbook (workbook mode) or onto the
// active sheet at a target cell (paste mode, clipboard data).
//
// The reader trusts nothing it reads. Every record is read whole into a work
// area of the largest record size and must fit its data exactly (a newer
// writer's records may be longer); indexes must name items the data have
// already given (strings, names, programs, fonts, formats, styles, sheets);
// cells lie inside the grid (inside the block when pasting); sheet-level
// records need a sheet; counts announce exactly the records that follow.
// Anything else stops the load with kErrNotLumoFile. Programs pass the validator
// before they are kept; one that fails becomes the shared not-available
// program. Paste data are read twice: once to check them whole, then to
// paste them, so refused data change nothing.
#include <sodium.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/errorprogram.h"
#include "engine/formula/cmdstream.h"
#include "engine/edit/context.h"
#include "engine/model/fileutil.h"
#include "engine/model/password.h"
#include "engine/model/heap.h"
#include "engine/model/host.h"
#include "engine/model/names.h"
#include "engine/model/pool.h"
#include "engine/model/rangeiter.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/formula/validate.h"
#include "engine/model/workbook.h"
#include "fileio/native/native.h"
#include "fileio/native/native_format.h"
#include "fileio/native/paste.h"
#include "fileio/streams/password.h"
#include "fileio/streams/records.h"
#include "fileio/streams/stream.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "engine/model/session.h"

using namespace native;

// Every field first returns to the LoadContext defaults, so a reused context carries nothing over
// from an earlier load. A null target leaves the target sheet at kNoTargetSheet, which Run and
// LoadNative read as loading a file rather than pasting.
void InitLoadContext(LoadContext& context, uint32_t mode, Stream* stream, const CellPos* target, CommandStream* undo) {
    context = LoadContext{};
    context.mode = mode;
    context.stream = stream;
    if (target) context.target = *target;
    context.undo = undo;
}

namespace {

// The smallest data each kind of counted record can have: what a count may
// announce is bounded by the bytes left to hold it.
constexpr uint32_t kMinStringRecord = kRecordHeaderSize + 5;
// A record header of four bytes (u16 type, u16 length) plus five bytes of data. For example, with
// 90 bytes left in the data, OnCount lets a count announce at most 90 / 9 = 10 such records.
constexpr uint32_t kMinNameRecord = kRecordHeaderSize + 5;
constexpr uint32_t kMinProgramRecord = kRecordHeaderSize + 5;

// The zoom range OnWindow accepts; a window record with a zoom outside it refuses the whole file.
constexpr int32_t kMinZoom = 10;
constexpr int32_t kMaxZoom = 400;
// The widest column OnColumns accepts. The width is read as a signed 32-bit value but must fit in
// 16 bits.
constexpr int32_t kMaxColumnWidth = 0xFFFF;

// Only these seven codes can appear in an error cell. Any other byte in a row record's error slot
// makes OnRow refuse the file.
bool IsErrorCode(uint32_t code) {
    switch (code) {
        case kValueErrNull:
        case kValueErrDiv0:
        case kValueErrValue:
        case kValueErrRef:
        case kValueErrName:
        case kValueErrNum:
        case kValueErrNA: return true;
        default: return false;
    }
}

// Reads the records of one stream in order, mapping the data's numbering of strings, names,
// programs, fonts, formats and styles to the workbook's as each table arrives. Later records index
// into these maps. A dry run makes every check but stores nothing; LoadNative uses one to vet
// paste data before the real pass.
class NativeReader {
public:
    // work_ is sized once to the largest record data, so every record's bytes fit without growing
    // it.
    NativeReader(WorkbookDoc& doc, LoadContext& context, bool dryRun)
        : doc_(doc),
          session_(*doc.session),
          context_(context),
          stream_(*context.stream),
          dry_(dryRun),
          work_(kMaxRecordData) {}
    ~NativeReader();

    // False on an error and when the password question was cancelled.
    bool Run();

private:
    // Records.
    bool ReadRecord();
    // Returns false so that any handler can end with "return Damaged();". The pending error also
    // stops Run's loop.
    bool Damaged() {
        SetAppError(kErrNotLumoFile);
        return false;
    }
    // The data ended where they should: exactly, unless a newer writer may
    // have made the record longer.
    bool Done(const ByteReader& in) const { return in.ok() && (in.AtEnd() || tolerant_); }
    // Checks the record's place in the sequence and hands it to its handler. Also counts records_,
    // which several handlers test.
    bool Dispatch();

    bool OnHeader(ByteReader& in);
    bool OnPassword(ByteReader& in);
    bool OnSelection(ByteReader& in);
    // Reads a u32 count of itemType records that must follow directly. declared gets it, and must
    // still be -1, so a second count of the same table is refused.
    bool OnCount(ByteReader& in, uint16_t itemType, uint32_t minRecord, int32_t& declared);
    bool OnString(ByteReader& in);
    bool OnName(ByteReader& in);
    // Remaps the programs of names this data added. Called once the last announced name record is
    // read, or at once for a count of zero.
    void NamesComplete();
    bool OnProgram(ByteReader& in);
    bool OnTask(ByteReader& in);
    bool OnSheetName(ByteReader& in);
    bool OnTableCounts(ByteReader& in);
    bool OnFont(ByteReader& in);
    bool OnNumberFormat(ByteReader& in, bool dateTime);
    bool OnStyle(ByteReader& in);
    bool OnSheetStart();
    bool OnView(ByteReader& in);
    bool OnWindow(ByteReader& in);
    bool OnColumns(ByteReader& in);
    bool OnRow(ByteReader& in);
    bool OnFilterRange(ByteReader& in);
    bool OnFilterColumn(ByteReader& in);
    bool OnActiveSheet(ByteReader& in);
    bool OnNameScope(ByteReader& in);
    bool OnAddedFunctionCells(ByteReader& in);
    bool OnSheetStates(ByteReader& in);
    bool OnFormatCode(ByteReader& in);
    bool OnDateSystem(ByteReader& in);
    bool OnEnd();
    // Shows the newer-writer warning. When nobody can show it, the warning is only noted in the
    // context, so it never stops the load.
    void WarnNewerData();
    // Drops strings and programs that no cell or name took, warns about unknown functions, and for
    // a workbook picks the active sheet and recalculates.
    void Finish();

    // paste_ turns true only after OnSelection accepts a selection record. pasteExpected_ only
    // says the caller gave a target.
    bool Pasting() const { return paste_; }
    // These three read the receiving workbook's paste-special choices on every call; no copy is
    // kept.
    bool PasteContents() const { return doc_.pasteSpecial.contents != 0; }
    bool PasteFormats() const { return doc_.pasteSpecial.formats != 0; }
    bool PasteResultsOnly() const { return doc_.pasteSpecial.resultsOnly != 0; }
    // Workbook records: refused in paste data, where they would reach past
    // the pasted block into the receiving workbook.
    bool WorkbookOnly() const { return !paste_ && !pasteExpected_; }
    // In a dry run of a workbook file current_ stays null, since OnSheetStart sets it only in the
    // real pass, so a started sheet stands in for it.
    bool NeedsSheet() const { return current_ != nullptr || (dry_ && sheetsStarted_ > 0); }
    // Maps a file style index to the workbook's. kSlotNoStyle maps to -1, and a dry run maps every
    // other index to 0 because styles_ stays empty.
    int32_t MapStyle(uint16_t fileStyle) const;

    WorkbookDoc& doc_;
    Session& session_;  // the workbook's: its pools take the file's texts and programs
    LoadContext& context_;
    Stream& stream_;
    // True for the checking pass: handlers validate and count but leave doc_ and the pools
    // unchanged.
    const bool dry_;
    // Holds the current record's data; ReadRecord fills it and Dispatch reads from it with a
    // ByteReader.
    std::vector<uint8_t> work_;
    // Type and data length of the record in work_. For the enciphered end record, length_ is set
    // to 0 once its MAC has been compared.
    uint16_t type_ = 0;
    uint16_t length_ = 0;
    // Bytes taken from the stream so far, headers and MAC included. It is checked against
    // dataLength so no record can claim more than remains.
    uint32_t consumed_ = 0;
    // Records dispatched so far. ReadRecord runs before Dispatch counts, so it sees 0 and 1 while
    // reading the header and the record after it.
    uint32_t records_ = 0;

    uint16_t formatVersion_ = 0;
    // Set when a newer writer made the data: records may then be longer than this reader reads,
    // and unknown types are skipped.
    bool tolerant_ = false;
    // Set once a password opened the file. From then on the stream deciphers, and the end record
    // carries the MAC.
    bool encrypted_ = false;
    bool ended_ = false;
    // A cancelled password question: Run returns false with no error pending.
    bool cancelled_ = false;
    bool pasteExpected_ = false;  // the caller gave a target: the data must be a selection
    bool paste_ = false;
    bool pastedAnything_ = false;

    // A count record announces this many records of one type, which must
    // follow it directly.
    uint16_t pendingType_ = 0;
    // Records of pendingType_ still owed by the last count. While above zero, Dispatch refuses any
    // other type.
    int32_t pending_ = 0;

    // -1 until the table's count record is read. Dispatch checks these to enforce the order
    // strings, names, programs.
    int32_t stringsDeclared_ = -1, namesDeclared_ = -1, programsDeclared_ = -1;
    // Record 16 sets all three. Fonts and formats start at 0, so a font or format record before
    // record 16 already fails its count check.
    int32_t stylesDeclared_ = -1, fontsDeclared_ = 0, formatsDeclared_ = 0;
    int32_t fontsRead_ = 0, formatsRead_ = 0, stylesRead_ = 0;
    // Sheet name records read and sheet start records read. A sheet may start only after it was
    // named, and both follow the file's order.
    int32_t sheetsNamed_ = 0, sheetsStarted_ = 0;
    // The selection's size from record 10. When pasting, row and column records are relative to
    // this block.
    uint16_t pasteColumns_ = 0, pasteRows_ = 0;

    // Maps from the data's numbering to the workbook's.
    std::vector<int32_t> strings_;
    // File name index to workbook name index. A slot is -1 in dry runs and is never left empty, so
    // indexes stay in step.
    std::vector<int32_t> names_;
    // True for names this data added, false for names the receiving sheet already had; only added
    // names get remapped.
    std::vector<bool> newName_;
    // File program index to formula-pool id. -1 in dry runs and where programs are not kept, the
    // shared error program where validation failed.
    std::vector<int32_t> programs_;
    std::vector<int32_t> fonts_;
    std::vector<int32_t> formats_;
    // Pasted formats are interned through this index, so a format pasted twice, or one the
    // workbook has, maps to one entry.
    NumberFormatIndex pastedFormats_;  // the workbook's formats, as pasted ones are interned
    std::vector<int32_t> styles_;
    // Name programs as read, remapped once all names are known.
    std::vector<bool> nameValid_;

    // The sheet the sheet-level records fill: the target sheet when pasting, the sheet of the last
    // start record otherwise.
    Worksheet* current_ = nullptr;
    // The current sheet's cells whose formulas record 32771 gives, by row
    // and column of the data: the program's place among the records 13.
    std::unordered_map<uint32_t, uint32_t> addedFunctionCells_;
    // Set when a program failed validation because it calls a function unknown here. Finish then
    // shows the newer-data warning.
    bool unknownFunctions_ = false;  // a program called a function unknown here
    // Set by record 32773 and used up by the next number or date-time format record only.
    std::u16string formatCode_;      // the code of the next number format record
    // Nonzero once any remapped program was volatile. Finish then recalculates the session.
    uint32_t volatileSeen_ = 0;
    // One filter range per sheet. Its columns bound the filter column records after it;
    // OnSheetStart resets it.
    bool filterSeen_ = false;
    CellRange filterRange_;
    // Records 1 and 28 as they stand: the first bytes the MAC covers.
    std::vector<uint8_t> plain_;
};

NativeReader::~NativeReader() = default;

// Reads one record header and its data into work_, keeping consumed_ within dataLength. The end
// record of an enciphered file is checked against its MAC instead of being read as data.
bool NativeReader::ReadRecord() {
    // The bytes still to come. The checks below never let consumed_ pass dataLength, so this
    // subtraction stays in range.
    uint32_t left = context_.dataLength == kUnknownLength ? kUnknownLength : context_.dataLength - consumed_;
    // Fewer bytes left than a header: the data stopped without an end record.
    if (left < kRecordHeaderSize) return Damaged();
    uint8_t header[kRecordHeaderSize];
    // A short read is damage, unless the stream has already recorded its own error, which is then
    // kept.
    if (stream_.Read(header, kRecordHeaderSize) != kRecordHeaderSize) {
        if (!AppErrorPending()) Damaged();
        return false;
    }
    consumed_ += kRecordHeaderSize;
    type_ = le::ReadU16(header);
    length_ = le::ReadU16(header + 2);
    // Checked before reading. For example, with 20 bytes left, a header claiming 17 bytes of data
    // is refused, since only 16 remain after it.
    if (left != kUnknownLength && length_ > left - kRecordHeaderSize) return Damaged();
    // In an enciphered file the end record's data is the 16-byte MAC. It is compared here and
    // never passed to Dispatch as data.
    if (encrypted_ && type_ == kRecEnd) {
        // The MAC covers everything up to and including this header.
        if (length_ != kMacSize) return Damaged();
        uint8_t expected[kMacSize];
        // The cast holds because only OnPassword sets encrypted_, and it first checks that the
        // stream is a FileStream.
        FileStreamFinishMac(static_cast<FileStream&>(stream_), expected);
        uint8_t tag[kMacSize];
        // sodium_memcmp takes the same time wherever the tags differ.
        bool ok = stream_.Read(tag, kMacSize) == kMacSize && sodium_memcmp(expected, tag, kMacSize) == 0;
        consumed_ += kMacSize;
        if (!ok) {
            if (!AppErrorPending()) Damaged();
            return false;
        }
        length_ = 0;
        return true;
    }
    if (length_ && stream_.Read(work_.data(), length_) != length_) {
        if (!AppErrorPending()) Damaged();
        return false;
    }
    consumed_ += length_;
    // The header and the record after it are kept byte for byte. OnPassword gives them to the
    // stream, since the MAC covers these bytes, which are read before deciphering starts.
    if (records_ < 2) {
        plain_.insert(plain_.end(), header, header + kRecordHeaderSize);
        plain_.insert(plain_.end(), work_.data(), work_.data() + length_);
    }
    return true;
}

// Reads the four header words. It decides whether this reader may read the data at all and whether
// it must be tolerant of newer records.
bool NativeReader::OnHeader(ByteReader& in) {
    formatVersion_ = in.U16();
    uint16_t writer = in.U16();
    uint16_t lowestReader = in.U16();
    // The fourth word is read only so that the header's length checks out.
    in.U16();  // the record size the writer laid out for; not needed here
    if (!in.ok()) return Damaged();
    // Example: writer 5 with lowest reader 3 is read tolerantly with a warning. Writer 5 with
    // lowest reader 5 is refused with kErrNewerFile.
    if (writer > kWriterVersion) {
        if (lowestReader > kWriterVersion) {
            SetAppError(kErrNewerFile);
            return false;
        }
        // Newer data: what this reader knows is read, the rest skipped.
        tolerant_ = true;
        WarnNewerData();
    }
    // Bytes beyond the four words are only allowed from a newer writer.
    if (!in.AtEnd() && !tolerant_) return Damaged();
    // Only for a real workbook load: a dry run changes nothing, and paste data must not add
    // formats to the receiving workbook.
    if (formatVersion_ < kFormatVersion && !dry_ && !pasteExpected_) {
        // Older files rely on three formats the defaults did not have then.
        AddDefaultNumberFormats(doc_);
        NumberFormatRec r;
        MakeNumberFormat(r, false, false, 2, nullptr, nullptr, u"(", u")");
        // Each of the three is appended at the current end of the table, after the defaults just
        // added.
        InternNumberFormat(doc_.numberFormats, r, doc_.numberFormats.size);
        const NumberFormatRec& currency = doc_.numberFormats[kFmtCurrency2];
        MakeNumberFormat(r, false, false, 2, currency.texts[0], currency.texts[1], currency.texts[2],
                         currency.texts[3]);
        InternNumberFormat(doc_.numberFormats, r, doc_.numberFormats.size);
        MakeNumberFormat(r, false, false, 0, nullptr, u"%", u"-", u"%");
        InternNumberFormat(doc_.numberFormats, r, doc_.numberFormats.size);
    }
    return true;
}

// Some of the data are a newer writer's, which this reader reads as far as
// it knows them.
void NativeReader::WarnNewerData() {
    // The dry pass says nothing; the real pass reaches the same point and warns then.
    if (dry_) return;
    SetAppError(kErrNewerFileWarning);
    ReportAppError(nullptr);
    // With nobody to show it, the warning must not stop the load.
    if (AppErrorPending() == kErrNewerFileWarning) {
        ClearAppError();
        context_.newerWriter = 1;
    }
}

// The password record comes right after the header, in workbook files only.
bool NativeReader::OnPassword(ByteReader& in) {
    // A password record is accepted only as the second record of a workbook file read from a
    // FileStream, and only when its data parse.
    auto* file = dynamic_cast<FileStream*>(&stream_);
    PasswordRecord record;
    if (records_ != 2 || pasteExpected_ || !file || !ParsePasswordRecord(work_.data(), length_, record))
        return Damaged();
    (void)in;
    doc_.passwordCheck = 1;
    // Asks until a password opens the file, the question is cancelled, memory runs out, or the
    // wrong-password error cannot be shown.
    for (;;) {
        std::u16string password;
        // Cancelling sets no error: Run sees cancelled_ and returns false with nothing pending.
        if (!Host().PromptPassword(password)) {
            cancelled_ = true;
            return false;
        }
        // Only the first 19 units of what the user typed are tried and kept.
        if (password.size() > 19) password.resize(19);
        PasswordKey key;
        PasswordCheck check = OpenPasswordKey(password.c_str(), record, key);
        if (check == PasswordCheck::Opened) {
            // Kept with its terminator, so the workbook can be saved again under the same
            // password.
            password.copy(doc_.password, password.size());
            doc_.password[password.size()] = 0;
            doc_.passwordCheck = PasswordChecksum(doc_.password);
            encrypted_ = true;
            // From here the stream deciphers what follows and runs the MAC, starting from the
            // header and password bytes kept in plain_.
            FileStreamSetPassword(*file, key, plain_.data(), uint32_t(plain_.size()));
            // Both paths wipe the typed password from the local string before leaving it.
            sodium_memzero(password.data(), password.size() * sizeof(char16_t));
            return true;
        }
        sodium_memzero(password.data(), password.size() * sizeof(char16_t));
        if (check == PasswordCheck::OutOfMemory) {
            SetAppError(kErrOutOfMemory);
            return false;
        }
        // Shown at once and asked again; with nobody to show it the load
        // ends with the error pending.
        SetAppError(kErrWrongPassword);
        ReportAppError(nullptr);
        if (AppErrorPending()) return false;
    }
}

// Accepted only in paste data, once, as record 2 or 3, that is right after the header or after
// header and code page, and with a block of at least one row and one column.
bool NativeReader::OnSelection(ByteReader& in) {
    // The u32 cut flag is skipped: cutting is decided by the receiving workbook, not by the data.
    in.U32();  // the cut state comes from the receiving workbook
    pasteColumns_ = in.U16();
    pasteRows_ = in.U16();
    if (!Done(in) || !pasteExpected_ || paste_ || records_ > 3 || pasteColumns_ == 0 || pasteRows_ == 0)
        return Damaged();
    Worksheet* sheet = WorkbookSheet(doc_, uint16_t(context_.target.sheet));
    if (!sheet || context_.target.row < 0 || context_.target.col < 0) return Damaged();
    // A block that would run past the grid's edge at this target is a paste error for the user,
    // not damaged data.
    if (context_.target.col + pasteColumns_ > kColumnCount || context_.target.row + pasteRows_ > kRowCount) {
        SetAppError(kErrPasteOutOfBounds);
        return false;
    }
    paste_ = true;
    // Tells the caller that the data turned out to be clipboard data.
    context_.mode = 1;
    current_ = sheet;
    // The dry pass only checks fit. The target is cleared and the block placed in the real pass,
    // after the whole data passed.
    if (dry_) return true;

    // Clears what the chosen paste-special options will overwrite: contents, formats, both, or
    // nothing.
    PasteClear clear = PasteContents() ? (PasteFormats() ? PasteClear::All : PasteClear::Contents)
                                       : (PasteFormats() ? PasteClear::Formats : PasteClear::Nothing);
    PlacePasteBlock(doc_, context_, pasteColumns_, pasteRows_, clear);
    return !OutOfMemoryPending();
}

// A count may announce at most as many records as the remaining bytes could hold at minRecord
// each.
bool NativeReader::OnCount(ByteReader& in, uint16_t itemType, uint32_t minRecord, int32_t& declared) {
    uint32_t count = in.U32();
    if (!Done(in) || declared >= 0) return Damaged();
    // With no known length, the bound is the largest int32 value, so the count still fits int32_t.
    uint32_t left = context_.dataLength == kUnknownLength ? 0x7FFFFFFFu : context_.dataLength - consumed_;
    if (count > left / minRecord) return Damaged();
    declared = int32_t(count);
    pendingType_ = itemType;
    pending_ = declared;
    return true;
}

// Adds the text to the session's string pool in the real pass. The index in strings_ is the one
// row cells give.
bool NativeReader::OnString(ByteReader& in) {
    std::u16string text;
    if (!in.CountedText(text) || !Done(in)) return Damaged();
    int32_t id = -1;
    if (!dry_) {
        // Paste data bring their strings even when only formats are pasted:
        // names pasted with them may use them. Those nobody takes are
        // dropped at the end.
        id = PoolAdd(session_.stringPool, text.c_str(), uint32_t((text.size() + 1) * sizeof(WCHAR)), 0);
        // A negative id from the pool ends the load.
        if (id < 0) return false;
    }
    strings_.push_back(id);
    return true;
}

// A name record is a counted text, then an optional u32 length and program code that must fill the
// rest of the record exactly.
bool NativeReader::OnName(ByteReader& in) {
    std::u16string name;
    if (!in.CountedText(name)) return Damaged();
    const uint8_t* code = nullptr;
    uint32_t length = 0;
    if (!in.AtEnd()) {
        length = in.U32();
        code = in.Bytes(length);
        if (!code || !in.AtEnd()) return Damaged();
    }
    if (!in.ok()) return Damaged();
    size_t index = names_.size();
    // The slot is added before the dry-run return, so name indexes count the same in both passes.
    names_.push_back(-1);
    newName_.push_back(false);
    if (dry_) return true;

    uint8_t* program = nullptr;
    if (code) {
        ProgramLimits limits;
        limits.kind = ProgramKind::Name;
        // Name programs are checked against all declared names, not just those read so far, since
        // a name may refer to one later in the list.
        limits.nameCount = namesDeclared_;
        limits.stringCount = int32_t(strings_.size());
        const bool valid = ValidateProgram(code, length, limits);
        unknownFunctions_ = unknownFunctions_ || (!valid && CallsUnknownFunction(code, length));
        // A program that fails validation becomes the shared error program, so the name stays
        // defined but cannot be computed.
        program = valid ? NewCodeBlob(code, length) : NewErrorProgramBlob();
        if (!program) return false;
    }
    NameArray& names = *doc_.names;
    // When pasting, a name the receiving sheet already has (its own, or the workbook's) is reused,
    // and the pasted program is dropped.
    int32_t existing =
        Pasting() && current_ ? FindDefinedNameN(names, name.c_str(), int(name.size()), current_->index) : -1;
    if (existing >= 0) {
        // The receiving sheet's name of that text serves (its own, else the
        // workbook's).
        FreeCodeBlob(session_, program);
        names_[index] = existing;
        return true;
    }
    DefinedName entry;
    entry.name = StrDupSized(name.c_str(), name.size());
    entry.program = program;
    // On failure both the copied text and the program are freed, so nothing is left half added.
    if (!entry.name || !NameArraySetAtGrow(names, names.size, entry)) {
        HeapFreeBlock(entry.name);
        FreeCodeBlob(session_, program);
        SetAppError(kErrOutOfMemory);
        return false;
    }
    names_[index] = names.size - 1;
    newName_[index] = true;
    return true;
}

// All names are known: the programs of the names this data added get their
// operands in the workbook's numbering (the workbook's own names stay as
// they are).
void NativeReader::NamesComplete() {
    // Operands are remapped only now, since a name's program may refer to names that came after it
    // in the data.
    if (dry_) return;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (!newName_[i]) continue;
        uint8_t* program = (*doc_.names)[names_[i]].program;
        uint32_t isVolatile = 0;
        RemapTokensAfterLoad(session_, program, strings_.data(), int32_t(strings_.size()), names_.data(),
                             int32_t(names_.size()), &isVolatile);
        volatileSeen_ |= isVolatile;
    }
}

// Reads one cell program (u32 length, code) and maps its file index to a formula-pool id in
// programs_.
bool NativeReader::OnProgram(ByteReader& in) {
    uint32_t length = in.U32();
    const uint8_t* code = in.Bytes(length);
    if (!code || !Done(in) || length > kMaxRecordData) return Damaged();
    int32_t id = -1;
    // Programs are only kept for a workbook load, or for a paste of contents with formulas. Other
    // pastes push -1, which no stored cell will use.
    if (!dry_ && (!Pasting() || (PasteContents() && !PasteResultsOnly()))) {
        ProgramLimits limits;
        limits.kind = ProgramKind::Cell;
        // By now every name has been read, since record 12 requires no name records outstanding,
        // so names_ covers all of them.
        limits.nameCount = int32_t(names_.size());
        limits.stringCount = int32_t(strings_.size());
        if (!ValidateProgram(code, length, limits)) {
            unknownFunctions_ = unknownFunctions_ || CallsUnknownFunction(code, length);
            id = SharedErrorProgram(session_);
            if (id < 0) return false;
        } else {
            // The pooled blob is a u32 length header followed by the code, remapped to the
            // workbook's string and name numbering before it enters the pool.
            std::vector<uint8_t> blob(kCodeBlobHeader + size_t(length));
            le::WriteU32(blob.data(), length);
            std::memcpy(blob.data() + kCodeBlobHeader, code, length);
            uint32_t isVolatile = 0;
            RemapTokensAfterLoad(session_, blob.data(), strings_.data(), int32_t(strings_.size()), names_.data(),
                                 int32_t(names_.size()), &isVolatile);
            volatileSeen_ |= isVolatile;
            id = PoolAdd(session_.formulaPool, blob.data(), uint32_t(blob.size()), 0);
            if (id < 0) {
                // The references the remapping took go with the program.
                ReleaseTokenRefs(session_, blob.data());
                return false;
            }
        }
    }
    programs_.push_back(id);
    return true;
}

// Reads a task's trigger range, flags, texts and kind. Tasks belong to the workbook, so paste data
// carrying one are refused.
bool NativeReader::OnTask(ByteReader& in) {
    SheetRange trigger;
    trigger.type = in.U8();
    trigger.reserved = in.U8();
    trigger.firstSheet = in.U8();
    trigger.lastSheet = in.U8();
    trigger.range.row1 = in.I16();
    trigger.range.col1 = in.I16();
    trigger.range.row2 = in.I16();
    trigger.range.col2 = in.I16();
    uint32_t tapFlag = in.U32();
    uint32_t menuFlag = in.U32();
    std::u16string name, text, menu;
    bool hasMenu = false;
    in.CountedText(name);
    in.CountedText(text);
    uint32_t kind = in.U32();
    in.CountedText(menu, &hasMenu);
    // Only kinds 0 to 3 are accepted.
    if (!Done(in) || !WorkbookOnly() || kind > 3) return Damaged();
    if (dry_) return true;
    TaskRec task;
    TaskRecInit(task);
    task.trigger = trigger;
    // The two flags say what the kind field says; the field decides.
    (void)tapFlag;
    (void)menuFlag;
    task.triggerKind = kind;
    // It came with the file: it runs only once the user agreed.
    task.origin = kTaskFromFile;
    task.name = StrDupSized(name.c_str(), name.size());
    task.text = StrDupSized(text.c_str(), text.size());
    task.menuText = hasMenu ? StrDupSized(menu.c_str(), menu.size()) : nullptr;
    if (!task.name || !task.text || (hasMenu && !task.menuText) ||
        !TaskArraySetAtGrow(*doc_.tasks, doc_.tasks->size, task)) {
        HeapFreeBlock(task.name);
        HeapFreeBlock(task.text);
        HeapFreeBlock(task.menuText);
        SetAppError(kErrOutOfMemory);
        return false;
    }
    return true;
}

// Appends a sheet by its name. The order of these records is the order sheet start records fill
// them.
bool NativeReader::OnSheetName(ByteReader& in) {
    std::u16string name;
    // At most kMaxSheets names, and none empty. A long name is shortened below instead of being
    // refused.
    if (!in.CountedText(name) || !Done(in) || !WorkbookOnly() || name.empty() || sheetsNamed_ >= kMaxSheets)
        return Damaged();
    if (name.size() > size_t(kSheetNameMax)) name.resize(kSheetNameMax);
    // Counted before the dry-run return, so both passes check sheet start, view and state records
    // against the same count.
    ++sheetsNamed_;
    if (dry_) return true;
    // Sheet names are unique regardless of case: formulas find sheets by them.
    if (WorkbookFindSheet(doc_, name.c_str()) >= 0) return Damaged();
    return WorkbookAddSheet(doc_, name.c_str()) != nullptr;
}

// Record 16 gives the sizes of the font, format and style tables. It may appear only once, and the
// table records after it are held to these counts.
bool NativeReader::OnTableCounts(ByteReader& in) {
    uint16_t styles = in.U16();
    uint16_t fonts = in.U16();
    uint16_t formats = in.U16();
    in.U16();  // the format count once more
    if (!Done(in) || stylesDeclared_ >= 0) return Damaged();
    stylesDeclared_ = styles;
    fontsDeclared_ = fonts;
    formatsDeclared_ = formats;
    return true;
}

// Reads a 77-byte font. Every one of the 32 face units is read, and the face must contain a
// terminating zero.
bool NativeReader::OnFont(ByteReader& in) {
    FontRec f;
    f.reserved = in.U8();
    f.underline = in.U8();
    f.attributes = in.U16();
    f.height = in.U16();
    f.color = in.U16();
    f.weight = in.U16();
    f.pitchAndFamily = in.U8();
    f.charSet = in.U8();
    bool terminated = false;
    for (uint32_t u = 0; u < kFontFaceUnits; ++u) {
        f.face[u] = in.U16();
        if (!f.face[u]) terminated = true;
    }
    // The stored face length is skipped; the length is counted from the face itself.
    in.U8();  // the face length, taken from the face itself below
    if (!Done(in) || !terminated || stylesDeclared_ < 0 || fontsRead_ >= fontsDeclared_) return Damaged();
    // Since the face holds a zero, this count stops below 32.
    uint8_t n = 0;
    while (f.face[n]) ++n;
    f.faceLength = n;
    ++fontsRead_;
    if (dry_) return true;
    int32_t index = 0;
    // A workbook load appends fonts in file order. A paste with formats interns the font, reusing
    // an equal one. A paste without formats keeps 0 as a placeholder.
    if (!Pasting()) {
        if (!RecordArraySetAtGrow(doc_.fonts, doc_.fonts.size, f)) return false;
        index = doc_.fonts.size - 1;
    } else if (PasteFormats()) {
        index = InternFont(doc_.fonts, f, 0);
    }
    fonts_.push_back(index);
    return true;
}

// A number format record holds a marker byte, a thousands byte and four NUL texts. A date-time
// record holds only two texts. Each takes the next file format index.
bool NativeReader::OnNumberFormat(ByteReader& in, bool dateTime) {
    std::u16string texts[4];
    uint8_t marker = 0, thousands = 0;
    if (!dateTime) {
        marker = in.U8();
        thousands = in.U8();
    }
    for (int i = 0; i < (dateTime ? 2 : 4); ++i) in.NulText(texts[i]);
    if (!Done(in) || stylesDeclared_ < 0 || formatsRead_ >= formatsDeclared_) return Damaged();
    int32_t fileIndex = formatsRead_++;
    if (dry_) return true;
    // An empty text is passed on as null.
    auto opt = [](const std::u16string& t) { return t.empty() ? nullptr : t.c_str(); };
    NumberFormatRec rec;
    if (dateTime) MakeDateTimeFormat(rec, opt(texts[0]), opt(texts[1]));
    else if (marker == kMarkerText) MakeTextFormat(rec);
    else
        MakeNumberFormat(rec, marker == kMarkerGeneral, thousands != 0, marker == kMarkerGeneral ? 0 : marker,
                         opt(texts[0]), opt(texts[1]), opt(texts[2]), opt(texts[3]));
    // The code from a preceding record 32773 goes with this format unless it is a text format. It
    // is cleared either way, so it never reaches a later record.
    if (!formatCode_.empty() && rec.kind != kFormatText) rec.code = StrDup(formatCode_.c_str());
    formatCode_.clear();
    int32_t index = 0;
    if (!Pasting()) {
        index = InternNumberFormat(doc_.numberFormats, rec, fileIndex);
        // Each date-time format read in a workbook load becomes the last built-in format. OnStyle
        // numbers older files' formats after it.
        if (dateTime) doc_.lastBuiltInFormat = index;
    } else if (PasteFormats()) {
        index = pastedFormats_.Intern(doc_.numberFormats, rec, -1);
    } else {
        FreeNumberFormatTexts(rec);
    }
    formats_.push_back(index);
    return !OutOfMemoryPending();
}

// A style is eight words: word 1 is its format and word 2 its font, both file indexes that must
// already have been read.
bool NativeReader::OnStyle(ByteReader& in) {
    CellStyle s;
    for (int w = 0; w < 8; ++w) s.w[w] = in.U16();
    if (!Done(in) || stylesDeclared_ < 0 || stylesRead_ >= stylesDeclared_) return Damaged();
    // Example for an older file whose last built-in format is 20: format 3 becomes 21, formats 4
    // and 5 become 22, 6 becomes 23, and 7 becomes 5.
    if (formatVersion_ < kFormatVersion && !Pasting()) {
        // Older files numbered the formats after the built-in ones otherwise,
        // and marked an automatic fill differently.
        int32_t last = doc_.lastBuiltInFormat;
        switch (s.w[1]) {
            case 3: s.w[1] = uint16_t(last + 1); break;
            case 4:
            case 5: s.w[1] = uint16_t(last + 2); break;
            case 6: s.w[1] = uint16_t(last + 3); break;
            case 7: s.w[1] = 5; break;
            default: break;
        }
        // The old mark of an automatic fill, colour 9 with pattern 0 or 1, becomes colour 64 with
        // pattern 0.
        if (StylePatternColor(s) == 9 && StylePattern(s) < 2) {
            SetStylePatternColor(s, 64);
            SetStylePattern(s, 0);
        }
        // An older file's remapped format is checked against the workbook's table, which a dry run
        // has not built.
        if (!dry_ && s.w[1] >= doc_.numberFormats.size) return Damaged();
    } else if (s.w[1] >= formatsRead_) {
        return Damaged();
    }
    if (s.w[2] >= fontsRead_ || stylesRead_ >= kMaxStyles) return Damaged();
    ++stylesRead_;
    if (dry_) return true;
    int32_t index = 0;
    if (!Pasting()) {
        if (!StyleArraySetAtGrow(doc_.styles, doc_.styles.size, s)) return false;
        index = doc_.styles.size - 1;
    } else if (PasteFormats()) {
        // Pasted styles get workbook format and font indexes before being interned. Loaded styles
        // keep the file's, which match the workbook's because tables were appended in file order.
        if (formatVersion_ >= kFormatVersion) s.w[1] = uint16_t(formats_[s.w[1]]);
        s.w[2] = uint16_t(fonts_[s.w[2]]);
        index = InternStyle(doc_.styles, s, 0);
    }
    styles_.push_back(index);
    return !OutOfMemoryPending();
}

// 0xFFFF means no style of its own; -1 is passed on to the cell.
int32_t NativeReader::MapStyle(uint16_t fileStyle) const {
    if (fileStyle == kSlotNoStyle) return -1;
    return dry_ ? 0 : styles_[fileStyle];
}

// Moves to the next named sheet and makes it active. The filter and record 32771 state belong to
// one sheet, so they are reset here.
bool NativeReader::OnSheetStart() {
    // Paste data hold the one sheet they paste onto.
    if (paste_) return sheetsStarted_++ == 0 ? true : Damaged();
    // Example: with two sheet names read, a third start record is refused.
    if (!WorkbookOnly() || sheetsStarted_ >= sheetsNamed_) return Damaged();
    if (!dry_) {
        current_ = doc_.sheets[sheetsStarted_];
        WorkbookSetActiveSheet(doc_, current_);
    }
    ++sheetsStarted_;
    filterSeen_ = false;
    addedFunctionCells_.clear();
    return true;
}

// Reads the top-left scroll cell and the selection's two corners. Each must lie in the grid before
// it is applied to the current sheet.
bool NativeReader::OnView(ByteReader& in) {
    uint16_t top = in.U16(), left = in.U16();
    PackedCell a, b;
    a.row = in.U16();
    a.col = in.U16();
    b.row = in.U16();
    b.col = in.U16();
    if (!Done(in) || !WorkbookOnly() || !NeedsSheet() || top > kLastRow || left > kLastColumn || a.row > kLastRow ||
        b.row > kLastRow || a.col > kLastColumn || b.col > kLastColumn)
        return Damaged();
    if (dry_) return true;
    current_->topRow = top;
    current_->leftColumn = left;
    SheetSelection& sel = current_->selection;
    sel.anchor = a;
    sel.moving = b;
    sel.active = b;
    // The anchor and moving corners may come in any order; normalising orders them.
    NormalizeSelection(sel);
    return true;
}

// Reads zoom, display flags and the frozen pane's bounds. Bad values refuse the file rather than
// being clamped.
bool NativeReader::OnWindow(ByteReader& in) {
    int32_t zoom = in.I32();
    uint8_t grid = in.U8(), headers = in.U8(), zeros = in.U8();
    uint8_t columnsFrozen = in.U8(), rowsFrozen = in.U8();
    int16_t firstRow = in.I16(), firstColumn = in.I16(), lastRow = in.I16(), lastColumn = in.I16();
    auto row = [](int16_t r) { return r >= 0 && r <= kLastRow; };
    auto column = [](int16_t c) { return c >= 0 && c <= kLastColumn; };
    // A frozen pane leaves room for the scrolling one beside it.
    if (!Done(in) || !WorkbookOnly() || !NeedsSheet() || zoom < kMinZoom || zoom > kMaxZoom || !row(firstRow) ||
        !column(firstColumn) || !row(lastRow) || !column(lastColumn) || (rowsFrozen && lastRow >= kLastRow) ||
        (columnsFrozen && lastColumn >= kLastColumn))
        return Damaged();
    if (dry_) return true;
    Worksheet& s = *current_;
    s.zoom = zoom;
    s.showGridlines = grid ? 1 : 0;
    s.showHeaders = headers ? 1 : 0;
    s.showZeros = zeros ? 1 : 0;
    s.columnsFrozen = columnsFrozen ? 1 : 0;
    s.rowsFrozen = rowsFrozen ? 1 : 0;
    s.firstFrozenRow = firstRow;
    s.firstFrozenColumn = firstColumn;
    s.lastFrozenRow = lastRow;
    s.lastFrozenColumn = lastColumn;
    // Example: with columns frozen through column 2 and the view at column 0, the view moves to
    // column 3. This relies on the view record having come first.
    if (s.columnsFrozen && s.leftColumn <= lastColumn) s.leftColumn = lastColumn + 1;
    if (s.rowsFrozen && s.topRow <= lastRow) s.topRow = lastRow + 1;
    return true;
}

// A run of columns sharing a width, style and flags. When pasting, the columns are relative to the
// block and shifted to the target.
bool NativeReader::OnColumns(ByteReader& in) {
    uint16_t first = in.U16(), last = in.U16();
    int32_t width = in.I32();
    uint16_t style = in.U16(), flags = in.U16();
    // Example: a block five columns wide accepts columns 0 to 4 only.
    const int limit = Pasting() ? pasteColumns_ - 1 : kLastColumn;
    if (!Done(in) || !NeedsSheet() || first > last || last > limit || width > kMaxColumnWidth || style >= stylesRead_)
        return Damaged();
    // Pasting without formats takes no column settings; a dry run has only checked them.
    if (dry_ || (Pasting() && !PasteFormats())) return true;
    ColumnInfo info;
    info.width = width;
    info.style = int16_t(MapStyle(style));
    info.flags = flags;
    int shift = Pasting() ? context_.target.col : 0;
    SetColumnsInfo(current_->columns, uint16_t(first + shift), uint16_t(last + shift), info);
    return !OutOfMemoryPending();
}

// A row record holds the row's number, the column span [first, end) of its cell slots, the row
// format and then the slots. The data must end exactly after the last slot.
bool NativeReader::OnRow(ByteReader& in) {
    uint16_t row = in.U16(), first = in.U16(), end = in.U16();
    uint16_t height = in.U16(), flags = in.U16(), rowStyle = in.U16();
    const int rows = Pasting() ? pasteRows_ : kRowCount;
    const int columns = Pasting() ? pasteColumns_ : kColumnCount;
    if (!in.ok() || !NeedsSheet() || row >= rows || first > end || end > columns || rowStyle >= stylesRead_)
        return Damaged();
    const int rowShift = Pasting() ? context_.target.row : 0;
    const int columnShift = Pasting() ? context_.target.col : 0;
    const int at = row + rowShift;
    const int sheetIndex = current_ ? current_->index : 0;
    const bool contents = !Pasting() || PasteContents();
    const bool formats = !Pasting() || PasteFormats();
    // In a workbook load the row's cell array is made once, starting at the file's first column,
    // so storing the cells below does not grow it one by one.
    if (!dry_ && !Pasting() && end > first) {
        // The row's cells in one allocation, from the file's first column.
        RowRecord* rec = SheetGetRow(*current_, at);
        if (!rec) return false;
        if (rec->cells.size == 0) {
            if (!CellArraySetSize(rec->cells, end)) return false;
            rec->firstColumn = int16_t(first);
        }
    }
    for (int c = first; c < end; ++c) {
        uint8_t b = in.U8();
        if (!in.ok()) return Damaged();
        // A single byte 12 marks a column inside the span with no cell.
        if (b == kSlotNoCell) continue;
        // The low bits give the value type; the high bit marks a formula cell, whose value is its
        // cached result.
        uint8_t type = b & ~kSlotFormula;
        bool isFormula = (b & kSlotFormula) != 0;
        uint16_t style = in.U16();
        if (style != kSlotNoStyle && style >= stylesRead_) return Damaged();
        CellValue value;
        switch (type) {
            case kValueEmpty: break;
            case kValueBool: value.SetBool(in.U8() != 0); break;
            case kValueError: {
                uint8_t code = in.U8();
                if (!IsErrorCode(code)) return Damaged();
                value.SetError(code);
                break;
            }
            case kValueText: {
                uint32_t id = in.U32();
                if (id >= strings_.size()) return Damaged();
                value.SetTextId(dry_ ? 0 : strings_[id]);
                break;
            }
            case kValueNumber:
            case kValueDate: {
                double v = in.F64();
                if (!std::isfinite(v)) return Damaged();
                // The number's bits are stored unchanged; infinities and NaN are refused above.
                value = CellValue::Whole(type, std::bit_cast<uint64_t>(v));
                break;
            }
            default: return Damaged();
        }
        uint32_t program = 0;
        if (isFormula) {
            program = in.U32();
            // The index must name a program already read, among the records 13.
            if (program >= programs_.size()) return Damaged();
        }
        if (!in.ok()) return Damaged();
        // A dry run stops here: every byte is checked, nothing is stored.
        if (dry_) continue;
        // A plain value cell may get its formula from record 32771. Example: data row 3, column 2
        // looks up key 0x00030002.
        if (!isFormula && !addedFunctionCells_.empty()) {
            const auto added = addedFunctionCells_.find(uint32_t(row) << 16 | uint32_t(c));
            if (added != addedFunctionCells_.end()) {
                program = added->second;
                // A program that failed the check (one calling a function
                // this reader does not know) leaves the cell its value.
                isFormula = !IsSharedErrorProgram(session_, programs_[program]);
            }
        }

        const int column = c + columnShift;
        CellRecord cell;
        cell.style = int16_t(MapStyle(style));
        // A paste without formats keeps the style the target cell already has.
        if (Pasting() && !formats) cell.style = int16_t(SheetCellStyle(*current_, column, at));
        if (Pasting() && !contents) {
            // Formats only: the style alone.
            if (cell.style >= 0) SheetSetCellStyle(*current_, column, at, cell.style);
            continue;
        }
        // The skip-empty option leaves target cells under empty pasted cells as they were.
        if (Pasting() && value.IsEmpty() && doc_.pasteSpecial.skipEmpty) continue;
        // The cell takes a reference to its text. Finish drops pooled strings that end up with
        // none.
        if (value.Type() == kValueText) PoolAddRef(session_.stringPool, value.TextId());
        // A results-only paste stores the cached result, not the formula.
        if (isFormula && !(Pasting() && PasteResultsOnly())) {
            FormulaRec* rec = EngineNew<FormulaRec>();
            if (!rec) {
                ReleaseValue(session_, value, false);
                SetAppError(kErrOutOfMemory);
                return false;
            }
            rec->result = value;
            rec->origin = CellPos{int16_t(at), int16_t(column), int16_t(sheetIndex)};
            int32_t id = programs_[program];
            rec->program = uint32_t(id);
            // The shared error program takes no reference; every other program gets one per cell.
            if (!IsSharedErrorProgram(session_, id)) PoolAddRef(session_.formulaPool, id);
            // The formula record's address is held in the cell value as a formula.
            value = CellValue::Whole(kValueFormula, uint64_t(reinterpret_cast<uintptr_t>(rec)));
        }
        cell.value = value;
        SheetStoreCell(*current_, column, at, cell);
        if (OutOfMemoryPending()) return false;
    }
    if (!Done(in)) return Damaged();
    if (dry_) return true;

    // A workbook row always gets its height, flags and style. A pasted row gets them when it
    // carries a row format and formats are pasted.
    if (!Pasting() || (height != kNoRowFormat && formats)) {
        RowRecord* rec = SheetGetRow(*current_, at);
        if (!rec) return false;
        rec->height = height;
        rec->flags = flags;
        rec->style = int16_t(MapStyle(rowStyle));
    } else if (height == kNoRowFormat && formats) {
        // The row's style reaches the rest of the row inside the block.
        int32_t style = MapStyle(rowStyle);
        // Example: block columns 2 to 9, shift 2, cells ending at 3: columns 5 to 9 get the row's
        // style.
        for (int c = std::max<int>(context_.placed.col1, end + columnShift); c <= context_.placed.col2; ++c) {
            CellRecord cell;
            cell.style = int16_t(style);
            SheetStoreCell(*current_, c, at, cell);
        }
    }
    return !OutOfMemoryPending();
}

// One filter range per sheet, inside the grid with ordered corners. Its columns bound the filter
// column records that follow.
bool NativeReader::OnFilterRange(ByteReader& in) {
    CellRange r;
    r.row1 = in.I16();
    r.col1 = in.I16();
    r.row2 = in.I16();
    r.col2 = in.I16();
    if (!Done(in) || !WorkbookOnly() || !NeedsSheet() || filterSeen_ || r.row1 < 0 || r.col1 < 0 || r.row1 > r.row2 ||
        r.col1 > r.col2 || r.row2 > kLastRow || r.col2 > kLastColumn)
        return Damaged();
    filterSeen_ = true;
    filterRange_ = r;
    if (dry_) return true;
    AutoFilterOn(current_->filter, r);
    return !OutOfMemoryPending();
}

// One column's filter criteria: six u32 fields and two NUL texts. The column must lie in the
// sheet's filter range.
bool NativeReader::OnFilterColumn(ByteReader& in) {
    int32_t column = in.I32();
    FilterCriteria c;
    InitFilterCriteria(c);
    c.kind = in.U32();
    c.count = in.U32();
    c.top = in.U32();
    c.comparison1 = in.U32();
    c.both = in.U32();
    c.comparison2 = in.U32();
    std::u16string text1, text2;
    in.NulText(text1);
    in.NulText(text2);
    // Writers have always put one more zero unit behind a second text.
    if (in.Left() == 2 && !text2.empty() && in.U16() == 0) {}
    if (!Done(in) || !WorkbookOnly() || !filterSeen_ || column < filterRange_.col1 || column > filterRange_.col2 ||
        c.kind > 4 || c.top > 1 || c.both > 1 || c.comparison1 > 12 || c.comparison2 > 12)
        return Damaged();
    if (dry_) return true;
    // An empty text is kept as null; only a non-empty text is copied.
    c.text1 = text1.empty() ? nullptr : StrDupSized(text1.c_str(), text1.size());
    c.text2 = text2.empty() ? nullptr : StrDupSized(text2.c_str(), text2.size());
    if ((!text1.empty() && !c.text1) || (!text2.empty() && !c.text2)) {
        HeapFreeBlock(c.text1);
        HeapFreeBlock(c.text2);
        SetAppError(kErrOutOfMemory);
        return false;
    }
    AutoFilterSetCriteria(current_->filter, column, c);
    return true;
}

// The active sheet is a 12-byte stored value that must hold an integer naming one of the sheets
// read.
bool NativeReader::OnActiveSheet(ByteReader& in) {
    CellValue v;
    const uint8_t* bytes = in.Bytes(kActiveSheetRecordSize);
    if (!bytes || !Done(in)) return Damaged();
    v.Read(bytes);
    if (v.Type() != kValueInteger || v.Integer() < 0 || v.Integer() >= sheetsNamed_) return Damaged();
    if (!dry_) WorkbookSetActiveSheet(doc_, doc_.sheets[v.Integer()]);
    return true;
}

// Gives a name, by its place among the records 21, the sheet it belongs to. 0xFFFF gives it no
// scope.
bool NativeReader::OnNameScope(ByteReader& in) {
    const uint32_t name = in.U32();
    const uint16_t sheet = in.U16();
    if (!Done(in) || name >= names_.size() || (sheet != kNameOfNoSheet && sheet >= sheetsNamed_)) return Damaged();
    // Only names this load added or reused have a slot; a dry run has none to change.
    if (!dry_ && names_[name] >= 0)
        (*doc_.names)[names_[name]].sheet = sheet == kNameOfNoSheet ? kNoScope : int32_t(sheet);
    return true;
}

// One state byte per named sheet, no more and no fewer. Example: three sheets need a three-byte
// record.
bool NativeReader::OnSheetStates(ByteReader& in) {
    if (!WorkbookOnly() || length_ != uint32_t(sheetsNamed_)) return Damaged();
    for (int32_t i = 0; i < sheetsNamed_; ++i) {
        const uint8_t state = in.U8();
        // A state of a newer writer shows the sheet.
        if (!dry_ && i < doc_.sheets.size)
            doc_.sheets[i]->visibility = state <= kSheetVeryHidden ? SheetVisibility(state) : kSheetVisible;
    }
    return Done(in);
}

// The code must be non-empty and come after record 16. It waits in formatCode_ for the next format
// record.
bool NativeReader::OnFormatCode(ByteReader& in) {
    std::u16string code;
    if (!in.NulText(code) || !Done(in) || stylesDeclared_ < 0 || code.empty()) return Damaged();
    formatCode_ = std::move(code);
    return true;
}

// Only the value 1 selects the 1904 system; any other value keeps 1900.
bool NativeReader::OnDateSystem(ByteReader& in) {
    const uint16_t system = in.U16();
    if (!WorkbookOnly() || !Done(in)) return Damaged();
    // A system of a newer writer keeps the 1900 one.
    if (!dry_) doc_.date1904 = system == 1;
    return true;
}

// A non-empty list of 8-byte entries. Example: 24 bytes hold three. Each names a cell of the
// current sheet (of the block when pasting) and a program already read.
bool NativeReader::OnAddedFunctionCells(ByteReader& in) {
    const int rows = Pasting() ? pasteRows_ : kRowCount;
    const int columns = Pasting() ? pasteColumns_ : kColumnCount;
    if (!NeedsSheet() || in.Left() == 0 || in.Left() % kAddedFunctionCellSize != 0) return Damaged();
    while (in.Left() >= kAddedFunctionCellSize) {
        const uint16_t row = in.U16(), column = in.U16();
        const uint32_t program = in.U32();
        if (row >= rows || column >= columns || program >= programs_.size()) return Damaged();
        // Entries are stored only in the real pass; in a dry run OnRow stops before looking them
        // up.
        if (!dry_) addedFunctionCells_[uint32_t(row) << 16 | column] = program;
    }
    return Done(in);
}

// Enforces the record order that count records and paste data need, then calls the handler.
// Handlers return false on damage or on an error they set.
bool NativeReader::Dispatch() {
    ByteReader in(work_.data(), length_);
    ++records_;
    // The first record must be the header, and a header anywhere else is damage.
    if (records_ == 1) return type_ == kRecHeader ? OnHeader(in) : Damaged();
    if (pending_ > 0 && type_ != pendingType_) return Damaged();
    // Paste data are a selection from the start.
    if (pasteExpected_ && !paste_ && type_ != kRecCodePage && type_ != kRecSelection) return Damaged();
    switch (type_) {
        case kRecHeader: return Damaged();
        case kRecPassword: return OnPassword(in);
        case kRecCodePage: {
            uint32_t codePage = in.U32();
            if (!Done(in)) return Damaged();
            // Only a workbook load takes the code page, and only one this device can use.
            if (!dry_ && !paste_ && !pasteExpected_ && IsCodePageAvailable(codePage)) doc_.codePage = codePage;
            return true;
        }
        case kRecSelection: return OnSelection(in);
        case kRecStringCount: return OnCount(in, kRecString, kMinStringRecord, stringsDeclared_);
        case kRecString:
            if (pendingType_ != kRecString || pending_ == 0) return Damaged();
            --pending_;
            return OnString(in);
        case kRecNameCount:
            // Names need the string count first, since name programs refer to strings.
            if (stringsDeclared_ < 0 || !OnCount(in, kRecName, kMinNameRecord, namesDeclared_)) return Damaged();
            // The names map keeps a 16-bit index, so a larger count is damage.
            if (namesDeclared_ > 0xFFFF) return Damaged();
            if (namesDeclared_ == 0) NamesComplete();
            return true;
        case kRecName:
            if (pendingType_ != kRecName || pending_ == 0) return Damaged();
            --pending_;
            if (!OnName(in)) return false;
            if (pending_ == 0) NamesComplete();
            return true;
        case kRecFormulaCount:
            // Programs come after the names, once every announced name record has been read.
            if (namesDeclared_ < 0 || pending_ > 0) return Damaged();
            return OnCount(in, kRecFormula, kMinProgramRecord, programsDeclared_);
        case kRecFormula:
            if (pendingType_ != kRecFormula || pending_ == 0) return Damaged();
            --pending_;
            return OnProgram(in);
        case kRecWorkbookProtected: {
            uint16_t on = in.U16();
            if (!Done(in) || !WorkbookOnly()) return Damaged();
            if (!dry_) doc_.protectedFlag = on == 1 ? 1 : 0;
            return true;
        }
        case kRecTask: return OnTask(in);
        case kRecSheetName: return OnSheetName(in);
        case kRecTableCounts: return OnTableCounts(in);
        case kRecFont: return OnFont(in);
        case kRecNumberFormat: return OnNumberFormat(in, false);
        case kRecDateFormat: return OnNumberFormat(in, true);
        case kRecStyle: return OnStyle(in);
        case kRecSheetStart: return OnSheetStart();
        case kRecView: return OnView(in);
        case kRecWindow: return OnWindow(in);
        case kRecSheetProtected: {
            uint16_t on = in.U16();
            if (!Done(in) || !WorkbookOnly() || !NeedsSheet()) return Damaged();
            if (!dry_) current_->protectedFlag = on == 1 ? 1 : 0;
            return true;
        }
        case kRecColumns: return OnColumns(in);
        case kRecRow: return OnRow(in);
        case kRecFilterRange: return OnFilterRange(in);
        case kRecFilterColumn: return OnFilterColumn(in);
        // Ends Run's loop; Run then checks that nothing announced is still owed.
        case kRecEnd: ended_ = true; return true;
        default: break;
    }
    // The code of the number format whose record follows, pasted too.
    if (type_ == kRecFormatCode && formatVersion_ >= kFormatVersion) return OnFormatCode(in);
    // Formulas of cells, pasted as any.
    if (type_ == kRecAddedFunctionCells && formatVersion_ >= kFormatVersion) return OnAddedFunctionCells(in);
    if (type_ >= kFirstExtensionType) {
        // Extension records of older files and of paste data are skipped.
        if (formatVersion_ < kFormatVersion || paste_) return true;
        if (type_ == kRecActiveSheet) return OnActiveSheet(in);
        if (type_ == kRecNameScope) return OnNameScope(in);
        if (type_ == kRecSheetStates) return OnSheetStates(in);
        if (type_ == kRecDateSystem) return OnDateSystem(in);
        if (!dry_ && doc_.sheets.size > 0) WorkbookSetActiveSheet(doc_, doc_.sheets[0]);
    }
    // Record 6 and the extension records this reader does not know are
    // skipped, and so is any record of a newer writer's file. Another type
    // no writer of this format makes: the file is damaged (a sparse file of
    // zeros would otherwise be walked four bytes at a time).
    if (type_ == kRecUnused || type_ >= kFirstExtensionType || (tolerant_ && type_ != 0)) return true;
    return Damaged();
}

// A dry run took no references and has nothing to undo. A failed real pass still releases what it
// pooled.
void NativeReader::Finish() {
    if (dry_) return;
    // Strings and programs that nothing took are dropped again.
    for (int32_t id : strings_)
        if (id >= 0 && PoolRefCount(session_.stringPool, id) == 0) PoolRelease(session_.stringPool, id);
    for (int32_t id : programs_)
        if (id >= 0 && !IsSharedErrorProgram(session_, id) && PoolRefCount(session_.formulaPool, id) == 0)
            PoolRelease(session_.formulaPool, id);
    // Warns only when no error is pending; an error already ends the load with its own message.
    if (unknownFunctions_ && !AppErrorPending()) WarnNewerData();
    if (Pasting() || AppErrorPending()) return;
    // Files of older formats, and files without an active sheet record, open on the first sheet.
    if (doc_.sheets.size > 0 && (formatVersion_ < kFormatVersion || !doc_.activeSheet))
        WorkbookSetActiveSheet(doc_, doc_.sheets[0]);
    // Volatile programs have no trustworthy cached results, so the session is recalculated once
    // everything is in.
    if (volatileSeen_) RecalcSession(session_);
}

// Reads records until the end record or an error. A target sheet in the context means paste data.
bool NativeReader::Run() {
    if (!context_.stream) return false;
    pasteExpected_ = uint16_t(context_.target.sheet) != kNoTargetSheet;
    while (!ended_ && !AppErrorPending()) {
        if (!ReadRecord() || !Dispatch()) break;
    }
    // Finish still releases what was pooled. The false return has no error pending, which tells
    // the caller it was a cancel.
    if (cancelled_) {
        Finish();
        return false;
    }
    if (!AppErrorPending()) {
        // A whole workbook has sheets; paste data are a selection.
        if (!ended_ || pending_ > 0 || (pasteExpected_ && !paste_) ||
            (!pasteExpected_ && (sheetsNamed_ == 0 || programsDeclared_ < 0)))
            Damaged();
    }
    Finish();
    return AppErrorPending() == 0;
}

}  // namespace

// Paste data run through a dry reader first and are pasted only if the whole data passed. A
// workbook load is read in one pass.
bool LoadNative(WorkbookDoc& doc, LoadContext& context) {
    if (!context.stream) return false;
    // A block in memory says itself how much it holds.
    if (auto* memory = dynamic_cast<MemoryStream*>(context.stream); memory && context.dataLength == kUnknownLength)
        context.dataLength = memory->position < memory->length ? memory->length - memory->position : 0;
    const bool paste = uint16_t(context.target.sheet) != kNoTargetSheet;
    if (paste) {
        // Checked whole before anything is pasted.
        uint32_t start = context.stream->position;
        // The dry run works on a copy, so its changes to mode and the other fields never reach the
        // caller's context.
        LoadContext check = context;
        NativeReader dry(doc, check, true);
        if (!dry.Run()) return false;
        // Rewinds to where the data began, so the real pass reads the same bytes.
        context.stream->Seek(start);
    }
    NativeReader reader(doc, context, false);
    return reader.Run();
}

// Opens the file, builds a file context over a FileStream and runs load on it. Returns false only
// when the file cannot be opened.
bool LoadFromFile(const WCHAR* path, const std::function<void(LoadContext&)>& load) {
    HANDLE h = OpenFileForReading(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    {
        // The stream lives in this block, so it is gone before the handle is closed.
        FileStream stream(h);
        LoadContext context;
        InitLoadContext(context, 0, &stream, nullptr, nullptr);
        DWORD high = 0;
        DWORD size = GetFileSize(h, &high);
        // A file of 4 GiB or more gets the largest length short of kUnknownLength, so the length
        // checks still apply.
        context.dataLength = high ? kUnknownLength - 1 : size;
        load(context);
    }
    CloseHandle(h);
    return true;
}

// ok stays false when the file cannot be opened, as load then never runs.
bool WorkbookOpenNative(WorkbookDoc& doc, const WCHAR* path, bool* newerWriter) {
    bool ok = false;
    LoadFromFile(path, [&](LoadContext& context) {
        ok = LoadNative(doc, context);
        if (newerWriter) *newerWriter = context.newerWriter != 0;
    });
    return ok;
}
