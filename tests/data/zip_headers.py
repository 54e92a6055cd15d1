#!/usr/bin/env python3
"""zip_headers.py ZIP: every header field of every entry, one JSON object per line in
the order of the central directory, read from the bytes themselves: what a copy as
stored must keep. Fields: name (hex), made_by, needed, flags, method, time, date, crc,
compressed, size, internal, external, extra (central, hex), comment (hex), local_flags,
local_time, local_date, local_extra (hex), data (SHA-256 of the stored bytes). The
first line holds the archive comment (hex)."""
import hashlib
import json
import struct
import sys
import zipfile


def main(path):
    with open(path, 'rb') as f:
        data = f.read()
    with zipfile.ZipFile(path) as archive:
        print(json.dumps({'comment': archive.comment.hex()}))
        infos = archive.infolist()
    end = data.rfind(b'PK\x05\x06')
    cd_size, cd_offset = struct.unpack_from('<II', data, end + 12)
    if cd_offset == 0xffffffff:
        locator = data.rfind(b'PK\x06\x07', 0, end)
        zip64 = struct.unpack_from('<Q', data, locator + 8)[0]
        cd_size, cd_offset = struct.unpack_from('<QQ', data, zip64 + 40)
    at = cd_offset
    for info in infos:
        assert data[at:at + 4] == b'PK\x01\x02', at
        (made_by, needed, flags, method, time, date, crc, compressed, size, name_length, extra_length,
         comment_length, _disk, internal, external, _offset) = struct.unpack_from('<HHHHHHIIIHHHHHII', data, at + 4)
        name = data[at + 46:at + 46 + name_length]
        extra = data[at + 46 + name_length:at + 46 + name_length + extra_length]
        comment = data[at + 46 + name_length + extra_length:at + 46 + name_length + extra_length + comment_length]
        at += 46 + name_length + extra_length + comment_length
        local = info.header_offset
        assert data[local:local + 4] == b'PK\x03\x04', local
        local_flags, _method, local_time, local_date = struct.unpack_from('<HHHH', data, local + 6)
        local_name_length, local_extra_length = struct.unpack_from('<HH', data, local + 26)
        local_extra = data[local + 30 + local_name_length:local + 30 + local_name_length + local_extra_length]
        start = local + 30 + local_name_length + local_extra_length
        print(json.dumps({
            'name': name.hex(), 'made_by': made_by, 'needed': needed, 'flags': flags, 'method': method,
            'time': time, 'date': date, 'crc': crc, 'compressed': info.compress_size, 'size': info.file_size,
            'internal': internal, 'external': external, 'extra': extra.hex(), 'comment': comment.hex(),
            'local_flags': local_flags, 'local_time': local_time, 'local_date': local_date,
            'local_extra': local_extra.hex(),
            'data': hashlib.sha256(data[start:start + info.compress_size]).hexdigest(),
        }))


main(sys.argv[1])
