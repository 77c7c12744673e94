#!/bin/sh
# vrxset.exe under wine as a user runs it: the demo set built, checked,
# dumped and built again from the dump, replaced while it stands (which on
# Windows goes by pointer), and compared byte for byte with the set that the
# Linux vrxset builds from the same text.
#   vrxset_wine_test.sh WINE_RUN VRXSET_EXE DEMO_TOML [LINUX_VRXSET]
# Status 77 (skipped) when wine cannot start a program here.
set -u
wine_run=$1 exe=$2 toml=$3 linux=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
vrxset() { "$wine_run" "$exe" "$@"; }

if ! "$wine_run" cmd /c exit 0 >/dev/null 2>&1; then
  echo "SKIP: wine cannot start a program here"
  exit 77
fi

vrxset build "$toml" demo >build.out 2>&1 || { cat build.out; fail "build"; }
test -f demo/vrx.dbf || fail "build left no demo/vrx.dbf"
vrxset check demo >check.out 2>&1 || { cat check.out; fail "check of the demo"; }

# dump, build from the dump, dump again: the same text both times.
vrxset dump demo >one.toml 2>dump.err || { cat dump.err; fail "dump"; }
vrxset build one.toml again >/dev/null 2>&1 || fail "build from the dump"
vrxset dump again >two.toml 2>/dev/null || fail "dump of the rebuilt set"
sed '1d' one.toml >one.cmp
sed '1d' two.toml >two.cmp
cmp -s one.cmp two.cmp || { diff one.cmp two.cmp | head -20; fail "dump, build, dump differ"; }
for f in vrx.dbf vrx.dbt vrxtitle.dbf vrx.ntx vrxtitle.ntx; do
  cmp -s "demo/$f" "again/$f" || fail "$f of the set rebuilt from its dump differs"
done

# A replacement while the set stands (another help text): by pointer on
# Windows, and whole.
sed 's/^help_text = "./help_text = "Changed: /' one.toml >changed.toml
vrxset build --replace changed.toml demo >replace.out 2>&1 || { cat replace.out; fail "build --replace"; }
test -f demo/.live || fail "the replacement did not go by pointer (no demo/.live)"
vrxset check demo >check2.out 2>&1 || { cat check2.out; fail "check after the replacement"; }
vrxset dump demo 2>/dev/null | grep -q '^help_text = "Changed: ' || fail "the replacement is not live"

if [ -z "$linux" ] || [ ! -x "$linux" ]; then
  echo "note: no Linux vrxset at '$linux': the byte-for-byte comparison is not made"
  exit 0
fi
# (The set's name, which settings.dat holds, is its directory's: the same.)
mkdir linux windows fromwine
"$linux" build "$toml" linux/demo >/dev/null 2>&1 || fail "the Linux vrxset's build"
vrxset build "$toml" windows/demo >/dev/null 2>&1 || fail "build"
for f in $(ls linux/demo); do
  cmp "linux/demo/$f" "windows/demo/$f" || fail "$f differs from the Linux vrxset's"
done
[ "$(ls windows/demo)" = "$(ls linux/demo)" ] || fail "the two sets hold different files"
# The Linux vrxset reads what the Windows one dumped (with CR LF line ends).
"$linux" build one.toml fromwine/demo >/dev/null 2>&1 ||
  fail "the Linux vrxset cannot build the Windows dump"
for f in $(ls linux/demo); do
  cmp -s "linux/demo/$f" "fromwine/demo/$f" || fail "$f built by Linux from the Windows dump differs"
done
echo "ok: $(ls linux/demo | wc -l) files the same from both"
