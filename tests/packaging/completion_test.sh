#!/usr/bin/env bash
# The bash completion of vrx, menu, MENU, vrxedit and vrxset, run on a start
# directory with sets in both cases of letters, a hidden set (a published
# version), a directory without tables, and a vrx.dbf that is a directory.
#   completion_test.sh COMPLETION_FILE
set -u
source "$1"
failed=0

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
start=$root/start
mkdir -p "$start"/{DEFAULT,sales,Stock,.sales.v1,notes,fake/vrx.dbf} "$root/shared/Accounts" "$root/work"
touch "$start/DEFAULT/vrx.dbf" "$start/sales/VRX.DBF" "$start/Stock/Vrx.Dbf" "$start/.sales.v1/vrx.dbf"
touch "$start/notes/readme.txt" "$start/stray.dbf" "$root/shared/Accounts/vrx.dbf"
touch "$root/work/demo.toml" "$root/work/notes.txt"
mkdir -p "$root/work/sets/demo" "$root/work/.hidden"

# complete DIR LINE: the sorted candidates for LINE typed in DIR, space-separated.
complete_line() {
  local dir=$1 line=$2 spec
  COMP_LINE=$line
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_POINT=${#line}
  COMPREPLY=()
  spec=$(complete -p "${COMP_WORDS[0]}")
  spec=${spec##*-F }
  (cd "$dir" && "${spec%% *}" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
}

# check DIR QUORVANE_SETS LINE EXPECTED
check() {
  local got
  got=$(QUORVANE_SETS=$2 complete_line "$1" "$3")
  if [[ $got != "$4" ]]; then
    printf 'FAIL: %-28s (in %s, QUORVANE_SETS=%s)\n  expected [%s]\n       got [%s]\n' \
      "'$3'" "${1#$root/}" "${2#$root/}" "$4" "$got"
    failed=1
  fi
}

unset QUORVANE_SETS
#     directory    QUORVANE_SETS   line                     candidates
check "$start"     ""              "menu "                  "DEFAULT Stock sales"
check "$start"     ""              "menu s"                 "Stock sales"
check "$start"     ""              "menu S"                 "Stock sales"
check "$start"     ""              "menu sal"               "sales"
check "$start"     ""              "MENU st"                "Stock"
check "$start"     ""              "vrx "                   "DEFAULT Stock sales"
check "$start"     ""              "vrxedit d"              "DEFAULT"
check "$start"     ""              "menu sales "            ""
check "$start"     ""              "vrx ."                  ""
check "$root/work" "$start"        "menu "                  "DEFAULT Stock sales"
check "$root/work" "$start"        "vrxedit "               "DEFAULT Stock sales"
check "$root/work" "$start"        "menu --sets ../shared " "Accounts"
check "$root/work" ""              "menu --sets=../shared a" "Accounts"
check "$root/work" "$start"        "menu --"                "--help --sets --version"
check "$root/work" "$start"        "vrx --"                 "--help --version"
check "$root/work" ""              "vrxset "                "build check dump import-pdmenu rollback"
check "$root/work" ""              "vrxset b"               "build"
check "$root/work" ""              "vrxset --"              "--help --version"
check "$root/work" ""              "vrxset build --"        "--help --replace"
check "$root/work" ""              "vrxset check --"        "--help --no-commands"
check "$root/work" ""              "vrxset dump --"         "--help"
check "$root/work" ""              "vrxset build "          "demo.toml sets"
check "$root/work" ""              "vrxset build demo.toml s" "sets"
check "$root/work" ""              "vrxset build demo.toml " "sets"
check "$root/work" ""              "vrxset check "          "sets"
check "$root/work" ""              "vrxset check ."         ".hidden"
check "$root/work" ""              "vrxset dump sets/"      "sets/demo"
check "$root/work" ""              "vrxset check sets x"    ""
check "$root/work" ""              "vrxset check --no-commands s" "sets"
check "$root/work" ""              "vrxset import-pdmenu n" "notes.txt"
exit $failed
