#!/usr/bin/env bash
# Runs a Windows program under wine in the given wine prefix, which is made
# on first use. Programs started at once wait for one of them to make it,
# since two wines making one prefix would spoil it.
#
#     wine-run.sh PREFIX PROGRAM.exe [ARGUMENT ...]
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all
wine=/usr/lib/wine/wine64
if [[ ! -f $prefix/system.reg ]]; then
    mkdir -p "$(dirname "$prefix")"
    exec 9> "$prefix.lock"
    flock 9
    if [[ ! -f $prefix/system.reg ]]; then
        # What wineboot says is only shown when it fails: a wine without
        # 32-bit support always complains of the missing 32-bit parts.
        if ! timeout 240 "$wine" wineboot --init > "$prefix.log" 2>&1; then
            cat "$prefix.log" >&2
            exit 1
        fi
        /usr/lib/wine/wineserver --wait
    fi
    exec 9>&-
fi
exec "$wine" "$@"
