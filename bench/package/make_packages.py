#!/usr/bin/env python3
"""Writes the benchmark packages into the folder given as the argument, skipping any
already there: 10, 1,000 and 10,000 small entries, and 1,000 entries of 1 MB and of
300 MB in all. The family parameters document is the last entry, behind all the data.
The bytes are the same on every run: seeded data and a fixed entry time."""
import os
import random
import sys
import zipfile

DOCUMENT = (b'<?xml version="1.0" encoding="utf-8"?>\n'
            b'<family><category GUID="{0b7e5c1a-2d3f-4a6b-8c9d-0e1f2a3b4c5d}"/></family>\n')


def entry(name, method):
    info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 12, 0, 0))
    info.compress_type = method
    return info


def write(path, entries, entry_size, method):
    if os.path.exists(path):
        return
    partial = path + '.partial'
    rng = random.Random(entries * entry_size)
    with zipfile.ZipFile(partial, 'w', method) as archive:
        for i in range(entries - 1):
            data = rng.randbytes(entry_size) if entry_size > 4096 else (b'entry %d\n' % i) * (entry_size // 8 + 1)
            archive.writestr(entry('Data/%05d/entry-%05d.bin' % (i // 100, i), method), data[:entry_size])
        archive.writestr(entry('CustomData/FamilyParameters.xml', method), DOCUMENT)
    os.replace(partial, path)
    print('wrote', path, os.path.getsize(path), 'bytes')


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for entries in (10, 1000, 10000):
        write(os.path.join(folder, 'entries-%d.zip' % entries), entries, 64, zipfile.ZIP_DEFLATED)
    write(os.path.join(folder, 'size-1MB.zip'), 1000, 1024 * 1024 // 1000, zipfile.ZIP_STORED)
    write(os.path.join(folder, 'size-300MB.zip'), 1000, 300 * 1024 * 1024 // 1000, zipfile.ZIP_STORED)


if __name__ == '__main__':
    main()
