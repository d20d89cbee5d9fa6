#!/usr/bin/env bash
# Every C and C++ file changed since the house style (.clang-format) came in must be formatted by
# it. Files nobody touched since keep their old layout until they change.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed" >&2; exit 1; }
git rev-parse --git-dir >/dev/null 2>&1 || { echo "check_format: not a git checkout; nothing to compare"; exit 0; }
base=$(git log --diff-filter=A --format=%H -- .clang-format | tail -1)
[ -n "$base" ] || { echo "check_format: .clang-format is not committed yet"; exit 0; }
mapfile -t files < <( { git diff --name-only "$base" -- ; git ls-files --others --exclude-standard; } |
  grep -E '^(src|tests|tools|bench|fuzz|plugins)/.*\.(c|cc|cpp|h|hpp)$' | sort -u)
bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "check_format: not in the house style (run clang-format -i on them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "check_format: ${#files[@]} changed files in the house style"
