# Prints what python3-openpyxl reads from an .xlsx file in the form xls-dump
# uses, for the cells that hold a value (a formula's cached one):
#   sheet<TAB>INDEX<TAB>NAME / cell<TAB>SHEET<TAB>ROW<TAB>COL<TAB>KIND<TAB>VALUE
# limited to our grid (16384 rows, 256 columns) and without chart sheets and
# the hidden task sheet, texts escaped as xls-dump escapes them. Exit status
# 3 when openpyxl cannot open the file.
import datetime
import re
import sys
import warnings

import openpyxl
from openpyxl.utils.datetime import to_excel

ERRORS = {"#NULL!": 0, "#DIV/0!": 7, "#VALUE!": 15, "#REF!": 23, "#NAME?": 29, "#NUM!": 36, "#N/A": 42}


def escaped(text):
    """A backslash, line break, carriage return and tab as xls-dump writes them."""
    return (text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
            .replace("\t", "\\t"))


def unescaped(text):
    """The format writes characters XML cannot hold as _xHHHH_; openpyxl
    leaves them so, Excel (and we) read the character."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def main(path):
    warnings.simplefilter("ignore")
    try:
        book = openpyxl.load_workbook(path, data_only=True)
    except Exception as e:  # openpyxl refuses the file: nothing to compare
        print("openpyxl-error\t%s" % type(e).__name__)
        return 3
    out = []
    index = 0
    for sheet in book.worksheets:
        if sheet.title == "#LumoData#":
            continue
        out.append("sheet\t%d\t%s" % (index, escaped(sheet.title[:39])))
        for (r, c), cell in sorted(sheet._cells.items()):
            if r > 16384 or c > 256 or cell.value is None:
                continue
            v = cell.value
            if isinstance(v, bool):
                kind, value = "bool", "%d" % v
            elif isinstance(v, (int, float)):
                kind, value = "number", "%.17g" % v
            elif isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                # Every date as a serial of the 1900 system, as we read
                # those of the 1904 system.
                kind, value = "number", "%.17g" % to_excel(v)
            elif isinstance(v, datetime.timedelta):
                kind, value = "number", "%.17g" % (v.total_seconds() / 86400.0)
            elif cell.data_type == "e":
                kind, value = "error", "%d" % ERRORS.get(str(v), 42)
            else:
                kind, value = "text", escaped(unescaped(str(v)))
            out.append("cell\t%d\t%d\t%d\t%s\t%s" % (index, r - 1, c - 1, kind, value))
        index += 1
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
