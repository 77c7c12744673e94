#!/bin/sh
# scripts/check_layers --tests refuses the wrong links of
# wrong_test_links.txt, each on a line of its own, and nothing else: an
# engine test linking the side-by-side ui layer, a ui test linking the
# runner, a link it cannot follow. The platform test is sound, and the stress
# programs are no layer's tests.
check=$1
links=$2
out=$("$check" --tests "$links" 2>&1)
status=$?
echo "$out"
fail() { echo "check_layers_test: $1" >&2; exit 1; }
[ "$status" -eq 1 ] || fail "status $status, not 1"
for want in "tests/engine/engine_tables_test links qv_ui of src/ui" \
            "tests/ui/ui_gets_test links qv_runner of src/runner" \
            "tests/screen/screen_boxes_test links ?\$<TARGET_NAME:x>: a link that cannot be followed"; do
  echo "$out" | grep -qF "$want" || fail "no line: $want"
done
[ "$(echo "$out" | wc -l)" -eq 3 ] || fail "more than the three wrong links reported"
exit 0
