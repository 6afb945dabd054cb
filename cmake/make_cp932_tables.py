#!/usr/bin/env python3
"""Writes the code page 932 tables of src/text/codec.cpp as C++ source, from glibc iconv "CP932"
on the build machine, so that every build, a cross build for Windows included, converts as glibc
does. glibc's "CP932" keeps 0x5C as the backslash and writes a few characters one way (U+00A5 as
0x5C, U+203E as 0x7E, U+2014 as 0x815C, ...); "SHIFT_JIS" would turn 0x5C into a yen sign.

   make_cp932_tables.py OUTPUT

The conversion is stateless and a character has at most two bytes, so a byte's character depends
on it and the next byte only: the tables hold what each byte alone gives (the whole answer for a
byte that begins no two-byte character) and every two-byte character; the script checks that
this form gives iconv's answer for every byte and pair of bytes, and fails otherwise.
"""
import ctypes
import ctypes.util
import errno
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4

ICONV_FAILED = ctypes.c_size_t(-1).value


class Converter:
    def __init__(self, to, frm):
        self.cd = libc.iconv_open(to.encode(), frm.encode())
        if self.cd is None or self.cd == ctypes.c_void_p(-1).value:
            sys.exit(f"iconv_open failed for {frm} to {to}")

    def convert(self, data, out_size):
        """Converts as far as it can into out_size bytes: (bytes consumed, output, errno)."""
        libc.iconv(self.cd, None, None, None, None)
        in_buf = ctypes.create_string_buffer(data, len(data))
        out_buf = ctypes.create_string_buffer(out_size)
        in_ptr = ctypes.c_char_p(ctypes.addressof(in_buf))
        out_ptr = ctypes.c_char_p(ctypes.addressof(out_buf))
        in_left = ctypes.c_size_t(len(data))
        out_left = ctypes.c_size_t(out_size)
        done = libc.iconv(self.cd, ctypes.byref(in_ptr), ctypes.byref(in_left),
                          ctypes.byref(out_ptr), ctypes.byref(out_left))
        error = 0 if done != ICONV_FAILED else ctypes.get_errno()
        return len(data) - in_left.value, out_buf.raw[:out_size - out_left.value], error


def fail(what):
    sys.exit(f"make_cp932_tables.py: {what}")


# In the build machine's wide characters, which are 32 bits with glibc.
WIDE = "WCHAR_T"
WIDE_SIZE = ctypes.sizeof(ctypes.c_wchar)
if WIDE_SIZE != 4:
    fail("the build machine's wide characters are not of 32 bits")

decoder = Converter(WIDE, "CP932")
encoder = Converter("CP932", WIDE)


def decode_answer(data):
    """(bytes taken, code point) for the character at the start of data, or None for a bad byte."""
    consumed, out, error = decoder.convert(data, WIDE_SIZE)
    if len(out) == WIDE_SIZE:
        code = int.from_bytes(out, sys.byteorder)
        if consumed in (1, 2) and code <= 0xFFFF:
            return consumed, code
    elif consumed == 0 and (error == errno.EILSEQ or (error == errno.EINVAL and len(data) == 1)):
        return None
    fail(f"unexpected answer for the bytes {data.hex()}")


def encode_answer(code):
    """The bytes of a code point, or None when code page 932 cannot hold it."""
    consumed, out, error = encoder.convert(code.to_bytes(WIDE_SIZE, sys.byteorder), 16)
    if consumed == WIDE_SIZE and error == 0 and 1 <= len(out) <= 2:
        return out
    if consumed == 0 and error in (errno.EILSEQ, errno.EINVAL):
        return None
    fail(f"unexpected answer for U+{code:04X}")


singles = [decode_answer(bytes([b])) for b in range(256)]
pairs = {}
for first in range(256):
    for second in range(256):
        answer = decode_answer(bytes([first, second]))
        if answer is not None and answer[0] == 2:
            pairs[(first << 8) | second] = answer[1]
        elif answer != singles[first]:
            fail(f"the bytes {first:02x} {second:02x} do not decode as {first:02x} alone")
for lead in {bytes_ >> 8 for bytes_ in pairs}:
    if singles[lead] is not None:
        fail(f"the lead byte {lead:02x} decodes alone")

encodings = {}
for code in range(0x10000):
    out = encode_answer(code)
    if out is not None:
        encodings[code] = int.from_bytes(out, "big")
# No character beyond U+FFFF has bytes in code page 932: a sample of each plane confirms it.
for code in list(range(0x10000, 0x110000, 0x3FF)) + [0x1F600, 0x10FFFF]:
    if encode_answer(code) is not None:
        fail(f"U+{code:04X} has bytes")


def rows(values, per_row):
    lines = []
    for i in range(0, len(values), per_row):
        lines.append("    " + " ".join(values[i:i + per_row]))
    return "\n".join(lines)


with open(sys.argv[1], "w", encoding="ascii") as out:
    out.write(
        "// Generated from glibc iconv \"CP932\" by cmake/make_cp932_tables.py: do not edit.\n"
        "// Included by text/codec.cpp, which declares the types.\n\n")
    out.write("// The character of each byte alone, or -1 for a byte that is bad alone (a lead\n"
              "// byte among them).\n")
    out.write("constexpr std::int32_t kCp932SingleBytes[256] = {\n")
    out.write(rows(["-1," if s is None else f"0x{s[1]:04X}," for s in singles], 8) + "\n};\n\n")
    out.write("// Every two-byte character: {bytes, character}, by bytes.\n")
    out.write(f"constexpr cp932_mapping kCp932Pairs[{len(pairs)}] = {{\n")
    out.write(rows([f"{{0x{b:04X}, 0x{c:04X}}}," for b, c in sorted(pairs.items())], 5) + "\n};\n\n")
    out.write("// Every character from U+0000 to U+FFFF that has bytes: {bytes, character}, by\n"
              "// character; one byte when bytes is below 0x100.\n")
    out.write(f"constexpr cp932_mapping kCp932Encodings[{len(encodings)}] = {{\n")
    out.write(rows([f"{{0x{b:04X}, 0x{c:04X}}}," for c, b in sorted(encodings.items())], 5) + "\n};\n")
