#!/usr/bin/env bash
# What callers pay for the library, as tables of figures measured side by side
# in one run (so they hold on a noisy machine). A benchmark, not a test:
# nothing fails on a figure; the run fails when a host fails or stalls.
#   scripts/bench.sh
# BENCH_LOAD_ROUNDS (default 100) sets the 64-bit load rows' rounds,
# BENCH_COUNT_ROUNDS (default 3000) those of the 64-bit load's counts; the 32-bit
# load rows run under qemu-i386, so they have BENCH_LOAD32_ROUNDS (default 20)
# rounds or BENCH_LOAD32_SECONDS (default 60) of timing in all, whichever ends
# first.
# The plain entries, called as a script host calls them, have BENCH_PLAIN_ROUNDS
# (default 15) rounds or BENCH_PLAIN_SECONDS (default 300) of timing in all,
# whichever ends first, for each of the two 64-bit rows (against the empty
# floor, against their replayed calls); under qemu-i386 BENCH_PLAIN32_ROUNDS
# (default 5) and BENCH_PLAIN32_SECONDS (default 300). BENCH_ACTION_ROUNDS (default 20, each of
# as many calls as last about 2 ms) sets the custom actions' rounds,
# BENCH_WAIT_SECONDS (default 10) how long each waiting entry is kept waiting;
# the raw figures stay in build/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
load_rounds=${BENCH_LOAD_ROUNDS:-100}
load32_rounds=${BENCH_LOAD32_ROUNDS:-20}
load32_seconds=${BENCH_LOAD32_SECONDS:-60}
plain_rounds=${BENCH_PLAIN_ROUNDS:-15}
plain_seconds=${BENCH_PLAIN_SECONDS:-300}
plain32_rounds=${BENCH_PLAIN32_ROUNDS:-5}
plain32_seconds=${BENCH_PLAIN32_SECONDS:-300}
action_rounds=${BENCH_ACTION_ROUNDS:-20}
wait_seconds=${BENCH_WAIT_SECONDS:-10}
count_rounds=${BENCH_COUNT_ROUNDS:-3000}
out=$root/build/bench
mkdir -p "$out"
rm -f "$out"/*.tsv "$out/wine.log"

echo "bench: building the 64-bit library and hosts, the PE32 and its hosts" >&2
cmake --preset win64 >/dev/null && cmake --build --preset win64 --target bench_host >/dev/null
cmake --preset win32 >/dev/null && cmake --build --preset win32 --target load_host script_host >/dev/null
# The copies the load rows take apart: page-aligned, without an entry point,
# and the steps of the load's counts.
for width in 32 64; do
    python3 tests/bench/load_variants.py "$out/variants$width" build/win$width/Rovendal.dll \
        build/win$width/tests/wine/bench/floor.dll
done

# Each stage runs one host under Wine, bounded from outside as well as by the
# host's own watcher: a host stuck before its watcher can speak still ends,
# and the stage that stuck is named. Progress lines go to the terminal and to
# build/bench/wine.log.
stages() {
    local bin64=$1/build/win64/tests/wine/bench bin32=$1/build/win32/tests/wine/bench
    stage() {
        local name=$1 limit=$2
        shift 2
        local rc=0
        timeout --kill-after=10 "$limit" "$@" >"$out/$name.tsv" || rc=$?
        if [ $rc -ne 0 ]; then
            grep -h '^FAIL' "$out/$name.tsv" >&2 || true
            [ $rc -eq 124 ] && echo "bench: the $name stage did not end within $limit s; stopped" >&2
            echo "bench: the $name stage failed (exit $rc; see $out/wine.log)" >&2
            return 1
        fi
    }
    echo "bench: timing under 64-bit Wine (about three minutes)" >&2
    local v64=$out/variants64 v32=$out/variants32
    stage load64 180 "$WINE64" "$bin64/load_host.exe" "$1/build/win64/Rovendal.dll" "$bin64/floor.dll" "$2" 60 \
        "$v64/Rovendal-aligned.dll" "$v64/floor-aligned.dll" "$v64/Rovendal-noentry.dll" &&
    stage counts64 $((${11} / 20 + 120)) "$WINE64" "$bin64/load_counts.exe" "${11}" \
        "library=$1/build/win64/Rovendal.dll" "trimmed=$v64/Rovendal-trimmed.dll" \
        "trimmed-aligned=$v64/Rovendal-trimmed-aligned.dll" "floor-imports=$bin64/floor-imports.dll" \
        "floor=$bin64/floor.dll" "writable-imports=$v64/Rovendal-writable-imports.dll" &&
    stage plain $((${8} + 300)) "$WINE64" "$bin64/script_host.exe" "$1/build/win64/Rovendal.dll" "$bin64" "$3" "${8}" &&
    stage replayed $((${8} + 300)) "$WINE64" "$bin64/script_host.exe" "$1/build/win64/Rovendal.dll" "$bin64" \
        "$3" "${8}" replay &&
    stage actions 900 "$WINE64" "$bin64/bench_host.exe" actions "$1/build/win64/Rovendal.dll" \
        "$1/build/win64/tests/wine/session.msi" "$4" &&
    stage waits $((4 * $5 + 120)) "$WINE64" "$bin64/bench_host.exe" waits "$1/build/win64/Rovendal.dll" \
        "$1/build/win64/tests/wine/sleeper.exe" "$5" || return 1
    echo "bench: timing the PE32's load under 32-bit Wine (qemu-i386: about two minutes)" >&2
    stage load32 $(($7 + 300)) "$WINE32" "$bin32/load_host.exe" "$1/build/win32/Rovendal.dll" "$bin32/floor.dll" "$6" "$7" \
        "$v32/Rovendal-aligned.dll" "$v32/floor-aligned.dll" "$v32/Rovendal-noentry.dll" ||
        echo "bench: no 32-bit load row" >&2
    echo "bench: the PE32's plain entries under 32-bit Wine (qemu-i386: about three minutes)" >&2
    stage plain32 $((${10} + 400)) "$WINE32" "$bin32/script_host.exe" "$1/build/win32/Rovendal.dll" "$bin32" "$9" "${10}" ||
        echo "bench: no 32-bit plain-entry rows" >&2
    return 0
}
export -f stages
export out
scripts/wine-env.sh run bash -c 'stages "$@"' bench "$root" "$load_rounds" "$plain_rounds" \
    "$action_rounds" "$wait_seconds" "$load32_rounds" "$load32_seconds" "$plain_seconds" "$plain32_rounds" \
    "$plain32_seconds" "$count_rounds" 2> >(tee "$out/wine.log" >&2) ||
    { echo "bench: the Wine runs failed (see $out/wine.log)" >&2; exit 1; }

python3 - "$out" build/win32/Rovendal.dll <<'PY'
import os, struct, sys
out, dll = sys.argv[1], sys.argv[2]

def rows(name):
    path = f'{out}/{name}.tsv'
    if not os.path.exists(path):
        return []
    return [line.rstrip('\n').split('\t') for line in open(path) if line.strip() and not line.startswith('note:')]

def notes(name):
    path = f'{out}/{name}.tsv'
    if not os.path.exists(path):
        return []
    return [line[len('note:'):].strip() for line in open(path) if line.startswith('note:')]

def table(title, head, data):
    print(f'\n{title}')
    if not data:
        print('  (not measured)')
        return
    widths = [max(len(str(r[i])) for r in [head] + data) for i in range(len(head))]
    for r in [head] + data:
        print('  ' + '  '.join(str(c).ljust(w) if i in (0, len(head) - 1) else str(c).rjust(w)
                               for i, (c, w) in enumerate(zip(r, widths))))

spread = ['ratio', 'min', 'max']
GOAL = 1.05
loads = {w: {r[0]: r for r in rows(name)} for w, name in (('64-bit', 'load64'), ('32-bit (qemu-i386)', 'load32'))}
table('Own load + unload with msi.dll held (as in the custom-action server), against the one-export '
      'floor library of the five system libraries; per load, medians of rounds of ten alternating pairs, '
      'ratio spread over rounds',
      ['width', 'library us', 'floor us'] + spread + ['rounds'],
      [[w] + r[1:] for w in loads for r in loads[w].values() if r[0] == 'load+unload'])
table('Where the load goes: page-aligned, both libraries with each section at a page offset in the file '
      '(Wine maps those, and reads the others into fresh memory at every load); section reads, the '
      'library against its page-aligned copy; entry point, against its copy without one; relocation, '
      'loaded while its preferred base is taken, against at its base (same medians and spreads)',
      ['width', 'row', 'first us', 'second us'] + spread + ['rounds'],
      [[w] + r for w in loads for r in loads[w].values() if r[0] != 'load+unload'])
steps = {r[0]: r for r in rows('counts64')}
# Each step: its label in counts64.tsv, what the copy is, and what the step
# from the one above takes away (its name in the shares, then more words).
STEPS = (('library', 'the library as built', '', ''),
         ('trimmed', 'without its exception, resource and relocation tables and their sections',
          'three sections the floor has none of', ', each read, protected and freed'),
         ('trimmed-aligned', 'that copy page-aligned as well', "Wine's section reads", ''),
         ('floor-imports', "the floor with the library's imports", 'the rest',
          ": the library's code and data, mapped, beyond the floor's"),
         ('floor', 'the floor', "binding the library's imports rather than five", ''))
if all(k in steps for k, _, _, _ in STEPS):
    cpu = lambda k: float(steps[k][2])
    chain = [[text, steps[k][1], steps[k][2], steps[k][3],
              f'{cpu(STEPS[i - 1][0]) - cpu(k):.0f}' if i else '-', share + more]
             for i, (k, text, share, more) in enumerate(STEPS)]
    table(f'Where the 64-bit load goes, by counts (tests/bench/load_counts.cpp, {steps["floor"][4]}, libraries '
          'taking turns; per load + unload, msi.dll held): each step from the library as built to the floor '
          'takes one part away, and the steps add up to the library\'s excess',
          ['step', 'page faults', 'processor us', 'wall us', 'step us', 'what the step takes away'], chain)
    excess = cpu('library') - cpu('floor')
    shares = ', '.join(f'{share} {100 * (cpu(STEPS[i - 1][0]) - cpu(k)) / excess:.0f} %'
                       for i, (k, _, share, _) in enumerate(STEPS) if i) if excess > 0 else ''
    print(f'  the library\'s excess: {excess:.0f} us of processor time per load, '
          f'{float(steps["library"][1]) - float(steps["floor"][1]):.0f} page faults' + (f'; {shares}' if shares else ''))
    if 'writable-imports' in steps:
        print(f'  beside it, the library with its import table writable: '
              f'{cpu("library") - cpu("writable-imports"):.0f} us less, the loader lifting '
              'a read-only table\'s protection to bind it and putting it back, which the floors (linked as the '
              'library is) pay too')
else:
    table('Where the 64-bit load goes, by counts', ['step'], [])
for w, found in loads.items():
    own, aligned = found.get('load+unload'), found.get('page-aligned')
    if not own or own[3] == '-':
        continue
    if float(own[3]) <= GOAL:
        print(f'  goal, own load within {GOAL}x of the floor ({w}): met, {own[3]}x ({own[4]}-{own[5]})')
    elif aligned and aligned[3] != '-':
        print(f'  goal, own load within {GOAL}x of the floor ({w}): {own[3]}x as built; with Wine\'s '
              f'section reads taken out (page-aligned copies) {aligned[3]}x ({aligned[4]}-{aligned[5]})'
              f'{", met" if float(aligned[3]) <= GOAL else ", not met"}')
    else:
        print(f'  goal, own load within {GOAL}x of the floor ({w}): not met, {own[3]}x')

for width, name in (('64-bit Wine', 'plain'), ('the PE32 under 32-bit Wine (qemu-i386)', 'plain32')):
    data = rows(name)
    table(f'Plain entries, as a script host calls them: load + call + unload by a host holding none of '
          f'msi.dll, version.dll, wininet.dll, against a one-export library importing the five system '
          f'libraries, or one that also loads the optional library the entry loads ({width}; medians of '
          f'rounds of alternating pairs, ratio spread over rounds)',
          ['entry', 'library us', 'floor us'] + spread + ['floor; rounds'], data)
    for n in notes(name):
        print(f'  note: {n}')
    five = [r for r in data if r[1] != '-' and r[6].startswith('five-DLL')]
    if five:
        worst = max(five, key=lambda r: float(r[3]))
        print(f'  against the five-DLL floor: {len(five)} entries, highest median ratio {worst[3]} ({worst[0]})')
    if name == 'plain32':
        continue
    data = rows('replayed')
    table('The same calls against what each entry cannot avoid: the floor library loaded, its export '
          'called, the entry\'s own Windows calls (recorded through the library\'s imports) made by the '
          'host, the floor freed; the host holds msi.dll, version.dll and wininet.dll, so neither side '
          'loads them (64-bit Wine; medians, ratio spread over rounds). The PE32 has no such row: the '
          'recorder\'s counting thunks are x86-64 code',
          ['entry', 'library us', 'replayed us'] + spread + ['Windows calls; rounds'], data)
    timed = [r for r in data if r[1] != '-']
    whole = [r for r in timed if 'not replayed' not in r[6]]
    over = [r for r in whole if float(r[3]) > GOAL]
    alone = lambda r: r[6].split('the call alone ')[-1].split(' (')[0] if 'the call alone ' in r[6] else '-'
    if timed:
        print(f'  goal, at most {GOAL}x against the replayed calls: {len(whole) - len(over)} of {len(whole)} '
              f'entries replayed in full meet it' + (f'; over (the call alone, library held): ' + ', '.join(
                  f'{r[0]} {r[3]} ({alone(r)})' for r in over) if over else ''))
        load = loads['64-bit'].get('load+unload')
        if over and load and load[3] != '-':
            print(f'  beside it, the library\'s own load: {float(load[1]) - float(load[2]):.0f} us over the floor\'s '
                  f'({load[3]}x, the load rows above)')
    for r in timed:
        if 'not replayed' in r[6]:
            print(f'  {r[0]}: not judged, the replay leaves calls out ({r[6].split("not replayed: ")[1].split(";")[0]})')
table('Custom actions in a real installer session, against their own Windows calls made '
      'directly (64-bit Wine, medians, ratio spread over rounds)',
      ['entry', 'library us', 'direct us'] + spread + ['Windows calls'], rows('actions'))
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
