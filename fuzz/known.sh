# Reads fuzz/known-findings.txt for scripts/fuzz.sh, scripts/check-sanitizers.sh and .ci/run
# (sourced). Kinds: a fuzz target's name, "suite" or "process".
known_file="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/known-findings.txt"

# The entries of the given kinds: kind, pattern or report text, owner, what.
known_entries() {
  local kind pattern owner what want
  { grep -v '^\s*\(#\|$\)' "$known_file" || true; } | while read -r kind pattern owner what; do
    for want in "$@"; do
      if [ "$kind" = "$want" ]; then
        printf '%s\t%s\t%s\t%s\n' "$kind" "$pattern" "$owner" "$what"
      fi
    done
  done
}

# Prints the tests of the given kinds that a run leaves out, with their owners.
known_report() {
  local kind pattern owner what
  known_entries "$@" | while IFS=$'\t' read -r kind pattern owner what; do
    echo "  $pattern: known, owned by $owner ($what)"
  done
}

# A GoogleTest filter that leaves the tests of the given kinds out.
known_gtest_filter() {
  echo "-$(known_entries "$@" | cut -f2 | paste -sd:)"
}

# A ctest regular expression that matches the tests of the given kinds ("^$" for none).
known_ctest_regex() {
  local patterns
  patterns=$(known_entries "$@" | cut -f2 | sed 's/\./\\./g; s/\*/.*/g' | paste -sd'|')
  echo "^(${patterns})\$"
}

# The owner of a known finding of the fuzz target whose text the report holds, or nothing.
known_owner() {
  local target=$1 report=$2 kind text owner what
  while IFS=$'\t' read -r kind text owner what; do
    if grep -qF -- "$text" "$report"; then
      echo "$owner"
      return 0
    fi
  done < <(known_entries "$target")
}
