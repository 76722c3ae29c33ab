"""Prints the native C library's register-log records of one score, the
reference for the WebAssembly module's (the tools write no such format).

    native_records.py LIBSCOREVUE FILE INDEX OPTIONS [BANK]
"""
import ctypes
import sys
from pathlib import Path

RECORDS = 2


def main():
    lib = ctypes.CDLL(sys.argv[1])
    lib.scorevue_archive_error.restype = ctypes.c_char_p
    archive = ctypes.c_void_p()
    status = lib.scorevue_open_file(sys.argv[2].encode(), ctypes.byref(archive))
    if status != 0:
        sys.exit("open: " + lib.scorevue_archive_error(archive).decode())
    if len(sys.argv) > 5:
        bank = Path(sys.argv[5]).read_bytes()
        if lib.scorevue_archive_set_bank(archive, bank, ctypes.c_size_t(len(bank))) != 0:
            sys.exit("bank: " + lib.scorevue_archive_error(archive).decode())
    data, size = ctypes.c_void_p(), ctypes.c_size_t()
    status = lib.scorevue_register_log(archive, ctypes.c_size_t(int(sys.argv[3])), sys.argv[4].encode(), RECORDS,
                                       ctypes.byref(data), ctypes.byref(size))
    if status != 0:
        sys.exit("register log: " + lib.scorevue_archive_error(archive).decode())
    sys.stdout.buffer.write(ctypes.string_at(data, size.value))
    lib.scorevue_free(data)
    lib.scorevue_archive_free(archive)


main()
