#!/bin/sh
# Where a mount namespace is refused (a container without the right to
# make one), the team test skips with its reason instead of failing: an
# unshare that refuses as such a container does stands first in PATH.
script=$1
python=$2
fake=$(mktemp -d) || exit 1
trap 'rm -rf "$fake"' EXIT
cat >"$fake/unshare" <<'END'
#!/bin/sh
echo "unshare: unshare failed: Operation not permitted" >&2
exit 1
END
chmod +x "$fake/unshare"
out=$(PATH="$fake:$PATH" "$python" "$script" /nonexistent/menu /nonexistent/vrx /nonexistent/vrxset 2>&1)
status=$?
if [ "$status" != 77 ] || ! echo "$out" | grep -q "^skipped: "; then
  echo "status $status, said:"
  echo "$out"
  exit 1
fi
echo "$out"
