#!/usr/bin/env bash
# The style checks of `make test`: every C++ file of the tree is formatted by .clang-format, and
# clang-tidy (.clang-tidy) finds nothing in the programs' code. Needs the build directory's
# compile_commands.json.
#   tools/check-style.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "check-style: files above are not formatted; run: clang-format -i FILE" >&2
  exit 1
fi

mapfile -t checked < <(git ls-files --cached --others --exclude-standard 'base/*.cpp' 'text/*.cpp' 'storage/*.cpp' 'terminal/*.cpp' 'cli/*.cpp' 'playeredit/*.cpp' 'monsteredit/*.cpp')
jobs=$(tools/cpu-count.sh)
# The build's flags are GCC's: clang-tidy is told to pass over the warning options clang lacks
# (-Wno-restrict), which a -Werror build would otherwise turn into errors.
if ! printf '%s\n' "${checked[@]}" |
  xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option \
    2>/dev/null; then
  echo "check-style: clang-tidy found the problems above" >&2
  exit 1
fi
echo "check-style: ${#sources[@]} files formatted, ${#checked[@]} files clean under clang-tidy"
