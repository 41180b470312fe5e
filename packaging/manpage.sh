#!/bin/sh
# manpage.sh HELP2MAN PROGRAM OUT.1.gz: the man page of a program of the
# bundle from its --help and --version, its NAME line from the help's
# second line ("Lumo: a spreadsheet ...").
set -eu
help2man=$1 program=$2 out=$3
name=$(basename "$program")
summary=$("$program" --help | sed -n '2s/^[^:]*: //p')
"$help2man" --no-info --no-discard-stderr --section=1 --name="$summary" \
  --source="handheld suite" --output="$out.tmp" "$program"
gzip -9n < "$out.tmp" > "$out"
rm -f "$out.tmp"
