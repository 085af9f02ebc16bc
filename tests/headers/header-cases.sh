# Shared by the header checks: the public headers, a snippet of the integration guide, and
# compile cases run a few at a time with a report of each failure. Sourced; the caller sets
# $work (a scratch folder).

failures=0
cases=0

# Every public header, as its name under include/mosri/ (headers added later included).
public_headers() {
  (cd "$1/include/mosri" && ls -- *.h)
}

# The first C++ block of a guide's section ("## HEADING"), empty when the section has none.
guide_snippet() {
  awk -v heading="## $2" '
    $0 == heading { section = 1; next }
    section && /^## / { exit }
    section && /^```cpp$/ { code = 1; next }
    code && /^```$/ { exit }
    code { print }' "$1"
}

# Every interface of the public headers: each struct that declares a virtual operation.
public_interfaces() {
  awk '/^struct [A-Za-z_]+/ { name = $2; virt = 0 }
       /virtual / { virt = 1 }
       /^};/ { if (name && virt) print name; name = "" }' "$1"/include/mosri/*.h
}

# add_case DESCRIPTION COMMAND...: a compile that must succeed without a diagnostic.
add_case() {
  local name=$1
  shift
  cases=$((cases + 1))
  printf '%s\n' "$name" >"$work/case-$cases.name"
  printf '%q ' "$@" >"$work/case-$cases.cmd"
}

# add_refused_case DESCRIPTION PATTERN COMMAND...: a compile that must fail with an error
# matching PATTERN (an extended regular expression), so that it fails for the reason meant.
add_refused_case() {
  local name=$1 pattern=$2
  shift 2
  add_case "$name" "$@"
  printf '%s\n' "$pattern" >"$work/case-$cases.refused"
}

# Runs the cases four at a time; prints each failure with its diagnostics. Status 0 when none
# failed (here or before, in $failures).
run_cases() {
  local k running=0
  for ((k = 1; k <= cases; k++)); do
    (eval "$(cat "$work/case-$k.cmd")" >"$work/case-$k.out" 2>&1; echo $? >"$work/case-$k.rc") &
    running=$((running + 1))
    if [ $running -ge 4 ]; then wait -n; running=$((running - 1)); fi
  done
  wait
  for ((k = 1; k <= cases; k++)); do
    if [ -f "$work/case-$k.refused" ]; then
      if [ "$(cat "$work/case-$k.rc")" != 0 ] && grep -Eq -- "$(cat "$work/case-$k.refused")" "$work/case-$k.out"; then
        continue
      fi
      echo "FAIL: $(cat "$work/case-$k.name") (must fail with an error matching /$(cat "$work/case-$k.refused")/)"
      echo "  $(cat "$work/case-$k.cmd")"
      sed 's/^/  /' "$work/case-$k.out" | head -40
      failures=$((failures + 1))
    elif [ "$(cat "$work/case-$k.rc")" != 0 ] || [ -s "$work/case-$k.out" ]; then
      echo "FAIL: $(cat "$work/case-$k.name")"
      echo "  $(cat "$work/case-$k.cmd")"
      sed 's/^/  /' "$work/case-$k.out" | head -40
      failures=$((failures + 1))
    fi
  done
  echo "$cases compiles checked, $failures failed"
  [ $failures -eq 0 ]
}
