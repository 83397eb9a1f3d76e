#!/usr/bin/env bash
# Compiles every source a Windows build compiles, syntax only, with the MinGW-w64 cross compiler
# against Qt's headers: every .cpp under src/ except the Linux implementations (*_linux.cpp) and the
# Arduino sketch, so a new source is checked as soon as it exists. A Linux-only header such as
# <sys/inotify.h> or <grp.h> fails the compile; the POSIX headers that MinGW has but the Windows SDK
# of an MSVC kit has not are refused by name.
# Usage: check_windows_syntax.sh COMPILER SOURCE_DIR QT_INCLUDE_DIRS [LIBRARY_HEADER_DIRS] (lists
# separated by ':'); a library header folder such as /usr/include/gsl is offered under its own name
# (<gsl/...>) without the rest of the system's headers. JOBS in the environment sets the number of
# compilers at a time (default: the number of processors).
set -uo pipefail
compiler=$1
root=$2
qt_dirs=$3
library_dirs=${4:-}
jobs=${JOBS:-$(nproc)}

if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "$compiler not found (scripts/install-deps.sh installs g++-mingw-w64-x86-64-posix)"
    exit 77
fi

mapfile -t sources < <(find "$root/src" -name '*.cpp' ! -name '*_linux.cpp' ! -path '*/sketch/*' | sort)
if [ ${#sources[@]} -eq 0 ]; then
    echo "no sources under $root/src"
    exit 1
fi

flags=(-std=c++17 -fsyntax-only
       # as a Qt 6 kit for Windows compiles a program that uses these modules
       -DUNICODE -D_UNICODE -DWIN32 -DWIN64 -DMINGW_HAS_SECURE_API=1
       -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_SERIALPORT_LIB)
IFS=: read -r -a qt <<<"$qt_dirs"
for dir in "${qt[@]}"; do
    flags+=(-isystem "$dir")
done
# The project's own headers: every folder under src/ that holds one.
while IFS= read -r dir; do
    flags+=(-I "$dir")
done < <(find "$root/src" -name '*.h' ! -path '*/sketch/*' -printf '%h\n' | sort -u)

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
if [ -n "$library_dirs" ]; then
    mkdir "$logs/include"
    IFS=: read -r -a libs <<<"$library_dirs"
    for dir in "${libs[@]}"; do
        ln -s "$dir" "$logs/include/$(basename "$dir")"
    done
    flags+=(-isystem "$logs/include")
fi
# The flags as the compiler's response file, each in quotes.
for flag in "${flags[@]}"; do
    flag=${flag//\\/\\\\}
    printf '"%s"\n' "${flag//\"/\\\"}"
done >"$logs/flags"
start=$(date +%s%N)
export compiler logs
printf '%s\0' "${sources[@]}" | xargs -0 -P "$jobs" -n 1 bash -c '
    log="$logs/$(printf %s "$1" | tr / _).log"
    "$compiler" @"$logs/flags" "$1" >"$log" 2>&1 || mv "$log" "$log.failed"' check
ms=$((($(date +%s%N) - start) / 1000000))

status=0
for failed in "$logs"/*.failed; do
    [ -e "$failed" ] || break
    cat "$failed"
    status=1
done

# Present in MinGW, absent from the Windows SDK: would pass here and fail with MSVC.
posix='unistd|dirent|pthread|strings|libgen|sys/time|sys/param'
mapfile -t headers < <(find "$root/src" -name '*.h' ! -path '*/sketch/*' | sort)
if grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($posix)\.h>" "${sources[@]}" "${headers[@]}"; then
    echo "POSIX header in a source that Windows compiles (move the code into a *_linux.cpp file)"
    status=1
fi

echo "${#sources[@]} sources checked for Windows in $((ms / 1000)).$((ms % 1000 / 100)) s with $jobs jobs"
exit $status
