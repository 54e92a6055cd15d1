#!/usr/bin/env python3
"""Prints a listing of a zip archive, one detail a line, every line of an entry
starting "entry N": what an update must carry over, read from the central directory
as stored. CustomData/FamilyParameters.xml is the document that the update writes,
with a time and attributes of when and where it was written: of it only the name
and the SHA-256 of its content are printed.

Usage: update_listing.py ZIP"""
import hashlib
import struct
import sys
import zipfile

NEW_DOCUMENT = b'CustomData/FamilyParameters.xml'
END = b'PK\x05\x06'
END64 = b'PK\x06\x06'
LOCATOR64 = b'PK\x06\x07'
CENTRAL = b'PK\x01\x02'
LOCAL = b'PK\x03\x04'


def hex_or_dash(data):
    return data.hex() if data else '-'


def end_record(data):
    """The end of central directory record: the last one whose comment reaches the end."""
    at = data.rfind(END, max(0, len(data) - 22 - 0xFFFF))
    while at >= 0:
        comment_length = struct.unpack_from('<H', data, at + 20)[0]
        if at + 22 + comment_length == len(data):
            return at
        at = data.rfind(END, 0, at)
    sys.exit('no end of central directory record')


def central_directory(data):
    """(offset, count, archive comment), Zip64 where the end record says so."""
    at = end_record(data)
    _, _, _, _, count, _, offset, comment_length = struct.unpack_from('<4sHHHHIIH', data, at)
    comment = data[at + 22:at + 22 + comment_length]
    locator = at - 20
    if locator >= 0 and data[locator:locator + 4] == LOCATOR64:
        end64 = struct.unpack_from('<Q', data, locator + 8)[0]
        if data[end64:end64 + 4] != END64:
            sys.exit('no Zip64 end of central directory record')
        count, _, offset = struct.unpack_from('<QQQ', data, end64 + 32)
    return offset, count, comment


def zip64_values(extra, sizes):
    """sizes (uncompressed, compressed, offset) with every 0xFFFFFFFF taken from the Zip64 field."""
    values = list(sizes)
    at = 0
    while at + 4 <= len(extra):
        tag, length = struct.unpack_from('<HH', extra, at)
        if tag == 0x0001:
            field = at + 4
            for i, value in enumerate(values):
                if value == 0xFFFFFFFF:
                    values[i] = struct.unpack_from('<Q', extra, field)[0]
                    field += 8
        at += 4 + length
    return values


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], 'rb') as f:
        data = f.read()
    # Another reader must take the archive whole, and gives the new document's content.
    archive = zipfile.ZipFile(sys.argv[1])
    offset, count, comment = central_directory(data)
    if len(archive.infolist()) != count:
        sys.exit('zipfile reads %d entries, the end record says %d' % (len(archive.infolist()), count))
    print('archive comment:', hex_or_dash(comment))
    print('entries:', count)
    at = offset
    for index in range(count):
        if data[at:at + 4] != CENTRAL:
            sys.exit('entry %d: no central directory record at %d' % (index, at))
        (_, made_by, _, flags, method, time, date, crc, compressed, uncompressed, name_length, extra_length,
         comment_length, _, _, attributes, header) = struct.unpack_from('<4sHHHHHHIIIHHHHHII', data, at)
        name = data[at + 46:at + 46 + name_length]
        extra = data[at + 46 + name_length:at + 46 + name_length + extra_length]
        entry_comment = data[at + 46 + name_length + extra_length:at + 46 + name_length + extra_length + comment_length]
        at += 46 + name_length + extra_length + comment_length
        uncompressed, compressed, header = zip64_values(extra, (uncompressed, compressed, header))
        tag = 'entry %d' % index
        print(tag, 'name:', repr(name))
        if name == NEW_DOCUMENT:
            # Its central record is the one just read: the name is not stored twice.
            content = archive.open(archive.infolist()[index]).read()
            print(tag, 'new document, content sha256:', hashlib.sha256(content).hexdigest())
            continue
        if data[header:header + 4] != LOCAL:
            sys.exit('entry %d: no local header at %d' % (index, header))
        local_name, local_extra = struct.unpack_from('<HH', data, header + 26)
        start = header + 30 + local_name + local_extra
        stored = data[start:start + compressed]
        if len(stored) != compressed:
            sys.exit('entry %d: its data runs past the end of the archive' % index)
        print(tag, 'utf8 flag:', (flags >> 11) & 1)
        print(tag, 'method:', method)
        print(tag, 'crc32: %08x' % crc)
        print(tag, 'compressed size:', compressed)
        print(tag, 'uncompressed size:', uncompressed)
        print(tag, 'stored data sha256:', hashlib.sha256(stored).hexdigest())
        print(tag, 'dos date: 0x%04x time: 0x%04x' % (date, time))
        print(tag, 'create system: %d external attributes: 0x%08x' % (made_by >> 8, attributes))
        print(tag, 'central extra:', hex_or_dash(extra))
        print(tag, 'comment:', hex_or_dash(entry_comment))


if __name__ == '__main__':
    main()
