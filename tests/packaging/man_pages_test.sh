#!/usr/bin/env bash
# Every manual page under MANDIR renders without a single warning, both as
# groff formats it for print and as man shows it on an 80-column terminal,
# and every page of a command (section 1) has the sections a reader looks for.
#   man_pages_test.sh MANDIR
set -u
mandir=$1
failed=0
pages=("$mandir"/*.[1-9])
if [ ! -e "${pages[0]}" ]; then
  echo "no manual pages in $mandir"
  exit 1
fi
for page in "${pages[@]}"; do
  name=${page##*/}
  if ! warnings=$(groff -man -ww -z "$page" 2>&1) || [ -n "$warnings" ]; then
    echo "$name: groff warns:"
    echo "$warnings"
    failed=1
  fi
  if ! warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -l "$page" 2>&1 >/dev/null) ||
    [ -n "$warnings" ]; then
    echo "$name: man -l warns:"
    echo "$warnings"
    failed=1
  fi
  case $name in
  *.1)
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES; do
      grep -Eq "^\.SH \"?$section\"?\$" "$page" || {
        echo "$name: no section $section"
        failed=1
      }
    done
    ;;
  esac
done
exit $failed
