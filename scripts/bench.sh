#!/usr/bin/env bash
# What callers pay for the library, as one table of figures measured side by
# side in one run (so they hold on a noisy machine). A benchmark, not a test:
# nothing fails on a figure.
#   scripts/bench.sh
# BENCH_PLAIN_ROUNDS (default 15) and BENCH_ACTION_ROUNDS (default 200) set the
# rounds, BENCH_WAIT_SECONDS (default 10) how long each waiting entry is kept
# waiting; the raw figures stay in build/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
plain_rounds=${BENCH_PLAIN_ROUNDS:-15}
action_rounds=${BENCH_ACTION_ROUNDS:-200}
wait_seconds=${BENCH_WAIT_SECONDS:-10}
out=$root/build/bench
mkdir -p "$out"

echo "bench: building the 64-bit library, the host and the floor library, and the PE32" >&2
cmake --preset win64 >/dev/null && cmake --build --preset win64 --target bench_host >/dev/null
cmake --preset win32 >/dev/null && cmake --build --preset win32 --target Rovendal >/dev/null

bin=$root/build/win64/tests/wine/bench
echo "bench: timing under 64-bit Wine (about a minute)" >&2
scripts/wine-env.sh run bash -c '
    "$WINE64" "$1/bench_host.exe" plain "$2/build/win64/Rovendal.dll" "$1/floor.dll" "$3" >"$5/plain.tsv" &&
    "$WINE64" "$1/bench_host.exe" actions "$2/build/win64/Rovendal.dll" \
        "$2/build/win64/tests/wine/session.msi" "$4" >"$5/actions.tsv" &&
    "$WINE64" "$1/bench_host.exe" waits "$2/build/win64/Rovendal.dll" \
        "$2/build/win64/tests/wine/sleeper.exe" "$6" >"$5/waits.tsv"' \
    bench "$bin" "$root" "$plain_rounds" "$action_rounds" "$out" "$wait_seconds" 2>"$out/wine.log" ||
    { echo "bench: the Wine runs failed (see $out/wine.log)" >&2; exit 1; }

python3 - "$out" build/win32/Rovendal.dll <<'PY'
import struct, sys
out, dll = sys.argv[1], sys.argv[2]

def rows(name):
    return [line.rstrip('\n').split('\t') for line in open(f'{out}/{name}.tsv') if line.strip()]

def table(title, head, data):
    print(f'\n{title}')
    widths = [max(len(str(r[i])) for r in [head] + data) for i in range(len(head))]
    for r in [head] + data:
        print('  ' + '  '.join(str(c).ljust(w) if i in (0, len(head) - 1) else str(c).rjust(w)
                               for i, (c, w) in enumerate(zip(r, widths))))

table('Plain entries, as a script host calls them: load + call + unload, against a one-export '
      'library that imports msi.dll (64-bit Wine, medians)',
      ['entry', 'library us', 'floor us', 'ratio', ''], [r[:4] + [''] for r in rows('plain')])
table('Custom actions in a real installer session, against their own Windows calls made '
      'directly (64-bit Wine, medians)',
      ['entry', 'library us', 'direct us', 'ratio', 'Windows calls'], rows('actions'))
table('Entries that wait, kept waiting by a window that ignores the close request and by two '
      'programs named msiexec.exe, both gone after a set time: processor time of the calling '
      'thread per second of waiting (64-bit Wine)',
      ['entry', 'waited s', 'cpu ms', 'cpu ms per s', ''], rows('waits'))

data = open(dll, 'rb').read()
pe = struct.unpack_from('<I', data, 0x3C)[0]
sections, optional = struct.unpack_from('<H', data, pe + 6)[0], struct.unpack_from('<H', data, pe + 20)[0]
table(f'PE32 {dll}: {len(data)} bytes on disk', ['section', 'file bytes', 'memory bytes', ''],
      [[data[s:s + 8].rstrip(b'\0').decode(), struct.unpack_from('<I', data, s + 16)[0],
        struct.unpack_from('<I', data, s + 8)[0], '']
       for s in (pe + 24 + optional + 40 * i for i in range(sections))])
PY
