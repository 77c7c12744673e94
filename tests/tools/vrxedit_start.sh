#!/bin/sh
# vrxedit refuses to start where vrx refuses: a current directory that was
# removed under it, a directory of the sets that cannot be entered. Each
# ends with status 2 and one line, and leaves no file anywhere (no lock in
# another directory either).
vrxedit=$1
tmp=$(mktemp -d) || exit 1
set_name=QVGONE$$
trap 'rm -rf "$tmp"; rm -f "/.$set_name.lock"' EXIT
fail=0
# check STATUS EXPECTED-FIRST-LINE CASE
check() {
  first=$(head -n 1 "$tmp/err")
  if [ "$1" != 2 ] || [ "$first" != "$2" ]; then
    echo "$3: status $1, stderr:"
    cat "$tmp/err"
    fail=1
  fi
  if [ -e "/.$set_name.lock" ] || [ -n "$(ls -A "$tmp/sets")" ]; then
    echo "$3: left files behind: $(ls -A / "$tmp/sets" | grep -i "$set_name")"
    fail=1
  fi
}
mkdir "$tmp/sets" "$tmp/gone"
(cd "$tmp/gone" && rmdir "$tmp/gone" &&
  exec env -u QUORVANE_SETS "$vrxedit" "$set_name" >/dev/null 2>"$tmp/err" </dev/null)
check $? "vrxedit: the current directory has no name the system can give (No such file or directory); start in another directory or set QUORVANE_SETS" "removed current directory"
QUORVANE_SETS=$tmp/none "$vrxedit" "$set_name" >/dev/null 2>"$tmp/err" </dev/null
check $? "vrxedit: cannot enter the directory of the sets $tmp/none: No such file or directory" "missing QUORVANE_SETS"
exit $fail
