#!/usr/bin/env bash
# Checks that every C++ source is laid out as .clang-format says; `--fix` lays them out so.
# The version is pinned to Debian 12's clang-format 14: another version lays some constructs
# out its own way, and the check would then flag files nobody changed.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=clang-format-14
if ! command -v "$clang_format" >/dev/null; then
  echo "check-format: $clang_format is missing (bash scripts/install-deps.sh installs it)" >&2
  exit 1
fi
mapfile -d '' sources < <(git ls-files -z -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  "$clang_format" -i "${sources[@]}"
else
  "$clang_format" --dry-run --Werror "${sources[@]}"
  echo "check-format: ${#sources[@]} files laid out as .clang-format says"
fi
