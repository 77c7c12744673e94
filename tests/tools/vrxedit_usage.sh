#!/bin/sh
# vrxedit's answers to wrong command lines: each case is the words, then the
# first line expected on standard error.
vrxedit=$1
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
fail=0
check() {
  expected=$1
  shift
  "$vrxedit" "$@" >out 2>err </dev/null
  status=$?
  first=$(head -n 1 err)
  second=$(sed -n 2p err)
  if [ "$status" != 2 ] || [ "$first" != "$expected" ] ||
     [ "$second" != "Try 'vrxedit --help'." ] || [ -s out ]; then
    echo "vrxedit $*: status $status, stdout $(wc -c <out) bytes, stderr:"
    cat err
    fail=1
  fi
  if [ -n "$(ls -A)" ] && [ "$(ls -A)" != "$(printf 'err\nout')" ]; then
    echo "vrxedit $*: left files behind: $(ls -A)"
    fail=1
  fi
}
check "vrxedit: unknown option --bogus" --bogus
check "vrxedit: unknown option -h" -h SALES
check "vrxedit: one set at a time: TWO is one word too many" ONE TWO
check "vrxedit: one set at a time: TWO is one word too many" ONE TWO THREE
exit $fail
