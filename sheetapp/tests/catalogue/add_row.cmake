# cmake -DTABLE=functable.cpp -DROW=row.inc -DHANDLER=header.h -DOUT=copy.cpp -P add_row.cmake
#
# Makes a copy of the function table with one more row, as a developer adds
# a worksheet function: the row at the end of the table (@ID@ in it becomes
# the next id) and the handler's header beside the functions' own.
file(READ ${TABLE} table)
file(READ ${ROW} row)
string(STRIP "${row}" row)

set(start "constexpr FunctionEntry FunctionTable[] = {\n")
string(FIND "${table}" "${start}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TABLE}: no '${start}'")
endif()
string(LENGTH "${start}" length)
math(EXPR rows_at "${at} + ${length}")
string(SUBSTRING "${table}" 0 ${rows_at} head)
string(SUBSTRING "${table}" ${rows_at} -1 rest)
string(FIND "${rest}" "\n};\n" end)
if(end EQUAL -1)
  message(FATAL_ERROR "${TABLE}: the table has no end")
endif()
math(EXPR end "${end} + 1")
string(SUBSTRING "${rest}" 0 ${end} rows)
string(SUBSTRING "${rest}" ${end} -1 tail)

# One row a line, each opening with its kind; the table's own check says
# whether the count was right.
string(REGEX MATCHALL "\n    (WorksheetFunction|InternalCommand|TaskFunction)\\(" found "\n${rows}")
list(LENGTH found id)
string(REPLACE "@ID@" "${id}" row "${row}")

set(include "#include \"engine/formula/functions/functions.h\"\n")
string(FIND "${head}" "${include}" included)
if(included EQUAL -1)
  message(FATAL_ERROR "${TABLE}: no '${include}'")
endif()
string(REPLACE "${include}" "${include}#include \"${HANDLER}\"\n" head "${head}")

file(WRITE ${OUT}.new "${head}${rows}    ${row}\n${tail}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
