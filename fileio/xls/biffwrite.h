// What the Excel and Pocket Excel writers share: which rows a sheet writes,
// which style a cell is written with, and a stream that gathers small record
// writes into large ones.
#pragma once
#include <cstdint>
#include <vector>

#include "fileio/streams/stream.h"
#include "platform/base/types.h"

struct CellPos;
struct CellRecord;
struct DefinedName;
struct FormulaRec;
struct RowRecord;
struct Session;
struct Worksheet;
struct WorkbookDoc;

// Rows below the last value that still carry a height or style of their own
// are written up to this far.
constexpr int kFormattedRowReach = 300;

// Whether row `row` (which has a record) is written: it holds a used cell, or
// it has a height other than the sheet's default, a row style or the hidden
// flag and lies at most kFormattedRowReach rows below lastValueRow.
bool RowWorthWriting(const Worksheet& sheet, const RowRecord& row, int index, int lastValueRow);

// The style a cell in use is written with: its own, or for a cell that holds
// a value but no style of its own (-1) the row's or column's that applies to
// it, so that the value is not lost. -1 for a cell not to be written.
int CellStyleToWrite(const Worksheet& sheet, int column, int row, const CellRecord& cell);

// The BIFF5 tokens a formula cell is written with (CodeToPtgs): its
// program's. False, with no tokens, when BIFF cannot express the program (a
// function it has no number for) or its tokens need more than `room` bytes:
// the cell is then written as its value, which a formula of its own would
// lose on the next recalculation. The formula is of the session's workbook.
bool FormulaTokensToWrite(const Session& session, const FormulaRec& formula, int column, int row, bool byteStrings,
                          UINT codePage, size_t room, std::vector<uint8_t>& tokens);
// The formula cells that a saving would give as values are named to the
// user by the first few; one more is gathered so that a single remaining
// cell can be named rather than counted.
constexpr size_t kNamedFormulaCells = 3;
// How many formula cells of the workbook FormulaTokensToWrite would write as
// values, so that the saving can say so first; `first` (when given) gets the
// first kNamedFormulaCells + 1 of them, by sheet, row and column.
int32_t FormulasWrittenAsValues(const WorkbookDoc& doc, bool byteStrings, size_t room,
                                std::vector<CellPos>* first = nullptr);
// A defined name's tokens: none when the name has no program or BIFF cannot
// express it, so that the name is kept with an empty formula. The name is of
// the session's workbook.
void NameTokensToWrite(const Session& session, const DefinedName& name, bool byteStrings, UINT codePage,
                       std::vector<uint8_t>& tokens);

// Gathers writes into blocks of 64 KB before handing them to the stream
// below, so that a file of small records costs few writes. Flush (or
// destruction) hands over the rest; positions are those of the stream below.
class GatheringStream final : public Stream {
public:
    explicit GatheringStream(Stream& below) : below_(below) { position = below.position; }
    ~GatheringStream() override { Flush(); }

    void Seek(uint32_t offset) override;
    bool Write(const void* data, uint32_t count) override;
    uint32_t Read(void*, uint32_t) override { return 0; }
    void Flush() override;

private:
    static constexpr size_t kBlock = 65536;
    Stream& below_;
    std::vector<uint8_t> pending_;
    bool failed_ = false;
};
