#!/usr/bin/env python3
"""Static checks of a built Rovendal DLL.

The installers and the script host find our entries by their decorated names
and trust the stdcall contract those names declare.  This script reads the PE
file itself (no third-party modules) and checks:

  * the machine and optional-header kind (PE32/i386 or PE32+/x86-64);
  * the export names are exactly the left-hand names of the module-definition
    file: none missing, none extra, no undecorated alias;
  * imports come only from the five system DLLs of IMPORTABLE_DLLS (no MinGW
    runtime DLL, no other Windows DLL);
  * no C runtime: nothing imported from msvcrt.dll (or the universal runtime)
    and no section its start-up code brings (.tls, .CRT, .eh_frame);
  * (--import-floor) every import is listed in the import-floor table at the
    given Windows version or older;
  * (--link-map) the linker's map shows no constructor or destructor linked in:
    without the C runtime nothing would ever run them;
  * the version resource names the product and the company;
  * (i386 only) every return reachable from each export's code is `ret $N`
    for an `@N` name (plain `ret` for `@0`), by following the disassembly
    from the export's address;
  * the image base is the library's own, not a toolchain default, 64 KiB
    aligned, and (PE32+) above 4 GiB;
  * (--size-budget) the file within its budget on disk;
  * the exploit mitigations of an image built with Microsoft's tools, printed
    as a table: ASLR (dynamic base with relocations), DEP (NX compatible), no
    writable and executable or shared writable section; a load configuration
    sized for the floor; (i386) SafeSEH: NO_SEH clear and the table holding
    exactly the handler named by --safeseh-handler (its address from the
    linker's map); stack cookies: the cookie registered in the load
    configuration, holding the default value a loader replaces, and the
    failure routine linked; Control Flow Guard: the image marked guarded, the
    load configuration's guard flags saying instrumented with a function table,
    the check (and x86-64 dispatch) pointers in read-only data of the image,
    every export in the function table and every function the image hands
    the system to call (the SafeSEH handlers; on x86-64 the exception
    handlers of the unwind tables), the table sorted, each entry on 16 bytes
    unless suppressed and (x86-64) none inside a function of the unwind
    tables, as a label in the middle of one would be.

Exit status 0 when everything holds, 1 otherwise.  One line per finding.
"""

import argparse
import os
import re
import struct
import subprocess
import sys

# The only DLLs the library may import. Each is a KnownDLL on every Windows from
# 2000 on, so the loader takes it from the system folder whatever the search
# path. Any other DLL imported statically is looked for by name alone, starting
# in the folder of the program that loaded us (often a download folder anyone
# can write to); the library binds such DLLs at run time by full path instead.
IMPORTABLE_DLLS = ("kernel32.dll", "advapi32.dll", "user32.dll", "gdi32.dll", "shell32.dll")
RUNTIME_DLL_PREFIXES = ("libgcc_s", "libstdc++", "libwinpthread")
# The DLL links no C runtime: an import from these, or a section its start-up
# code brings (TLS callbacks, constructor tables, DWARF unwind tables), means
# the runtime is back.
C_RUNTIME_DLLS = ("msvcrt.dll", "ucrtbase.dll")
C_RUNTIME_DLL_PREFIXES = ("api-ms-win-crt-",)
C_RUNTIME_SECTIONS = (".tls", ".CRT", ".eh_frame")
# NT versions by name, for the findings of the import-floor check.
WINDOWS_NAMES = {(5, 0): "Windows 2000", (5, 1): "Windows XP", (5, 2): "Windows Server 2003",
                 (6, 0): "Windows Vista", (6, 1): "Windows 7", (6, 2): "Windows 8",
                 (6, 3): "Windows 8.1", (10, 0): "Windows 10"}


class PEError(Exception):
    pass


class PE:
    """The parts of a PE image that the checks need."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise PEError("no MZ header")
        (pe_off,) = struct.unpack_from("<I", d, 0x3C)
        if d[pe_off:pe_off + 4] != b"PE\0\0":
            raise PEError("no PE signature")
        (self.machine, nsect, _, _, _, opt_size, self.characteristics) = \
            struct.unpack_from("<HHIIIHH", d, pe_off + 4)
        opt = pe_off + 24
        (self.magic,) = struct.unpack_from("<H", d, opt)
        if self.magic == 0x10B:
            (self.entry_rva,) = struct.unpack_from("<I", d, opt + 16)
            (self.image_base,) = struct.unpack_from("<I", d, opt + 28)
            dirs = opt + 96
        elif self.magic == 0x20B:
            (self.entry_rva,) = struct.unpack_from("<I", d, opt + 16)
            (self.image_base,) = struct.unpack_from("<Q", d, opt + 24)
            dirs = opt + 112
        else:
            raise PEError("unknown optional header magic 0x%x" % self.magic)
        self.dirs = [struct.unpack_from("<II", d, dirs + 8 * i) for i in range(16)]
        (self.dll_characteristics,) = struct.unpack_from("<H", d, opt + 70)
        (self.image_size,) = struct.unpack_from("<I", d, opt + 56)
        self.sections = []
        sect = opt + opt_size
        for i in range(nsect):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", d, sect + 40 * i)
            (flags,) = struct.unpack_from("<I", d, sect + 40 * i + 36)
            self.sections.append((name.rstrip(b"\0").decode("latin-1"), va, max(vsize, rawsize), rawptr, rawsize, flags))

    def off(self, rva):
        for _, va, size, rawptr, rawsize, _ in self.sections:
            if va <= rva < va + size:
                if rva - va >= rawsize:
                    raise PEError("RVA 0x%x lies in uninitialised data" % rva)
                return rawptr + rva - va
        raise PEError("RVA 0x%x is outside every section" % rva)

    def cstr(self, rva):
        o = self.off(rva)
        return self.data[o:self.data.index(b"\0", o)].decode("latin-1")

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.off(rva))[0]

    def is_code(self, rva):
        for _, va, size, _, _, flags in self.sections:
            if va <= rva < va + size:
                return bool(flags & 0x20000000)  # IMAGE_SCN_MEM_EXECUTE
        return False

    def exports(self):
        """{name: rva}; forwarders are reported as text values."""
        rva, size = self.dirs[0]
        if not rva:
            return {}
        (_, _, _, _, _, base, nfuncs, nnames, funcs, names, ords) = \
            struct.unpack_from("<IIHHIIIIIII", self.data, self.off(rva))
        result = {}
        named = set()
        for i in range(nnames):
            name = self.cstr(self.u32(names + 4 * i))
            (ordinal,) = struct.unpack_from("<H", self.data, self.off(ords + 2 * i))
            named.add(ordinal)
            target = self.u32(funcs + 4 * ordinal)
            if rva <= target < rva + size:
                result[name] = "forwarder to " + self.cstr(target)
            else:
                result[name] = target
        self.unnamed_exports = sum(1 for i in range(nfuncs)
                                   if i not in named and self.u32(funcs + 4 * i))
        return result

    def imports(self):
        """{dll name: [imported names]}"""
        rva, _ = self.dirs[1]
        result = {}
        if not rva:
            return result
        pos = rva
        while True:
            ilt, _, _, name_rva, iat = struct.unpack_from("<IIIII", self.data, self.off(pos))
            if not name_rva:
                break
            dll = self.cstr(name_rva)
            names = []
            thunk = ilt or iat
            wide = self.magic == 0x20B
            while True:
                if wide:
                    (v,) = struct.unpack_from("<Q", self.data, self.off(thunk))
                    ordinal_flag = 1 << 63
                    thunk += 8
                else:
                    v = self.u32(thunk)
                    ordinal_flag = 1 << 31
                    thunk += 4
                if not v:
                    break
                names.append("#%d" % (v & 0xFFFF) if v & ordinal_flag else self.cstr((v & 0x7FFFFFFF) + 2))
            result[dll] = names
            pos += 20
        return result

    def section_of(self, rva):
        for section in self.sections:
            name, va, size = section[0], section[1], section[2]
            if va <= rva < va + size:
                return section
        return None

    def ptr(self, rva):
        if self.magic == 0x20B:
            return struct.unpack_from("<Q", self.data, self.off(rva))[0]
        return self.u32(rva)

    def iat_range(self):
        rva, size = self.dirs[12]
        return rva, rva + size

    def version_strings(self):
        """String values of the first RT_VERSION resource, or None when absent."""
        rsrc, _ = self.dirs[2]
        if not rsrc:
            return None

        def entries(dir_rva):
            o = self.off(dir_rva)
            (_, _, _, _, nnamed, nid) = struct.unpack_from("<IIHHHH", self.data, o)
            for i in range(nnamed + nid):
                ident, target = struct.unpack_from("<II", self.data, o + 16 + 8 * i)
                yield ident, target

        for ident, target in entries(rsrc):
            if ident == 16 and target & 0x80000000:  # RT_VERSION
                node = rsrc + (target & 0x7FFFFFFF)
                while True:
                    _, t = next(entries(node))
                    if t & 0x80000000:
                        node = rsrc + (t & 0x7FFFFFFF)
                        continue
                    data_rva, size = struct.unpack_from("<II", self.data, self.off(rsrc + t))
                    o = self.off(data_rva)
                    return parse_version_block(self.data[o:o + size])
        return None


def parse_version_block(blob):
    """Walk VS_VERSIONINFO and return {key: value} of its StringTables."""
    strings = {}

    def read_block(pos):
        length, value_len, vtype = struct.unpack_from("<HHH", blob, pos)
        end_key = pos + 6
        while blob[end_key:end_key + 2] != b"\0\0":
            end_key += 2
        key = blob[pos + 6:end_key].decode("utf-16-le")
        value_pos = (end_key + 2 + 3) & ~3
        value_bytes = value_len * 2 if vtype == 1 else value_len
        children = (value_pos + value_bytes + 3) & ~3
        return key, length, vtype, value_pos, value_len, children

    def walk(pos, end, depth):
        while pos + 6 <= end:
            key, length, vtype, value_pos, value_len, children = read_block(pos)
            if length == 0:
                break
            block_end = pos + length
            if depth == 3 and vtype == 1:
                raw = blob[value_pos:value_pos + value_len * 2].decode("utf-16-le")
                strings[key] = raw.split("\0", 1)[0]
            elif depth == 0 or (depth == 1 and key == "StringFileInfo") or depth == 2:
                walk(children, block_end, depth + 1)
            pos = (block_end + 3) & ~3

    walk(0, len(blob), 0)
    return strings


def read_def(path):
    """Exported names from the EXPORTS section of a module-definition file."""
    names = []
    in_exports = False
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = raw.split(";", 1)[0].strip()
            if not line:
                continue
            head = line.split()[0].upper()
            if head in ("LIBRARY", "NAME", "DESCRIPTION", "HEAPSIZE", "STACKSIZE", "SECTIONS", "VERSION"):
                in_exports = False
                continue
            if head == "EXPORTS":
                in_exports = True
                rest = line[len("EXPORTS"):].strip()
                if not rest:
                    continue
                line = rest
            if in_exports:
                names.append(re.split(r"[\s=]", line, 1)[0])
    return names


def parse_version(text):
    """"5.0" -> (5, 0); "0x0501" (a _WIN32_WINNT value) -> (5, 1)."""
    if text.lower().startswith("0x"):
        value = int(text, 16)
        return (value >> 8, value & 0xFF)
    major, minor = text.split(".")
    return (int(major), int(minor))


def windows_name(version):
    return "%s (%d.%d)" % (WINDOWS_NAMES.get(version, "Windows"), version[0], version[1])


def read_import_floor(path):
    """{(dll, function): NT version} from the table; dll in lower case."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) < 3:
                raise ValueError("%s:%d: expected: dll function version" % (path, number))
            table[(line[0].lower(), line[1])] = parse_version(line[2])
    return table


def check_no_c_runtime(pe, imports):
    problems = []
    for dll, names in sorted(imports.items()):
        if dll.lower() in C_RUNTIME_DLLS or dll.lower().startswith(C_RUNTIME_DLL_PREFIXES):
            problems += ["imports %s!%s: the C runtime is back (the DLL links none)" % (dll, name)
                         for name in names]
    for name, *_ in pe.sections:
        for runtime in C_RUNTIME_SECTIONS:
            if name == runtime or (len(runtime) > 8 and name == runtime[:8]):  # stripped: 8 characters
                problems.append("has a %s section: the C runtime is back (the DLL links none)" % runtime)
    return problems


# An input section of GCC's constructor or destructor tables in a linker map:
# " .ctors   0x69dc102c   0x4 ct.o".
MAP_TABLE_ENTRY = re.compile(r"^ (\.(?:ctors?|dtors?|init_array|fini_array)(?:\.\S+)?)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")


# The same in lld's map: "00009000 00000004     4         ct.obj:(.ctors)".
LLD_MAP_TABLE_ENTRY = re.compile(r"^[0-9a-f]+ +([0-9a-f]+) +\d+ +(\S.*):\((\.(?:ctors?|dtors?|init_array|fini_array)(?:\.\S+)?)\)$")


def check_no_constructors(map_path):
    problems = []
    with open(map_path, encoding="latin-1") as f:
        for line in f:
            m = LLD_MAP_TABLE_ENTRY.match(line.rstrip("\n"))
            if m and int(m.group(1), 16):
                problems.append("links a %s entry from %s: nothing runs it, the DLL has no C runtime"
                                % (m.group(3), os.path.basename(m.group(2))))
                continue
            m = MAP_TABLE_ENTRY.match(line.rstrip("\n"))
            if m and int(m.group(2), 16):
                source = m.group(3).strip()
                member = re.search(r"\(([^()]*)\)$", source)  # archive(object)
                problems.append("links a %s entry from %s: nothing runs it, the DLL has no C runtime"
                                % (m.group(1), member.group(1) if member else os.path.basename(source)))
    return problems


def check_import_floor(imports, table, table_name, floor):
    problems = []
    for dll, names in sorted(imports.items()):
        for name in names:
            since = table.get((dll.lower(), name))
            if since is None:
                problems.append("imports %s!%s, which %s does not list: add it with the oldest Windows "
                                "that exports it" % (dll, name, table_name))
            elif since > floor:
                problems.append("imports %s!%s, which needs %s, newer than the floor %s"
                                % (dll, name, windows_name(since), windows_name(floor)))
    return problems


def arg_bytes(name):
    m = re.search(r"@(\d+)$", name)
    return int(m.group(1)) if m else None


# ---------------------------------------------------------------------------
# Disassembly of the i386 image

INSN = re.compile(r"^\s*([0-9a-f]+):\s+(.*)$")
TARGET = re.compile(r"^(?:0x)?([0-9a-f]+)\b")


class Code:
    """Instructions of the executable sections, by address."""

    def __init__(self, objdump, dll, pe):
        out = subprocess.run([objdump, "-d", "-w", "--no-show-raw-insn", dll],
                             check=True, capture_output=True, text=True).stdout
        self.insns = {}
        self.order = []
        for line in out.splitlines():
            m = INSN.match(line)
            if not m:
                continue
            addr = int(m.group(1), 16)
            text = m.group(2).split("#", 1)[0].strip()
            text = re.sub(r"\s+", " ", text)
            self.insns[addr] = text
            self.order.append(addr)
        self.order.sort()
        self.next = {a: b for a, b in zip(self.order, self.order[1:])}
        self.pe = pe
        # Function starts: direct call targets, export addresses and symbols
        # (when the image still carries them).
        self.starts = set()
        for a, t in self.insns.items():
            op, arg = split_insn(t)
            if op.startswith("call") and TARGET.match(arg):
                self.starts.add(int(TARGET.match(arg).group(1), 16))

    def read_dword(self, va):
        return self.pe.u32(va - self.pe.image_base)


def split_insn(text):
    parts = text.split(" ", 1)
    op = parts[0]
    arg = parts[1] if len(parts) > 1 else ""
    if op in ("repz", "rep", "bnd", "notrack", "data16", "ds", "cs") and arg:
        return split_insn(arg)
    return op, arg


JCC = re.compile(r"^(j[a-z]+|loop[a-z]*|jecxz|jcxz)$")


def returns_of(code, entry, names_by_va):
    """Follow the flow from entry.

    Returns (rets, problems, tails): rets is a list of (address, text) of every
    return met; problems lists reasons the walk could not decide; tails lists
    the addresses of functions reached by a tail jump.
    """
    rets, problems, tails = [], [], []
    seen = set()
    todo = [entry]
    iat_lo, iat_hi = code.pe.iat_range()
    base = code.pe.image_base

    def follow(target):
        # A jump into another function is a tail call, checked as that function;
        # any other target is more of this one.
        if target != entry and (target in code.starts or target in names_by_va):
            tails.append(target)
        else:
            todo.append(target)
    while todo:
        a = todo.pop()
        while a is not None and a not in seen:
            if a not in code.insns:
                problems.append("flow reaches 0x%x, which is not an instruction start" % a)
                break
            seen.add(a)
            op, arg = split_insn(code.insns[a])
            if op in ("ret", "retl", "retw", "lret", "iret", "iretl"):
                rets.append((a, code.insns[a]))
                break
            if op in ("jmp", "jmpl", "bnd jmp"):
                m = TARGET.match(arg)
                if m:
                    follow(int(m.group(1), 16))
                    break
                mem = re.match(r"^\*0x([0-9a-f]+)$", arg)
                if mem and iat_lo <= int(mem.group(1), 16) - base < iat_hi:
                    problems.append("0x%x: tail jump through the import table (%s); "
                                    "the callee's stack clean-up is unknown here" % (a, code.insns[a]))
                    break
                table = re.match(r"^\*0x([0-9a-f]+)\(,%e[a-z]{2},4\)$", arg)
                if table:
                    va = int(table.group(1), 16)
                    n = 0
                    while n < 1024:
                        try:
                            t = code.read_dword(va + 4 * n)
                        except PEError:
                            break
                        if t not in code.insns:
                            break
                        todo.append(t)
                        n += 1
                    if n == 0:
                        problems.append("0x%x: jump table with no readable targets (%s)" % (a, code.insns[a]))
                    break
                problems.append("0x%x: indirect jump (%s) leaves the function; undecidable" % (a, code.insns[a]))
                break
            if JCC.match(op):
                m = TARGET.match(arg)
                if m:
                    follow(int(m.group(1), 16))
                else:
                    problems.append("0x%x: conditional jump without a direct target (%s)" % (a, code.insns[a]))
            if op in ("ud2", "hlt", "int3"):
                break
            nxt = code.next.get(a)
            if op.startswith("call") and nxt is not None and (nxt in code.starts or nxt in names_by_va):
                # a call that does not return, followed directly by another function
                break
            a = nxt
    return rets, problems, tails


def ret_pop(text):
    op, arg = split_insn(text)
    if op in ("lret", "iret", "iretl"):
        return None
    if not arg:
        return 0
    m = re.match(r"^\$0x([0-9a-f]+)$", arg)
    return int(m.group(1), 16) if m else None


def check_stack_cleanup(pe, dll, exports, objdump):
    problems = []
    code = Code(objdump, dll, pe)
    names_by_va = {}
    for name, rva in exports.items():
        if isinstance(rva, int):
            names_by_va.setdefault(pe.image_base + rva, []).append(name)
    code.starts.update(names_by_va)
    for name in sorted(exports):
        rva = exports[name]
        n = arg_bytes(name)
        if not isinstance(rva, int) or n is None:
            continue  # reported by the name check
        entry = pe.image_base + rva
        if not pe.is_code(rva):
            problems.append("%s: its address 0x%x is not in an executable section" % (name, entry))
            continue
        # A tail jump to another function hands it our stack frame, so the
        # callee must pop the same count: check it the same way.
        pending, visited = [entry], set()
        rets, undecided = [], []
        while pending:
            f = pending.pop()
            if f in visited:
                continue
            visited.add(f)
            r, p, tails = returns_of(code, f, names_by_va)
            rets += r
            undecided += p
            pending += tails
        bad = [(a, t) for a, t in rets if ret_pop(t) != n]
        for a, t in bad:
            problems.append("%s: `%s` at 0x%x removes %s bytes, the name declares %d"
                            % (name, t, a, ret_pop(t) if ret_pop(t) is not None else "an unknown count of", n))
        for p in undecided:
            problems.append("%s: cannot decide the stack clean-up: %s" % (name, p))
        if not rets and not undecided:
            problems.append("%s: no return found from 0x%x" % (name, entry))
    return problems


# ---------------------------------------------------------------------------
# Exploit mitigations

DYNAMIC_BASE, NX_COMPAT, NO_SEH, GUARD_CF = 0x40, 0x100, 0x400, 0x4000
IMAGE_REL_RELOCS_STRIPPED = 0x1
CF_INSTRUMENTED, CF_FUNCTION_TABLE_PRESENT = 0x100, 0x400
# The flags byte of a CFG function table entry (when the guard flags give the
# entries one): a suppressed entry is no valid call target, so its alignment
# does not matter.
FID_SUPPRESSED, FID_EXPORT_SUPPRESSED = 0x1, 0x2
# x86-64 unwind information: the flags that say a language-specific handler's
# address follows the unwind codes.
UNW_FLAG_EHANDLER, UNW_FLAG_UHANDLER = 0x1, 0x2
SCN_SHARED, SCN_EXECUTE, SCN_WRITE = 0x10000000, 0x20000000, 0x80000000
# The load configuration's directory entry of an x86 image: Windows XP and
# earlier use the SafeSEH table only when it says 64 bytes (Microsoft's PE
# format). Later Windows and x86-64 read as far as the structure's Size.
XP_X86_LOAD_CONFIG_ENTRY = 64
# The cookie value Microsoft's tools give an image; the loader (Vista on)
# replaces it, and the library's DllMain does where the loader does not.
DEFAULT_COOKIE = {0x10B: 0xBB40E64E, 0x20B: 0x00002B992DDFA232}
# Field offsets in IMAGE_LOAD_CONFIG_DIRECTORY32 / 64.
LOAD_CONFIG_FIELDS = {
    0x10B: {"SecurityCookie": 0x3C, "SEHandlerTable": 0x40, "SEHandlerCount": 0x44,
            "GuardCFCheckFunctionPointer": 0x48, "GuardCFDispatchFunctionPointer": 0x4C,
            "GuardCFFunctionTable": 0x50, "GuardCFFunctionCount": 0x54, "GuardFlags": 0x58},
    0x20B: {"SecurityCookie": 0x58, "SEHandlerTable": 0x60, "SEHandlerCount": 0x68,
            "GuardCFCheckFunctionPointer": 0x70, "GuardCFDispatchFunctionPointer": 0x78,
            "GuardCFFunctionTable": 0x80, "GuardCFFunctionCount": 0x88, "GuardFlags": 0x90},
}


def map_symbols(map_path):
    """{symbol: address} from a linker map: lld's ("000010c5 00000000 0  name",
    addresses relative to the image) or GNU ld's ("  0x69941070  name")."""
    symbols = {}
    with open(map_path, encoding="latin-1") as f:
        for line in f:
            m = re.match(r"^([0-9a-fA-F]{8,16}) +[0-9a-fA-F]+ +\d+ {8,}(\S.*)$", line.rstrip("\n"))
            if m and ":(" not in m.group(2):
                symbols.setdefault(m.group(2).strip(), int(m.group(1), 16))
                continue
            m = re.match(r"^ +0x([0-9a-f]+) +([A-Za-z_.$@?][^ ]*)$", line.rstrip("\n"))
            if m:
                symbols.setdefault(m.group(2), int(m.group(1), 16))
    return symbols


def unwind_functions(pe):
    """x86-64: [(begin, end, handler rva or None)] of the exception directory."""
    rva, size = pe.dirs[3]
    functions = []
    for i in range(size // 12 if rva else 0):
        begin, end, info = struct.unpack_from("<III", pe.data, pe.off(rva + 12 * i))
        head, _, codes = struct.unpack_from("<BBB", pe.data, pe.off(info))
        handler = None
        if (head >> 3) & (UNW_FLAG_EHANDLER | UNW_FLAG_UHANDLER):
            handler = pe.u32(info + 4 + 2 * (codes + (codes & 1)))
        functions.append((begin, end, handler))
    return functions


def check_cfg_table(pe, entries, exports, handlers, names):
    """What Windows makes of the CFG function table [(rva, flags)]; handlers:
    {rva: what} of the functions the image hands the system to call."""
    problems = []

    def named(rva):
        return "0x%x%s" % (rva, " (%s)" % names[rva] if rva in names else "")

    rvas = [rva for rva, _ in entries]
    if rvas != sorted(set(rvas)):
        problems.append("the CFG function table is not sorted: Windows refuses to load the image")
    listed = set(rvas)
    missing = sorted(name for name, rva in exports.items() if isinstance(rva, int) and rva not in listed)
    if missing:
        problems.append("exports missing from the CFG function table: " + ", ".join(missing))
    missing = sorted(rva for rva in handlers if rva not in listed)
    if missing:
        problems.append("functions handed to the system missing from the CFG function table: " + ", ".join(
            "%s, %s" % (named(rva), handlers[rva]) for rva in missing))
    unaligned = [rva for rva, flags in entries if rva % 16 and not flags & (FID_SUPPRESSED | FID_EXPORT_SUPPRESSED)]
    if unaligned:
        problems.append("CFG function table entries not on 16 bytes: %s (Windows' CFG bitmap then admits "
                        "every address of their 16-byte block)" % ", ".join(named(rva) for rva in unaligned))
    if pe.magic == 0x20B:
        inside = [(rva, begin) for rva, _ in entries for begin, end, _ in unwind_functions(pe)
                  if begin < rva < end]
        if inside:
            problems.append("CFG function table entries inside a function, not at its start: %s (a call "
                            "there runs the rest of that function)" % ", ".join(
                                "%s in the function at %s" % (named(rva), named(begin)) for rva, begin in inside))
    return problems


def check_mitigations(pe, exports, link_map, safeseh_handler):
    """Returns (rows, problems): rows of (mitigation, finding) for the table."""
    rows, problems = [], []
    wide = pe.magic == 0x20B

    def row(name, ok, finding, why=None):
        rows.append((name, finding))
        if not ok:
            problems.append("%s: %s" % (name, why or finding))

    relocs = pe.dirs[5][0] != 0 and not pe.characteristics & IMAGE_REL_RELOCS_STRIPPED
    aslr = bool(pe.dll_characteristics & DYNAMIC_BASE) and relocs
    row("ASLR", aslr, "dynamic base, relocations" if aslr else "absent",
        "absent: %s" % ("not marked dynamic base" if not pe.dll_characteristics & DYNAMIC_BASE
                        else "no relocations"))
    nx = bool(pe.dll_characteristics & NX_COMPAT)
    row("DEP", nx, "NX compatible" if nx else "absent: not marked NX compatible")
    bad = [name for name, _, _, _, _, flags in pe.sections
           if (flags & SCN_WRITE and flags & SCN_EXECUTE) or (flags & SCN_WRITE and flags & SCN_SHARED)]
    row("sections", not bad, "none writable and executable or shared writable" if not bad else
        "writable and executable or shared writable: " + ", ".join(bad))

    lc_rva, lc_entry = pe.dirs[10]
    lc_size = 0
    fields = {}
    if lc_rva:
        lc_size = pe.u32(lc_rva)
        for name, offset in LOAD_CONFIG_FIELDS[pe.magic].items():
            if offset + (8 if wide else 4) <= lc_size:
                fields[name] = pe.u32(lc_rva + offset) if name == "GuardFlags" else pe.ptr(lc_rva + offset)
    if not lc_rva:
        row("load configuration", False, "absent", "absent: no load-configuration directory")
    elif not wide:
        ok = lc_entry == XP_X86_LOAD_CONFIG_ENTRY and lc_size >= 0x48
        row("load configuration", ok, "directory entry %d bytes, structure %d" % (lc_entry, lc_size),
            "directory entry %d bytes (structure %d): Windows XP and earlier need an entry of %d and a "
            "structure that reaches the SafeSEH fields" % (lc_entry, lc_size, XP_X86_LOAD_CONFIG_ENTRY))
    else:
        row("load configuration", lc_entry == lc_size, "directory entry and structure %d bytes" % lc_size,
            "directory entry %d bytes, structure %d" % (lc_entry, lc_size))

    base = pe.image_base

    def in_image_rva(va):
        return va - base if va and base <= va < base + 0x10000000 else None

    if not wide:
        table = fields.get("SEHandlerTable", 0)
        count = fields.get("SEHandlerCount", 0)
        handlers = [pe.u32(table - base + 4 * i) for i in range(count)] if table else []
        want = None
        if safeseh_handler and link_map:
            want = map_symbols(link_map).get(safeseh_handler)
            if want is not None and want >= base:
                want -= base
        if pe.dll_characteristics & NO_SEH:
            row("SafeSEH", False, "NO_SEH set: no handler of the image is accepted")
        elif not table:
            row("SafeSEH", False, "absent: no SafeSEH table, any address in the image passes as a handler")
        elif safeseh_handler and want is None:
            row("SafeSEH", False, "%s not found in the linker's map" % safeseh_handler)
        elif want is not None and handlers != [want]:
            row("SafeSEH", False, "table %s, expected exactly %s (0x%x)"
                % (", ".join("0x%x" % h for h in handlers) or "empty", safeseh_handler, want))
        else:
            row("SafeSEH", True, "table of %d: %s" % (count, ", ".join(
                "0x%x%s" % (h, " (%s)" % safeseh_handler if h == want else "") for h in handlers)))

    cookie_va = fields.get("SecurityCookie", 0)
    cookie_rva = in_image_rva(cookie_va)
    if not cookie_va:
        row("stack cookies (GS)", False, "absent: no cookie in the load configuration")
    elif cookie_rva is None or pe.section_of(cookie_rva) is None or \
            not pe.section_of(cookie_rva)[5] & SCN_WRITE:
        row("stack cookies (GS)", False, "the cookie 0x%x is not in writable data of the image" % cookie_va)
    elif pe.ptr(cookie_rva) != DEFAULT_COOKIE[pe.magic]:
        row("stack cookies (GS)", False, "the cookie holds 0x%x, not the default 0x%x a loader replaces"
            % (pe.ptr(cookie_rva), DEFAULT_COOKIE[pe.magic]))
    elif link_map and "__stack_chk_fail" not in map_symbols(link_map) and \
            "___stack_chk_fail" not in map_symbols(link_map):
        row("stack cookies (GS)", False, "no check in the code: __stack_chk_fail is not linked")
    else:
        row("stack cookies (GS)", True, "cookie at 0x%x registered" % cookie_va)

    flags = fields.get("GuardFlags", 0)
    fids_va, fids_count = fields.get("GuardCFFunctionTable", 0), fields.get("GuardCFFunctionCount", 0)
    pointers = ["GuardCFCheckFunctionPointer"] + (["GuardCFDispatchFunctionPointer"] if wide else [])
    cfg_problems = []
    if not pe.dll_characteristics & GUARD_CF:
        cfg_problems.append("the image is not marked CF-guarded")
    if not flags & CF_INSTRUMENTED:
        cfg_problems.append("the load configuration does not say CF-instrumented")
    if not flags & CF_FUNCTION_TABLE_PRESENT or not fids_va or not fids_count:
        cfg_problems.append("no CFG function table")
    for name in pointers:
        va = fields.get(name, 0)
        rva = in_image_rva(va)
        section = pe.section_of(rva) if rva is not None else None
        if not va:
            cfg_problems.append("no %s" % name)
        elif section is None or section[5] & SCN_WRITE:
            cfg_problems.append("%s 0x%x is not in read-only data of the image" % (name, va))
    if not cfg_problems:
        stride = 4 + (flags >> 28)  # IMAGE_GUARD_CF_FUNCTION_TABLE_SIZE_MASK: extra bytes per entry
        entries = []
        for i in range(fids_count):
            at = fids_va - base + stride * i
            entries.append((pe.u32(at), pe.data[pe.off(at) + 4] if stride > 4 else 0))
        # What the system calls of the image on its own: the SafeSEH handlers
        # (x86), the language-specific handlers of the unwind tables (x86-64).
        if wide:
            handed = {h: "an exception handler of the unwind tables" for _, _, h in unwind_functions(pe) if h}
        else:
            handed = {h: "a SafeSEH handler" for h in handlers}
        names = {rva - base if rva >= base else rva: name
                 for name, rva in (map_symbols(link_map).items() if link_map else ())}
        cfg_problems += check_cfg_table(pe, entries, exports, handed, names)
    if cfg_problems:
        row("Control Flow Guard", False, "; ".join(cfg_problems))
    else:
        row("Control Flow Guard", True, "instrumented, %d functions in the table, each on 16 bytes, every export "
            "and every function handed to the system among them" % fids_count)
    return rows, problems


# ---------------------------------------------------------------------------
# Where the image asks to be loaded, and its size

# Preferred bases the toolchains give an image unless told otherwise: the DLL
# and program defaults of Microsoft's linker, lld and GNU ld on x86 and x86-64.
# Most DLLs in a host keep them, so an image that does too finds its base taken,
# and Windows XP and 2003, which have no ASLR, relocate it at every load.
TOOLCHAIN_DEFAULT_BASES = {0x10000000: "the x86 DLL default", 0x00400000: "the x86 program default",
                           0x180000000: "the x86-64 DLL default", 0x140000000: "the x86-64 program default"}
ALLOCATION_GRANULARITY = 0x10000
FOUR_GIB = 1 << 32
X86_USER_SPACE_END = 0x80000000


def check_image_base(pe):
    """The preferred base is the library's own: no toolchain default, 64 KiB
    aligned (else never loaded there), a PE32 wholly below 2 GiB, a PE32+ above
    4 GiB (high-entropy ASLR). Returns (finding, problems)."""
    base = pe.image_base
    problems = []
    if base in TOOLCHAIN_DEFAULT_BASES:
        problems.append("image base 0x%x is %s, which most DLLs in a host keep: Windows XP and 2003 "
                        "would relocate the library at every load; give it a base of its own"
                        % (base, TOOLCHAIN_DEFAULT_BASES[base]))
    if base % ALLOCATION_GRANULARITY:
        problems.append("image base 0x%x is not 64 KiB aligned: the loader cannot map it there" % base)
    if pe.magic == 0x10B and base + pe.image_size > X86_USER_SPACE_END:
        problems.append("image base 0x%x: the image ends above 2 GiB, outside a 32-bit process's "
                        "address space" % base)
    if pe.magic == 0x20B and base < FOUR_GIB:
        problems.append("image base 0x%x is below 4 GiB: a high-entropy ASLR image belongs above" % base)
    return "image base 0x%x" % base, problems


def check_size_budget(path, budget):
    """The file on disk within its budget in bytes."""
    size = os.path.getsize(path)
    if size > budget:
        return ["%d bytes on disk, over its budget of %d (%d KiB) by %d" % (size, budget, budget // 1024,
                                                                            size - budget)]
    return []


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("dll")
    ap.add_argument("deffile", help="module-definition file listing the exports")
    ap.add_argument("--arch", choices=("i386", "x86-64"), default="i386")
    ap.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    ap.add_argument("--product", default="Rovendal")
    ap.add_argument("--company", default="Quenrow")
    ap.add_argument("--import-floor", metavar="TABLE",
                    help="table of the functions the DLL may import and the oldest Windows of each")
    ap.add_argument("--link-map", metavar="MAP", help="the linker's map of the DLL (-Wl,-Map)")
    ap.add_argument("--safeseh-handler", metavar="SYMBOL",
                    help="(i386) the one exception handler the SafeSEH table must list, found in --link-map")
    ap.add_argument("--floor", default="0x0500",
                    help="oldest Windows the DLL must load on, as _WIN32_WINNT (0x0500) or 5.0")
    ap.add_argument("--size-budget", metavar="BYTES", type=int,
                    help="the most bytes the file may take on disk")
    args = ap.parse_args()

    problems = []
    try:
        pe = PE(args.dll)
    except (OSError, PEError) as e:
        print("FAIL %s: %s" % (args.dll, e))
        return 1

    want_machine, want_magic = {"i386": (0x14C, 0x10B), "x86-64": (0x8664, 0x20B)}[args.arch]
    if pe.machine != want_machine or pe.magic != want_magic:
        problems.append("machine 0x%x with optional header 0x%x, expected 0x%x/0x%x (%s)"
                        % (pe.machine, pe.magic, want_machine, want_magic, args.arch))
    if not pe.characteristics & 0x2000:
        problems.append("the image is not marked as a DLL")

    wanted = read_def(args.deffile)
    if not wanted:
        problems.append("%s lists no exports" % args.deffile)
    exports = pe.exports()
    missing = sorted(set(wanted) - set(exports))
    extra = sorted(set(exports) - set(wanted))
    for name in missing:
        problems.append("export %s is missing" % name)
    for name in extra:
        decorated = [w for w in wanted if w.lstrip("_").split("@")[0] == name.split("@")[0]]
        why = " (an undecorated alias of %s)" % decorated[0] if decorated else ""
        problems.append("unexpected export %s%s" % (name, why))
    for name in wanted:
        if not name.startswith("_") or arg_bytes(name) is None:
            problems.append("%s in %s is not a decorated stdcall name" % (name, args.deffile))
    for name, rva in exports.items():
        if not isinstance(rva, int):
            problems.append("export %s is a %s" % (name, rva))
    if getattr(pe, "unnamed_exports", 0):
        problems.append("%d exports have no name" % pe.unnamed_exports)

    imports = pe.imports()
    refused = set()
    for dll, names in sorted(imports.items()):
        low = dll.lower()
        if low.startswith(RUNTIME_DLL_PREFIXES):
            problems.append("imports the runtime DLL %s (%s): it is absent on a clean machine"
                            % (dll, ", ".join(names[:3])))
        elif low in C_RUNTIME_DLLS or low.startswith(C_RUNTIME_DLL_PREFIXES):
            continue  # named with each function by check_no_c_runtime
        elif low not in IMPORTABLE_DLLS:
            refused.add(dll)
            problems.append("imports %s (%s), which is not one of the five system DLLs it may import (%s): "
                            "a DLL planted beside the program would be loaded; bind it at run time by "
                            "full path in the system folder"
                            % (dll, ", ".join(names[:3]) + (", ..." if len(names) > 3 else ""),
                               ", ".join(IMPORTABLE_DLLS)))
    problems += check_no_c_runtime(pe, imports)
    if args.link_map:
        problems += check_no_constructors(args.link_map)
    floor_checked = ""
    if args.import_floor:
        floor = parse_version(args.floor)
        # A refused DLL is one finding, named above: a row in the table would not
        # make its functions importable.
        allowed = {dll: names for dll, names in imports.items() if dll not in refused}
        problems += check_import_floor(allowed, read_import_floor(args.import_floor),
                                       os.path.basename(args.import_floor), floor)
        floor_checked = ", every import listed at %s or older" % windows_name(floor)

    strings = pe.version_strings()
    if strings is None:
        problems.append("no version resource")
    else:
        for key, want in (("ProductName", args.product), ("CompanyName", args.company)):
            if strings.get(key) != want:
                problems.append("version resource %s is %r, expected %r" % (key, strings.get(key), want))

    base_finding, base_problems = check_image_base(pe)
    problems += base_problems
    size_checked = ""
    if args.size_budget:
        problems += check_size_budget(args.dll, args.size_budget)
        size_checked = ", within %d bytes" % args.size_budget

    checked = ""
    if args.arch == "i386":
        problems += check_stack_cleanup(pe, args.dll, {k: v for k, v in exports.items() if k in wanted},
                                        args.objdump)
        checked = ", stack clean-up of each"

    rows, mitigation_problems = check_mitigations(pe, {k: v for k, v in exports.items() if k in wanted},
                                                  args.link_map, args.safeseh_handler)
    problems += mitigation_problems
    print("%s (%s): exploit mitigations" % (os.path.basename(args.dll), args.arch))
    width = max(len(name) for name, _ in rows)
    for name, finding in rows:
        print("  %-*s  %s" % (width, name, finding))

    for p in problems:
        print("FAIL %s: %s" % (os.path.basename(args.dll), p))
    if problems:
        return 1
    print("ok %s (%s): %d exports as listed%s, imports from %s only%s, no C runtime%s, version resource present, "
          "every mitigation above present, %s of its own%s"
          % (args.dll, args.arch, len(exports), checked, ", ".join(IMPORTABLE_DLLS), floor_checked,
             " and no constructors" if args.link_map else "", base_finding, size_checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
