#!/usr/bin/env python3
"""Writes the zip fixtures of this folder with Python's zipfile, patching bytes by
hand where an archive must break the rules. Run it from anywhere; it rewrites every
*.zip it makes here. README.md says what each one is."""
import io
import os
import shutil
import struct
import subprocess
import tempfile
import warnings
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

FAMILY_PARAMETERS = (b'<?xml version="1.0" encoding="utf-8"?>\n'
                     b'<family><category GUID="{5a1d3c2e-0000-4000-8000-00000000a001}"/></family>\n')
EDITOR_VERSION = (b'<?xml version="1.0" encoding="utf-8"?>\n<Version><ProjectAppName>Brix Studio</ProjectAppName>'
                  b'<ProjectAppVersion>3.2.1</ProjectAppVersion>'
                  b'<ComponentEditorVersion>1.4</ComponentEditorVersion></Version>\n')
# Larger than one copy chunk of the reader, so that streaming is exercised.
LEGEND = bytes((i * 31 + i // 251) % 256 for i in range(70000))
UTF8_NAME = 'Daten/Größe.txt'
UTF8_TEXT = 'Größe\n'.encode('utf-8')

# The ordinary package that the well-formed fixtures all hold (folder entries end in "/").
ENTRIES = [
    ('CustomData/', None),
    ('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
    ('CustomData/component_editor_version.xml', EDITOR_VERSION),
    ('Thumbnails/', None),
    ('Thumbnails/legend.bin', LEGEND),
    (UTF8_NAME, UTF8_TEXT),
]


def path(name):
    return os.path.join(HERE, name)


def write_entries(archive, entries, method):
    for name, data in entries:
        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = method
        if data is None:
            info.external_attr = (0o40755 << 16) | 0x10
            archive.writestr(info, b'')
        else:
            info.external_attr = 0o100644 << 16
            archive.writestr(info, data)


def make(name, entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path(name), 'w') as archive:
        write_entries(archive, entries, method)


class Unseekable(io.RawIOBase):
    """A write-only stream: zipfile then writes a data descriptor after each entry."""
    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def make_with_data_descriptors(name):
    stream = Unseekable()
    with zipfile.ZipFile(stream, 'w') as archive:
        write_entries(archive, ENTRIES, zipfile.ZIP_DEFLATED)
    with open(path(name), 'wb') as out:
        out.write(bytes(stream.data))


def patch(name, old, new, count):
    with open(path(name), 'rb') as f:
        data = f.read()
    assert data.count(old) == count, (name, old, data.count(old))
    with open(path(name), 'wb') as f:
        f.write(data.replace(old, new))


def make_link(name, links):
    """links: (entry name, link target) pairs stored as Unix symbolic links, then
    ordinary (name, bytes) pairs."""
    with zipfile.ZipFile(path(name), 'w') as archive:
        for entry, target in links:
            info = zipfile.ZipInfo(entry, date_time=(2024, 1, 1, 0, 0, 0))
            info.create_system = 3
            if isinstance(target, str):
                info.external_attr = 0o120777 << 16
                archive.writestr(info, target.encode())
            else:
                info.external_attr = 0o100644 << 16
                archive.writestr(info, target)


def set_header_fields(name, entry, flag_bits=0, method=None):
    """Sets general purpose bits and, optionally, the method of one entry in both its
    local header and its central directory record."""
    with open(path(name), 'rb') as f:
        data = bytearray(f.read())
    encoded = entry.encode()
    for signature, flag_at, method_at, name_len_at, name_at in ((b'PK\x03\x04', 6, 8, 26, 30),
                                                                (b'PK\x01\x02', 8, 10, 28, 46)):
        start = 0
        while True:
            at = data.find(signature, start)
            assert at >= 0, (name, signature)
            length = struct.unpack_from('<H', data, at + name_len_at)[0]
            if bytes(data[at + name_at:at + name_at + length]) == encoded:
                break
            start = at + 4
        flags = struct.unpack_from('<H', data, at + flag_at)[0]
        struct.pack_into('<H', data, at + flag_at, flags | flag_bits)
        if method is not None:
            struct.pack_into('<H', data, at + method_at, method)
    with open(path(name), 'wb') as f:
        f.write(bytes(data))


def set_uncompressed_size(name, entry, delta):
    """Changes the uncompressed size of one entry by delta in its local header and its
    central directory record, leaving the data and the CRC as they are."""
    with open(path(name), 'rb') as f:
        data = bytearray(f.read())
    encoded = entry.encode()
    for signature, size_at, name_len_at, name_at in ((b'PK\x03\x04', 22, 26, 30), (b'PK\x01\x02', 24, 28, 46)):
        at = data.find(signature)
        while struct.unpack_from('<H', data, at + name_len_at)[0] != len(encoded) \
                or bytes(data[at + name_at:at + name_at + len(encoded)]) != encoded:
            at = data.find(signature, at + 4)
            assert at >= 0, (name, signature)
        size = struct.unpack_from('<I', data, at + size_at)[0]
        struct.pack_into('<I', data, at + size_at, size + delta)
    with open(path(name), 'wb') as f:
        f.write(bytes(data))


def make_overlapping(name, count, data):
    """One deflated entry, then a central directory of count records that all point at
    its data under names of their own, as the overlapping zip bombs are built."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    stream = compressor.compress(data) + compressor.flush()
    crc = zlib.crc32(data)
    local_name = b'Data/zeros.bin'
    local = struct.pack('<4sHHHHHIIIHH', b'PK\x03\x04', 20, 0, 8, 0, 0x5821, crc, len(stream), len(data),
                        len(local_name), 0) + local_name + stream
    directory = b''
    for i in range(count):
        entry = b'Data/zeros-%04d.bin' % i
        directory += struct.pack('<4sHHHHHHIIIHHHHHII', b'PK\x01\x02', 20, 20, 0, 8, 0, 0x5821, crc, len(stream),
                                 len(data), len(entry), 0, 0, 0, 0, 0o100644 << 16, 0) + entry
    end = struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, count, count, len(directory), len(local), 0)
    with open(path(name), 'wb') as f:
        f.write(local + directory + end)


def make_self_extracting(name, entries):
    """Info-ZIP's zip packs the entries, a small shell stub goes in front (cat), and
    zip -A adjusts the offsets, as self-extracting archives are made."""
    with tempfile.TemporaryDirectory() as work:
        for entry, data in entries:
            os.makedirs(os.path.dirname(os.path.join(work, entry)) or work, exist_ok=True)
            with open(os.path.join(work, entry), 'wb') as f:
                f.write(data)
            os.utime(os.path.join(work, entry), (1704067200, 1704067200))
        subprocess.run(['zip', '-q', '-X', '-D', os.path.join(work, 'plain.zip')] + [e for e, _ in entries],
                       cwd=work, check=True)
        stub = b'#!/bin/sh\necho "a self-extracting stub: unzip this file"\nexit 0\n' + b'#' * 2900 + b'\n'
        with open(path(name), 'wb') as out, open(os.path.join(work, 'plain.zip'), 'rb') as archive:
            out.write(stub)
            shutil.copyfileobj(archive, out)
    subprocess.run(['zip', '-q', '-A', path(name)], check=True)


def main():
    # Well-formed packages.
    make('python-deflated.zip', ENTRIES)
    make('python-stored.zip', ENTRIES, zipfile.ZIP_STORED)
    make_with_data_descriptors('python-data-descriptor.zip')
    # A name written in code page 932 without the UTF-8 mark, as East Asian tools do:
    # written under a placeholder of the same length, then the bytes swapped in.
    legacy = '部品.xml'.encode('cp932')
    make('legacy-name.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
                             ('X' * len(legacy), b'legacy\n')])
    patch('legacy-name.zip', b'X' * len(legacy), legacy, 2)
    # The same in GBK, as Chinese Windows writes it, inside a folder.
    gbk = 'Docs/说明.txt'.encode('gbk')
    make('gbk-name.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
                          ('X' * len(gbk), b'gbk\n')])
    patch('gbk-name.zip', b'X' * len(gbk), gbk, 2)
    # UTF-8 bytes without the UTF-8 mark, as old Unix tools write them.
    unmarked = 'Größe.txt'.encode('utf-8')
    make('unmarked-utf8-name.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
                                    ('X' * len(unmarked), b'unmarked\n')])
    patch('unmarked-utf8-name.zip', b'X' * len(unmarked), unmarked, 2)

    # Names that climb out of the extraction folder, or have no name at all.
    for name, entry in (('parent-entry.zip', '../escaped.txt'),
                        ('nested-parent-entry.zip', 'CustomData/../../escaped.txt'),
                        ('backslash-parent-entry.zip', 'CustomData\\..\\..\\escaped.txt'),
                        ('absolute-entry.zip', '/tmp/orlabrix-absolute-entry.txt'),
                        ('drive-letter-entry.zip', 'C:/escaped.txt'),
                        ('empty-name-entry.zip', '')):
        make(name, [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS), (entry, b'escaped\n')])

    # Symbolic links: the document itself as a link to a file outside, and a link to
    # a folder outside followed by an entry that would be written through it.
    make_link('symlink-family-parameters.zip', [('CustomData/FamilyParameters.xml', '/etc/passwd')])
    make_link('symlink-then-write.zip', [('outside', '/tmp'),
                                         ('outside/orlabrix-through-link.txt', b'escaped\n'),
                                         ('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS)])

    # Broken data.
    make('truncated.zip', ENTRIES)
    with open(path('truncated.zip'), 'r+b') as f:
        f.truncate(os.path.getsize(path('truncated.zip')) // 2)
    make('crc-mismatch.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS)], zipfile.ZIP_STORED)
    patch('crc-mismatch.zip', b'<family>', b'<famiLy>', 1)
    make('corrupt-deflate.zip', [('CustomData/FamilyParameters.xml', LEGEND)])
    compressed = zlib.compressobj(zlib.Z_DEFAULT_COMPRESSION, zlib.DEFLATED, -15)
    stream = compressed.compress(LEGEND) + compressed.flush()
    patch('corrupt-deflate.zip', stream[100:140], bytes(40), 1)
    make('encrypted-flag.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS)], zipfile.ZIP_STORED)
    set_header_fields('encrypted-flag.zip', 'CustomData/FamilyParameters.xml', flag_bits=1)
    make('unknown-method.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS)], zipfile.ZIP_STORED)
    set_header_fields('unknown-method.zip', 'CustomData/FamilyParameters.xml', method=77)
    # Methods that other tools write and libzip may not read: LZMA (14), and Deflate64
    # (9, set by hand on a stored entry, as no Python writes it).
    make('lzma-entry.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS), ('Model/mesh.bin', LEGEND)],
         zipfile.ZIP_LZMA)
    make('deflate64-method.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
                                  ('Model/mesh.bin', LEGEND[:1000])], zipfile.ZIP_STORED)
    set_header_fields('deflate64-method.zip', 'Model/mesh.bin', method=9)
    # A self-extracting archive: a stub of about 3 kB before the first entry.
    make_self_extracting('self-extracting-stub.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
                                                      ('Model/mesh.bin', LEGEND[:1000])])

    # A deflated entry that says it is one byte longer than it inflates to.
    make('deflated-size-off-by-one.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS)])
    set_uncompressed_size('deflated-size-off-by-one.zip', 'CustomData/FamilyParameters.xml', 1)

    # A document of 2 MiB of blanks after its category element, deflated to a few
    # kilobytes, whose headers say it is 100 bytes long.
    make('lying-size.zip', [('CustomData/FamilyParameters.xml',
                             b'<f><category GUID="x"/>' + b' ' * (2 << 20) + b'</f>')])
    set_uncompressed_size('lying-size.zip', 'CustomData/FamilyParameters.xml', 100 - (2 << 20) - 27)

    # A zip bomb: 1,000 entries of 4 MiB of zeros each, all the same few kilobytes of
    # deflated data.
    make_overlapping('overlapping-bomb.zip', 1000, bytes(4 << 20))
    # A small entry whose headers say it inflates to 4,000,000,000 bytes.
    make('declared-huge.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
                               ('Data/huge.bin', b'small\n')])
    set_uncompressed_size('declared-huge.zip', 'Data/huge.bin', 4000000000 - 6)

    # Two entries of one name: the first is the one that counts.
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')  # zipfile warns about the duplicate name
        make('duplicate-names.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
                                     ('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS.replace(b'a001', b'b002')),
                                     ('CustomData/.//FamilyParameters.xml', FAMILY_PARAMETERS.replace(b'a001', b'c003'))])

    with open(path('not-a-zip.zip'), 'wb') as f:
        f.write(b'This is plain text, not a zip archive.\n' * 4)
    open(path('empty.zip'), 'wb').close()


# --- Faults that unzip -t and Python's testzip() catch, and sound packages that
# look alarming: the check's verdicts are compared with both.

PACKAGE = [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
           ('CustomData/component_editor_version.xml', EDITOR_VERSION)]


def headers(data, signature):
    """Offsets of every header with this signature, in the order of the file."""
    found, at = [], data.find(signature)
    while at >= 0:
        found.append(at)
        at = data.find(signature, at + 4)
    return found


def end_record(data):
    return data.rfind(b'PK\x05\x06')


def patch_local(name, entry_number, field_at, fmt, value):
    """Sets a field of one local header only, leaving the central directory as it was."""
    with open(path(name), 'rb') as f:
        data = bytearray(f.read())
    at = headers(data, b'PK\x03\x04')[entry_number]
    struct.pack_into(fmt, data, at + field_at, value)
    with open(path(name), 'wb') as f:
        f.write(bytes(data))


def insert_bytes(name, before_local, junk, shift_offsets):
    """Puts junk before the local header numbered before_local; with shift_offsets the
    central directory's offsets are moved to match (as zip -A does for a stub), else
    only the end record's offset of the central directory is."""
    with open(path(name), 'rb') as f:
        data = bytearray(f.read())
    at = headers(data, b'PK\x03\x04')[before_local]
    data[at:at] = junk
    for central in headers(data, b'PK\x01\x02'):
        offset = struct.unpack_from('<I', data, central + 42)[0]
        if shift_offsets and offset >= at:
            struct.pack_into('<I', data, central + 42, offset + len(junk))
    end = end_record(data)
    struct.pack_into('<I', data, end + 16, struct.unpack_from('<I', data, end + 16)[0] + len(junk))
    with open(path(name), 'wb') as f:
        f.write(bytes(data))


def insert_before_directory(name, junk):
    """Puts junk between the last entry and the central directory, the end record's
    offset of the central directory moved past it."""
    with open(path(name), 'rb') as f:
        data = bytearray(f.read())
    at = headers(data, b'PK\x01\x02')[0]
    data[at:at] = junk
    end = end_record(data)
    struct.pack_into('<I', data, end + 16, struct.unpack_from('<I', data, end + 16)[0] + len(junk))
    with open(path(name), 'wb') as f:
        f.write(bytes(data))


def make_aes(name):
    """The family parameters document marked as WinZip AES-256 encrypted (method 99
    with its 0x9901 extra field, AE-2, deflate inside), its bytes not really encrypted."""
    payload = bytes(range(256)) * 2
    extra = struct.pack('<HHH2sBH', 0x9901, 7, 2, b'AE', 3, 8)
    local_name = b'CustomData/FamilyParameters.xml'
    local = struct.pack('<4sHHHHHIIIHH', b'PK\x03\x04', 51, 1, 99, 0, 0x5821, 0, len(payload), 100,
                        len(local_name), len(extra)) + local_name + extra + payload
    central = struct.pack('<4sHHHHHHIIIHHHHHII', b'PK\x01\x02', 51, 51, 1, 99, 0, 0x5821, 0, len(payload), 100,
                          len(local_name), len(extra), 0, 0, 0, 0o100644 << 16, 0) + local_name + extra
    end = struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, 1, 1, len(central), len(local), 0)
    with open(path(name), 'wb') as f:
        f.write(local + central + end)


def make_check_fixtures():
    # Local headers that tell another story than the central directory.
    make('local-name-differs.zip', PACKAGE)
    patch_local('local-name-differs.zip', 0, 30, '<31s', b'CustomData/FamilyParameterz.xml')
    make('local-crc-differs.zip', PACKAGE)
    patch_local('local-crc-differs.zip', 1, 14, '<I', 0x12345678)
    make('local-size-differs.zip', PACKAGE)
    patch_local('local-size-differs.zip', 1, 22, '<I', 4096)
    make('local-names-differ.zip', PACKAGE)
    patch_local('local-names-differ.zip', 0, 30, '<31s', b'CustomData/FamilyParameterz.xml')
    patch_local('local-names-differ.zip', 1, 30, '<39s', b'CustomData/component_editor_versioN.xml')

    # Bytes that belong to no entry: a stub in front with the offsets moved, as a
    # self-extracting archive has; the same without moving them; a gap.
    make('stub-in-front.zip', PACKAGE)
    insert_bytes('stub-in-front.zip', 0, b'#!/bin/sh\necho self-extracting\nexit 0\n' + bytes(24), True)
    make('gap-between-entries.zip', PACKAGE)
    insert_bytes('gap-between-entries.zip', 1, b'\x00' * 100, True)
    make('gap-before-directory.zip', PACKAGE)
    insert_before_directory('gap-before-directory.zip', b'\x00' * 100)
    # Data put in front with a plain concatenation, no offset moved.
    make('junk-in-front.zip', PACKAGE)
    with open(path('junk-in-front.zip'), 'rb') as f:
        archive = f.read()
    with open(path('junk-in-front.zip'), 'wb') as f:
        f.write(b'#!/bin/sh\necho self-extracting\nexit 0\n' + bytes(24) + archive)

    # Sound, if alarming: 20 MiB of zeros in bzip2, far beyond deflate's 1,032 times.
    with zipfile.ZipFile(path('bzip2-zeros.zip'), 'w') as archive:
        write_entries(archive, PACKAGE, zipfile.ZIP_DEFLATED)
        write_entries(archive, [('Data/zeros.bin', bytes(20 << 20))], zipfile.ZIP_BZIP2)

    # A zip bomb that keeps to its method's bound: 5 GiB of zeros in bzip2, in a few
    # kilobytes (written once; it takes a minute).
    if not os.path.exists(path('bzip2-bomb.zip')):
        with zipfile.ZipFile(path('bzip2-bomb.zip'), 'w') as archive:
            write_entries(archive, PACKAGE, zipfile.ZIP_DEFLATED)
            info = zipfile.ZipInfo('Data/zeros.bin', date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_BZIP2
            with archive.open(info, 'w', force_zip64=True) as entry:
                for _ in range(5 << 10):
                    entry.write(bytes(1 << 20))

    # Methods this build cannot read.
    with zipfile.ZipFile(path('lzma-document.zip'), 'w') as archive:
        write_entries(archive, PACKAGE[1:], zipfile.ZIP_DEFLATED)
        write_entries(archive, PACKAGE[:1], zipfile.ZIP_LZMA)
    make('deflate64-entry.zip', PACKAGE)
    set_header_fields('deflate64-entry.zip', 'CustomData/FamilyParameters.xml', method=9)
    make_aes('aes-encrypted.zip')
    make('method-99.zip', PACKAGE)
    set_header_fields('method-99.zip', 'CustomData/FamilyParameters.xml', method=99)

    # A file and a folder of one path, which no extraction can make both of.
    make('file-and-folder.zip', PACKAGE + [('Data/part', b'file\n'), ('Data/part/', None)])


if __name__ == '__main__':
    main()
    make_check_fixtures()


# Entry details that a rewrite must carry over: an archive comment of several lines,
# folder entries with their own modes and systems, and times that local time cannot
# give back (the hour skipped in spring in Europe/Berlin, the invalid date 0/0).
def make_carried_details():
    entries = [
        # name, date_time, create_system, external attributes, bytes (None: folder), method
        ('CustomData/FamilyParameters.xml', (2023, 6, 15, 10, 20, 30), 3, 0o100644 << 16, FAMILY_PARAMETERS,
         zipfile.ZIP_DEFLATED),
        ('ambiguous.txt', (2024, 10, 27, 2, 30, 0), 3, 0o100600 << 16, b'the hour that comes twice\n',
         zipfile.ZIP_DEFLATED),
        ('empty.txt', (2019, 5, 4, 3, 2, 2), 3, 0o100640 << 16, b'', zipfile.ZIP_STORED),
        ('gap.txt', (2024, 3, 31, 2, 30, 0), 3, 0o100644 << 16, b'the hour that never came\n', zipfile.ZIP_STORED),
        ('late.txt', (2107, 12, 31, 23, 59, 58), 0, 0x21, b'last moment\n', zipfile.ZIP_DEFLATED),
        # Month 15 of 2107: March 2108 when read, past the last date the format holds.
        ('past-the-end.txt', (2107, 15, 1, 12, 0, 0), 3, 0o100644 << 16, b'too late\n', zipfile.ZIP_DEFLATED),
        ('zero.txt', (1980, 0, 0, 0, 0, 0), 3, 0o100644 << 16, b'no date at all\n', zipfile.ZIP_DEFLATED),
        ('dos/', (2021, 7, 8, 9, 10, 12), 0, 0x12, None, zipfile.ZIP_STORED),
        ('dos/readme.txt', (2021, 7, 8, 9, 10, 14), 0, 0x20, b'dos\n', zipfile.ZIP_DEFLATED),
        ('locked/', (2022, 2, 2, 22, 22, 22), 3, (0o40700 << 16) | 0x10, None, zipfile.ZIP_STORED),
        ('locked/inner/', (2024, 3, 31, 2, 0, 0), 3, (0o40750 << 16) | 0x10, None, zipfile.ZIP_STORED),
        ('locked/inner/secret.txt', (2022, 2, 2, 22, 22, 24), 3, 0o100600 << 16, b'secret\n', zipfile.ZIP_DEFLATED),
        ('void/', (1980, 0, 0, 0, 0, 0), 3, (0o40711 << 16) | 0x10, None, zipfile.ZIP_STORED),
        # Folders held by their files alone, beside names that sort between a folder
        # and its content ("-" and "." come before "/").
        ('tree/b-c/y', (2020, 1, 2, 3, 4, 6), 3, 0o100644 << 16, b'y\n', zipfile.ZIP_STORED),
        ('tree/b.c/y', (2020, 1, 2, 3, 4, 8), 3, 0o100644 << 16, b'y\n', zipfile.ZIP_STORED),
        ('tree/b/x', (2020, 1, 2, 3, 4, 10), 3, 0o100644 << 16, b'x\n', zipfile.ZIP_STORED),
    ]
    with zipfile.ZipFile(path('carried-details.zip'), 'w') as archive:
        for name, when, system, attributes, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=when)
            info.create_system = system
            info.external_attr = attributes
            info.compress_type = method
            archive.writestr(info, b'' if data is None else data)
        archive.comment = 'Brix-Paket \u2013 Größe\r\n\tzweite Zeile'.encode('utf-8')
    # Comments that libzip does not take as text and so cannot write: one in a code
    # page, one with a NUL byte.
    for name, comment in (('legacy-comment.zip', 'Größe'.encode('cp437')), ('nul-comment.zip', b'before\x00after')):
        with zipfile.ZipFile(path(name), 'w') as archive:
            archive.writestr(zipfile.ZipInfo('CustomData/FamilyParameters.xml', (2024, 1, 1, 0, 0, 0)),
                             FAMILY_PARAMETERS)
            archive.comment = comment


if __name__ == '__main__':
    make_carried_details()


def set_central_fields(name, entry, made_by=None, internal=None):
    """Sets the version made by and the internal attributes of one central record."""
    with open(path(name), 'rb') as f:
        data = bytearray(f.read())
    encoded = entry.encode()
    for at in headers(data, b'PK\x01\x02'):
        length = struct.unpack_from('<H', data, at + 28)[0]
        if bytes(data[at + 46:at + 46 + length]) == encoded:
            if made_by is not None:
                struct.pack_into('<H', data, at + 4, made_by)
            if internal is not None:
                struct.pack_into('<H', data, at + 36, internal)
            break
    else:
        raise AssertionError((name, entry))
    with open(path(name), 'wb') as f:
        f.write(data)


# Header details that a copy as stored keeps and a writer of new entries would not:
# extra fields that differ between the local header and the central directory, an
# entry comment, reserved general purpose bits, the version made by, internal
# attributes, a UTF-8 name without the mark and an ASCII name with it. And a name
# holding a NUL byte, which libzip reads as a space.
def make_header_details():
    unmarked = 'Größe.txt'.encode('utf-8')
    with zipfile.ZipFile(path('header-details.zip'), 'w') as archive:
        archive.writestr(zipfile.ZipInfo('CustomData/FamilyParameters.xml', (2024, 1, 1, 0, 0, 0)), FAMILY_PARAMETERS)
        mesh = zipfile.ZipInfo('Model/mesh.bin', (2023, 4, 5, 6, 7, 8))
        mesh.compress_type = zipfile.ZIP_DEFLATED
        mesh.create_system = 3
        mesh.external_attr = 0o100640 << 16
        mesh.comment = b'the mesh'
        # An extended timestamp: modification and access times locally, the
        # modification time alone centrally, as Info-ZIP writes it.
        mesh.extra = struct.pack('<HHBII', 0x5455, 9, 3, 1680674828, 1680674900)
        archive.writestr(mesh, LEGEND[:5000])
        archive.writestr(zipfile.ZipInfo('X' * len(unmarked), (2024, 1, 1, 0, 0, 0)), b'unmarked\n')
        archive.writestr(zipfile.ZipInfo('ascii-marked.txt', (2024, 1, 1, 0, 0, 0)), b'marked\n')
        archive.comment = b'header details'
    patch('header-details.zip', b'X' * len(unmarked), unmarked, 2)
    set_header_fields('header-details.zip', 'Model/mesh.bin', flag_bits=0x3000)
    set_header_fields('header-details.zip', 'ascii-marked.txt', flag_bits=0x0800)
    set_central_fields('header-details.zip', 'Model/mesh.bin', made_by=0x031e, internal=1)
    # The central record's extended timestamp holds the modification time alone.
    with open(path('header-details.zip'), 'rb') as f:
        data = bytearray(f.read())
    central = [at for at in headers(data, b'PK\x01\x02')
               if bytes(data[at + 46:at + 46 + 14]) == b'Model/mesh.bin'][0]
    extra_at = central + 46 + 14
    assert struct.unpack_from('<HHB', data, extra_at) == (0x5455, 9, 3)
    struct.pack_into('<H', data, extra_at + 2, 5)
    del data[extra_at + 9:extra_at + 13]
    struct.pack_into('<H', data, central + 30, 13 - 4)
    end = end_record(data)
    struct.pack_into('<I', data, end + 12, struct.unpack_from('<I', data, end + 12)[0] - 4)
    with open(path('header-details.zip'), 'wb') as f:
        f.write(data)

    make('nul-name.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS), ('badXname.txt', b'nul\n')])
    patch('nul-name.zip', b'badXname.txt', b'bad\x00name.txt', 2)
    # A name marked as UTF-8 that is not (a lone 0xff byte), for which libzip refuses
    # to open the whole archive.
    make('misspelt-utf8-name.zip', [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
                                    ('Model/badX.obj', b'misspelt\n')])
    set_header_fields('misspelt-utf8-name.zip', 'Model/badX.obj', flag_bits=0x0800)
    patch('misspelt-utf8-name.zip', b'Model/badX.obj', b'Model/bad\xff.obj', 2)


if __name__ == '__main__':
    make_header_details()


# An entry whose local header lies inside another entry's data rather than at its
# start: the stored Data/outer.bin holds a whole local header and the data of
# Data/inner.txt, to which the central directory points. Each header agrees with its
# central record; only where the entries lie tells that they overlap.
def make_header_inside_data(name):
    def local(entry, data):
        return struct.pack('<4sHHHHHIIIHH', b'PK\x03\x04', 20, 0, 0, 0, 0x5821, zlib.crc32(data), len(data),
                           len(data), len(entry), 0) + entry + data

    def central(entry, data, offset):
        return struct.pack('<4sHHHHHHIIIHHHHHII', b'PK\x01\x02', 20, 20, 0, 0, 0, 0x5821, zlib.crc32(data),
                           len(data), len(data), len(entry), 0, 0, 0, 0, 0o100644 << 16, offset) + entry

    document, outer, inner = b'CustomData/FamilyParameters.xml', b'Data/outer.bin', b'Data/inner.txt'
    inner_data = b'inside another entry\n'
    before = b'outer bytes before\n'
    outer_data = before + local(inner, inner_data) + b'outer bytes after\n'
    entries = local(document, FAMILY_PARAMETERS)
    outer_at = len(entries)
    entries += local(outer, outer_data)
    inner_at = outer_at + 30 + len(outer) + len(before)
    directory = (central(document, FAMILY_PARAMETERS, 0) + central(outer, outer_data, outer_at)
                 + central(inner, inner_data, inner_at))
    end = struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, 3, 3, len(directory), len(entries), 0)
    with open(path(name), 'wb') as f:
        f.write(entries + directory + end)


if __name__ == '__main__':
    make_header_inside_data('header-inside-data.zip')


# Names that would command a terminal. One marked as UTF-8, unsafe so that check names
# it, with the C1 CSI (U+009B) sequences, a line feed, a carriage return and a tab
# (libzip refuses a marked name with other C0 bytes); one unmarked whose bytes hold ESC
# sequences that clear and recolour the screen, a carriage return, BEL, DEL and a byte
# over 0x7f.
CONTROL_MARKED = '../\u009b2J\u009b31mPWNED\u009b0m\n\r\t.txt'
CONTROL_UNMARKED = b'\x1b[2J\x1b[31mPWNED\x1b[0m\r\x07\x7f\xe9.txt'


def make_control_names(name):
    placeholder = b'Y' * len(CONTROL_UNMARKED)
    make(name, [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS),
                ('CustomData/component_editor_version.xml', EDITOR_VERSION),
                (CONTROL_MARKED, b'marked\n'),
                (placeholder.decode('ascii'), b'unmarked\n')])
    patch(name, placeholder, CONTROL_UNMARKED, 2)


if __name__ == '__main__':
    make_control_names('control-names.zip')


# --- Archives that libzip reads otherwise than unzip and Python's zipfile, and
# faults that those two refuse; each is packed by zipfile, then patched by hand.

def package_bytes(entries, **options):
    """The archive that zipfile writes of entries, as bytes."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w') as archive:
        for entry, data in entries:
            info = zipfile.ZipInfo(entry, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o100644 << 16
            with archive.open(info, 'w', **options) as out:
                out.write(data)
    return buffer.getvalue()


def split_archive(data):
    """An archive without a comment as (entries, central directory)."""
    end = end_record(data)
    size, offset = struct.unpack_from('<II', data, end + 12)
    return data[:offset], data[offset:offset + size]


def moved_directory(directory, by):
    """The central directory with every local header offset moved by `by`."""
    moved = bytearray(directory)
    for at in headers(moved, b'PK\x01\x02'):
        struct.pack_into('<I', moved, at + 42, struct.unpack_from('<I', moved, at + 42)[0] + by)
    return bytes(moved)


def end_of(directory, offset):
    count = len(headers(directory, b'PK\x01\x02'))
    return struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, count, count, len(directory), offset, 0)


def guid_package(guid):
    return [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS.replace(b'5a1d3c2e-0000-4000-8000-00000000a001',
                                                                          guid)),
            ('CustomData/component_editor_version.xml', EDITOR_VERSION)]


def make_two_directories(name, live_first, flip):
    """Two whole packages' entries, each with its central directory and end record:
    the stale one (GUID bbbbbbbb-...) first, the live one (aaaaaaaa-...) last, as
    unzip and Python read it. live_first puts the live entries before the stale ones,
    so that the stale directory's entries end later; flip sets one bit in the live
    directory's first name, which then disagrees with its local header."""
    live_entries, live_directory = split_archive(
        package_bytes(guid_package(b'aaaaaaaa-0000-4000-8000-00000000a001')))
    stale_entries, stale_directory = split_archive(
        package_bytes(guid_package(b'bbbbbbbb-0000-4000-8000-00000000b002')))
    if live_first:
        entries = live_entries + stale_entries
        stale_directory = moved_directory(stale_directory, len(live_entries))
    else:
        entries = stale_entries + live_entries
        live_directory = moved_directory(live_directory, len(stale_entries))
    if flip:
        flipped = bytearray(live_directory)
        flipped[46 + 26] ^= 0x01  # 'CustomData/FamilyParameters.xml': the 's' turns 'r'
        live_directory = bytes(flipped)
    stale_at = len(entries)
    data = entries + stale_directory + end_of(stale_directory, stale_at)
    live_at = len(data)
    data += live_directory + end_of(live_directory, live_at)
    with open(path(name), 'wb') as f:
        f.write(data)


def rewrite(name, change):
    """Passes the bytes of the fixture to change, which edits them in place."""
    with open(path(name), 'rb') as f:
        data = bytearray(f.read())
    change(data)
    with open(path(name), 'wb') as f:
        f.write(bytes(data))


def grow_local_extra(data, entry_number, added):
    """Appends bytes to one local header's extra fields, moving the central offsets
    and the end record's past them."""
    at = headers(data, b'PK\x03\x04')[entry_number]
    name_length, extra_length = struct.unpack_from('<HH', data, at + 26)
    data[at + 30 + name_length + extra_length:at + 30 + name_length + extra_length] = added
    struct.pack_into('<H', data, at + 26 + 2, extra_length + len(added))
    for central in headers(data, b'PK\x01\x02'):
        offset = struct.unpack_from('<I', data, central + 42)[0]
        if offset > at:
            struct.pack_into('<I', data, central + 42, offset + len(added))
    end = end_record(data)
    struct.pack_into('<I', data, end + 16, struct.unpack_from('<I', data, end + 16)[0] + len(added))


def central_record(data, entry):
    encoded = entry.encode()
    for at in headers(data, b'PK\x01\x02'):
        length = struct.unpack_from('<H', data, at + 28)[0]
        if bytes(data[at + 46:at + 46 + length]) == encoded:
            return at
    raise AssertionError(entry)


def make_reader_fixtures():
    make_two_directories('two-directories.zip', live_first=True, flip=False)
    make_two_directories('stale-directory.zip', live_first=False, flip=True)

    # An archive comment that holds a copy of the archive's own end record: every
    # reader reads the one directory, but a new version that carries the comment after
    # an end record of its own would hold one that names the old directory.
    make('end-record-in-comment.zip', PACKAGE)
    with open(path('end-record-in-comment.zip'), 'rb') as f:
        record = f.read()[-22:]
    with zipfile.ZipFile(path('end-record-in-comment.zip'), 'a') as archive:
        archive.comment = b'released ' + record

    # One byte between the central directory and the end record, no offset moved.
    make('gap-before-end-record.zip', PACKAGE)
    rewrite('gap-before-end-record.zip', lambda data: data.insert(end_record(data), 0))

    # The first entry's local ZIP64 extra field (sizes, as zipfile writes it with
    # force_zip64) written twice, the second time with sizes 1,000 bytes larger.
    with open(path('local-zip64-twice.zip'), 'wb') as f:
        f.write(package_bytes(PACKAGE, force_zip64=True))

    def zip64_twice(data):
        at = headers(data, b'PK\x03\x04')[0]
        name_length, extra_length = struct.unpack_from('<HH', data, at + 26)
        extra = bytes(data[at + 30 + name_length:at + 30 + name_length + extra_length])
        assert extra[:4] == b'\x01\x00\x10\x00', extra
        size, compressed = struct.unpack_from('<QQ', extra, 4)
        grow_local_extra(data, 0, struct.pack('<HHQQ', 1, 16, size + 1000, compressed + 1000))
    rewrite('local-zip64-twice.zip', zip64_twice)

    # A local extra field (id 0xcafe, 4 bytes) whose size says 8, past the end of the
    # header's extra fields; the central one as written.
    with zipfile.ZipFile(path('local-extra-overrun.zip'), 'w') as archive:
        for entry, data in PACKAGE:
            info = zipfile.ZipInfo(entry, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.extra = struct.pack('<HH4s', 0xcafe, 4, b'abcd')
            archive.writestr(info, data)
    patch_local('local-extra-overrun.zip', 0, 30 + 31 + 2, '<H', 8)

    # A Zip64 end record and its locator put before the end record, as a Zip64
    # writer puts them: the record's own size says 100 where it holds 44 bytes after
    # that field; and a locator that counts 2 disks, as one part of a split archive.
    for name, record_size, disks in (('zip64-end-record-size.zip', 100, 1), ('zip64-split-archive.zip', 44, 2)):
        make(name, PACKAGE)

        def zip64_end(data):
            end = end_record(data)
            _, _, _, count, size, offset = struct.unpack_from('<HHHHII', data, end + 4)
            record = struct.pack('<4sQHHIIQQQQ', b'PK\x06\x06', record_size, 45, 45, 0, 0, count, count, size, offset)
            locator = struct.pack('<4sIQI', b'PK\x06\x07', 0, end, disks)
            data[end:end] = record + locator
        rewrite(name, zip64_end)

    # A folder entry, stored and so without data, whose local header names it 'Date/' where the central directory
    # says 'Data/'.
    make('empty-entry-name-differs.zip', PACKAGE + [('Data/', None)], zipfile.ZIP_STORED)
    patch_local('empty-entry-name-differs.zip', 2, 30, '<5s', b'Date/')

    # One part of a split archive: the end record says it is disk 1, and that the
    # central directory starts on disk 1.
    make('split-archive.zip', PACKAGE)
    rewrite('split-archive.zip', lambda data: struct.pack_into('<HH', data, end_record(data) + 4, 1, 1))

    # Two surplus copies of the first entry's data descriptor after it, no offset
    # moved past them (zipfile writing to a stream that cannot seek).
    stream = Unseekable()
    with zipfile.ZipFile(stream, 'w') as archive:
        write_entries(archive, PACKAGE, zipfile.ZIP_DEFLATED)
    with open(path('surplus-descriptors.zip'), 'wb') as f:
        f.write(bytes(stream.data))

    def surplus(data):
        second = headers(data, b'PK\x03\x04')[1]
        descriptor = bytes(data[second - 16:second])
        assert descriptor[:4] == b'PK\x07\x08', descriptor
        data[second:second] = descriptor * 2
    rewrite('surplus-descriptors.zip', surplus)

    # The first local header's name length set to 65,535, which runs past the end of
    # the file.
    make('local-name-past-end.zip', PACKAGE)
    patch_local('local-name-past-end.zip', 0, 26, '<H', 0xffff)

    # The first entry's sizes set to 2^64-1 in its ZIP64 extra fields, local and
    # central (zipfile's force_zip64 writes both).
    with open(path('sizes-2-64.zip'), 'wb') as f:
        f.write(package_bytes(PACKAGE, force_zip64=True))

    def sizes_2_64(data):
        local = headers(data, b'PK\x03\x04')[0]
        struct.pack_into('<QQ', data, local + 30 + 31 + 4, 2 ** 64 - 1, 2 ** 64 - 1)
        # zipfile writes no central ZIP64 field for small sizes: one is put in.
        central = central_record(data, 'CustomData/FamilyParameters.xml')
        assert struct.unpack_from('<H', data, central + 30)[0] == 0
        struct.pack_into('<IIHH', data, central + 20, 0xffffffff, 0xffffffff, 31, 20)
        data[central + 46 + 31:central + 46 + 31] = struct.pack('<HHQQ', 1, 16, 2 ** 64 - 1, 2 ** 64 - 1)
        end = end_record(data)
        struct.pack_into('<I', data, end + 12, struct.unpack_from('<I', data, end + 12)[0] + 20)
    rewrite('sizes-2-64.zip', sizes_2_64)

    # The first of 160 small entries with a compressed size of 2,000,000,000 bytes
    # in both headers, more than the file holds.
    make('size-past-file.zip', PACKAGE + [('Data/part-%03d.txt' % i, b'part %d\n' % i) for i in range(160)])

    def size_past_file(data):
        for at in (headers(data, b'PK\x03\x04')[0], central_record(data, 'CustomData/FamilyParameters.xml')):
            field = 18 if data[at + 2] == 3 else 20
            struct.pack_into('<I', data, at + field, 2000000000)
    rewrite('size-past-file.zip', size_past_file)

    # One byte 0xff after the central extra fields of the first entry (an extended
    # timestamp), counted in its extra length.
    with zipfile.ZipFile(path('extra-field-trailing-ff.zip'), 'w') as archive:
        for entry, data in PACKAGE:
            info = zipfile.ZipInfo(entry, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.extra = struct.pack('<HHBI', 0x5455, 5, 1, 1704067200)
            archive.writestr(info, data)

    def trailing_ff(data):
        central = central_record(data, 'CustomData/FamilyParameters.xml')
        extra_length = struct.unpack_from('<H', data, central + 30)[0]
        data.insert(central + 46 + 31 + extra_length, 0xff)
        struct.pack_into('<H', data, central + 30, extra_length + 1)
        end = end_record(data)
        struct.pack_into('<I', data, end + 12, struct.unpack_from('<I', data, end + 12)[0] + 1)
    rewrite('extra-field-trailing-ff.zip', trailing_ff)


if __name__ == '__main__':
    make_reader_fixtures()


# Two names that read alike once a byte is written as \xNN: one holds the text "\xff"
# (a backslash and three letters, ASCII), the other the byte 0xff, both stored
# without the UTF-8 mark.
def make_byte_or_backslash_names(name):
    make(name, [('CustomData/FamilyParameters.xml', FAMILY_PARAMETERS), ('Model/lit\\xff.obj', b'text\n'),
                ('Model/byteX.obj', b'byte\n')])
    patch(name, b'Model/byteX.obj', b'Model/byte\xff.obj', 2)


if __name__ == '__main__':
    make_byte_or_backslash_names('byte-or-backslash-names.zip')
