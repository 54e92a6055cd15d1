#!/usr/bin/env python3
"""Writes a component package for the update benchmark and the update fault tests:
make_package.py PATH ENTRIES MEGABYTES [SEED [RANDOM_SHARE]]
make_package.py --tiny PATH ENTRIES

About ENTRIES entries and MEGABYTES MB on disk: a third of the entries incompressible
(random bytes, half stored and half deflated) holding RANDOM_SHARE of the bytes (0.8
unless given; with 0 there are none), the rest deflated text that compresses about
four to one; most in folders two levels
deep, a few at the top level, every folder also stored as a folder entry. The same
arguments always give the same package. An existing file at PATH is left alone.

With --tiny: exactly ENTRIES entries in all (folder entries counted), of about 100
bytes each, 30 % of the bytes random (tiny text hardly compresses: the package then
takes about 200 bytes an entry)."""
import os
import random
import sys
import zipfile

DOCUMENT = (b'<?xml version="1.0" encoding="utf-8"?>\n'
            b'<family><category GUID="{0b7e5c1a-2d3f-4a6b-8c9d-0e1f2a3b4c5d}"/></family>\n')
EDITOR_VERSION = (b'<v><ProjectAppName>Brix Studio</ProjectAppName><ProjectAppVersion>3.2.1'
                  b'</ProjectAppVersion><ComponentEditorVersion>1.4.0</ComponentEditorVersion></v>\n')
WORDS = ('parameter family width height depth material steel timber glass value unit mm '
         'level offset angle profile host category type instance shared formula').split()


def text_lines(rng, count):
    lines = []
    for i in range(count):
        name = rng.choice(WORDS) + '_' + rng.choice(WORDS)
        value = ' '.join(rng.choice(WORDS) for _ in range(rng.randint(2, 9)))
        lines.append(b'  <param id="%d" name="%s" value="%s" number="%d.%03d"/>\n'
                     % (i, name.encode(), value.encode(), rng.randint(0, 99999), rng.randint(0, 999)))
    return lines


def text_entry(rng, pool, size):
    out = []
    length = 0
    while length < size:
        line = pool[rng.randrange(len(pool))]
        out.append(line)
        length += len(line)
    return b''.join(out)[:size]


def info(name, index, method):
    entry = zipfile.ZipInfo(name, date_time=(2024, 1 + index % 12, 1 + index % 28, index % 24, index % 60, 0))
    entry.compress_type = method
    entry.external_attr = ((0o40755 << 16) | 0x10) if name.endswith('/') else (0o100644 << 16)
    return entry


def folder_of(i, binary):
    """The folder of data entry i, or None for one at the top level."""
    if i % 50 == 7:
        return None
    return '%s/%02d/' % ('Textures' if binary else 'Models', (i // 40) % 100)


def entry_count(entries, random_share):
    """How many entries in all the package of these arguments holds."""
    data_entries = max(entries - 3, 3)
    folders = set()
    for i in range(data_entries):
        folder = folder_of(i, random_share > 0 and i % 3 == 0)
        if folder is not None:
            folders.add(folder)
            folders.add(folder.split('/')[0])
    return data_entries + 3 + len(folders)


def tiny_arguments(count):
    """ENTRIES and MEGABYTES that give exactly count entries of about 100 bytes."""
    random_share = 0.3
    # At most 202 folder entries: the first guess is right for large counts.
    entries = max(count - 202, 3)
    while entry_count(entries, random_share) < count:
        entries += 1
    if entry_count(entries, random_share) != count:
        raise SystemExit('no package of exactly %d entries' % count)
    data_entries = max(entries - 3, 3)
    # The mean entry: random share as it is, the text four times its share.
    megabytes = data_entries * 100 / (random_share + 4 * (1 - random_share)) / 1e6
    return entries, megabytes, random_share


def main():
    if sys.argv[1] == '--tiny':
        path = sys.argv[2]
        if os.path.exists(path):
            return
        entries, megabytes, random_share = tiny_arguments(int(sys.argv[3]))
        seed = 1
    else:
        path, entries, megabytes = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
        seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
        random_share = float(sys.argv[5]) if len(sys.argv) > 5 else 0.8
        if os.path.exists(path):
            return
    rng = random.Random(seed)
    pool = text_lines(rng, 4096)
    total = megabytes * 1000 * 1000
    data_entries = max(entries - 3, 3)
    binaries = max(data_entries // 3, 1) if random_share > 0 else 0
    texts = data_entries - binaries
    binary_size = int(total * random_share / binaries) if binaries else 0
    text_size = int(total * (1 - random_share) * 4 / texts)

    partial = path + '.partial'
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with zipfile.ZipFile(partial, 'w', zipfile.ZIP_DEFLATED, allowZip64=True) as archive:
        archive.writestr(info('CustomData/', 0, zipfile.ZIP_STORED), b'')
        archive.writestr(info('CustomData/FamilyParameters.xml', 1, zipfile.ZIP_DEFLATED), DOCUMENT)
        archive.writestr(info('CustomData/component_editor_version.xml', 2, zipfile.ZIP_DEFLATED), EDITOR_VERSION)
        folders = set()
        for i in range(data_entries):
            binary = binaries > 0 and i % 3 == 0
            # Sizes vary from half to one and a half times the mean.
            size = int((binary_size if binary else text_size) * rng.uniform(0.5, 1.5))
            top = 'Textures' if binary else 'Models'
            folder = folder_of(i, binary)
            if folder is None:
                name = '%s-%04d.%s' % (top.lower(), i, 'bin' if binary else 'txt')
            else:
                for parent in (top + '/', folder):
                    if parent not in folders:
                        folders.add(parent)
                        archive.writestr(info(parent, i, zipfile.ZIP_STORED), b'')
                name = folder + 'part-%04d.%s' % (i, 'bin' if binary else 'txt')
            if binary:
                method = zipfile.ZIP_STORED if i % 2 == 0 else zipfile.ZIP_DEFLATED
                archive.writestr(info(name, i, method), rng.randbytes(size))
            else:
                archive.writestr(info(name, i, zipfile.ZIP_DEFLATED), text_entry(rng, pool, size))
    os.replace(partial, path)
    print('wrote', path, os.path.getsize(path), 'bytes')


if __name__ == '__main__':
    main()
