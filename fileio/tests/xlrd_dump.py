# Prints what python3-xlrd reads from an .xls file in the form xls-dump uses:
#   sheet<TAB>INDEX<TAB>NAME / cell<TAB>SHEET<TAB>ROW<TAB>COL<TAB>KIND<TAB>VALUE
# limited to our grid (16384 rows, 256 columns) and without the hidden task
# sheet, texts escaped as xls-dump escapes them. Exit status 3 when xlrd
# cannot open the file.
import os
import sys

import xlrd

KINDS = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "number",
         xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error", xlrd.XL_CELL_BLANK: "blank"}


def escaped(text):
    """A backslash, line break, carriage return and tab as xls-dump writes them."""
    return (text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
            .replace("\t", "\\t"))


def main(path):
    quiet = open(os.devnull, "w")
    try:
        try:
            book = xlrd.open_workbook(path, formatting_info=True, logfile=quiet)
        except NotImplementedError:
            book = xlrd.open_workbook(path, logfile=quiet)
    except Exception as e:  # xlrd refuses the file: nothing to compare
        print("xlrd-error\t%s" % type(e).__name__)
        return 3
    out = []
    index = 0
    for sheet in book.sheets():
        if sheet.name == "#LumoData#":
            continue
        # Our sheet names hold at most 39 characters.
        out.append("sheet\t%d\t%s" % (index, escaped(sheet.name[:39])))
        for r in range(min(sheet.nrows, 16384)):
            for c in range(min(sheet.ncols, 256)):
                cell = sheet.cell(r, c)
                kind = KINDS.get(cell.ctype)
                if kind is None:
                    continue
                if kind == "number":
                    # Dates of the 1904 system are read as 1900-system serials.
                    v = cell.value + (1462 if cell.ctype == xlrd.XL_CELL_DATE and book.datemode == 1 else 0)
                    value = "%.17g" % v
                elif kind == "text":
                    value = escaped(cell.value)
                elif kind in ("bool", "error"):
                    value = "%d" % cell.value
                else:
                    value = ""
                out.append("cell\t%d\t%d\t%d\t%s\t%s" % (index, r, c, kind, value))
        index += 1
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
