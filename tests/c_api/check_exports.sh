#!/usr/bin/env bash
# The shared library's dynamic exports must be exactly the functions the public header declares.
set -euo pipefail
library=$1
header=$2
exported=$(nm -D --defined-only "$library" | awk '{print $NF}' | sed 's/@.*//' | sort -u)
declared=$(grep -oE '^PLX_API [^(]*\(' "$header" | sed -E 's/\($//; s/.*[ *]//' | sort -u)
if [ "$exported" != "$declared" ]; then
  echo "exported but not declared:"; comm -23 <(echo "$exported") <(echo "$declared")
  echo "declared but not exported:"; comm -13 <(echo "$exported") <(echo "$declared")
  exit 1
fi
echo "$(echo "$exported" | wc -l) exports match the header"
