#!/usr/bin/env python3
"""Finishes a DLL as lld leaves it, in place.

  * x86: the load configuration's data-directory entry is set to 64 bytes.
    Microsoft's PE format: for Windows XP and earlier the entry of an x86
    image must say 64, or the loader takes the image for one without a
    SafeSEH table; later Windows read as far as the structure's own Size
    says (lld copies that Size into the entry).
  * The header's checksum, which lld leaves 0: Windows checks it for drivers
    and some system images, and signing and checking tools expect it right.

    pe_finish.py FILE
"""
import struct
import sys

LOAD_CONFIG = 10
XP_LOAD_CONFIG_SIZE = 64


def pe_checksum(data, checksum_offset):
    """The image checksum: 16-bit one's-complement-style sum of the file with
    the checksum field taken as 0, folded to 16 bits, plus the file's length."""
    padded = data + b"\0" * (len(data) % 2)
    words = struct.unpack("<%dH" % (len(padded) // 2), padded)
    total = sum(words) - sum(struct.unpack_from("<HH", data, checksum_offset))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def main():
    path = sys.argv[1]
    data = bytearray(open(path, "rb").read())
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    (machine,) = struct.unpack_from("<H", data, pe + 4)
    opt = pe + 24
    (magic,) = struct.unpack_from("<H", data, opt)
    dirs = opt + (96 if magic == 0x10B else 112)
    if machine == 0x14C:
        rva, size = struct.unpack_from("<II", data, dirs + 8 * LOAD_CONFIG)
        if rva and size > XP_LOAD_CONFIG_SIZE:
            struct.pack_into("<I", data, dirs + 8 * LOAD_CONFIG + 4, XP_LOAD_CONFIG_SIZE)
    checksum_offset = opt + 64
    struct.pack_into("<I", data, checksum_offset, pe_checksum(bytes(data), checksum_offset))
    with open(path, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
