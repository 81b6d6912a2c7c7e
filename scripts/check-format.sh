#!/usr/bin/env bash
# Fails when any tracked C++ file differs from what clang-format makes of it
# with the repository's .clang-format; the differences go to stderr.
# CLANG_FORMAT picks another binary. Fix everything with:
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 "$clang_format" --dry-run -Werror; then
  echo "format: files above differ from .clang-format" >&2
  exit 1
fi
echo "format: clean"
