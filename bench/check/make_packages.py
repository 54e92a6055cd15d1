#!/usr/bin/env python3
"""Writes the folder of packages that bench/check/run.sh checks: 2,000 component
packages of mixed sizes, about 100 MB in all, in sub-folders of 100. The same bytes on
every machine (seeded random data, a fixed entry time); nothing is written where the
folder is complete already.

Usage: make_packages.py FOLDER"""
import os
import random
import sys
import zipfile

FAMILY = (b'<?xml version="1.0" encoding="utf-8"?>\n'
          b'<family><category GUID="{5a1d3c2e-0000-4000-8000-%012d}"/></family>\n')
EDITOR = (b'<?xml version="1.0" encoding="utf-8"?>\n<Version><ProjectAppName>Brix Studio</ProjectAppName>'
          b'<ProjectAppVersion>3.2.1</ProjectAppVersion><ComponentEditorVersion>1.4</ComponentEditorVersion>'
          b'</Version>\n')
# Most packages are small, a few carry large models: (count, bytes of data each).
TIERS = [(1600, 17_000), (360, 172_000), (40, 2_070_000)]
CHUNK = 64 * 1024


def data(rng, size):
    """Half random bytes (images, which do not compress), half a model's text."""
    noise = rng.randbytes(size // 2)
    words = [b'v %d.%03d %d.%03d %d.%03d\n' % tuple(rng.randrange(1000) for _ in range(6)) for _ in range(64)]
    text = bytearray()
    while len(text) < size - len(noise):
        text += rng.choice(words)
    return noise + bytes(text[:size - len(noise)])


def write(path, number, rng, size):
    with zipfile.ZipFile(path + '.partial', 'w', zipfile.ZIP_DEFLATED) as archive:
        for name, payload in (('CustomData/FamilyParameters.xml', FAMILY % number),
                              ('CustomData/component_editor_version.xml', EDITOR)):
            archive.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), payload, zipfile.ZIP_DEFLATED)
        content = data(rng, size)
        for part, at in enumerate(range(0, len(content), CHUNK)):
            info = zipfile.ZipInfo('Model/part-%03d.bin' % part, (2024, 1, 1, 0, 0, 0))
            archive.writestr(info, content[at:at + CHUNK], zipfile.ZIP_DEFLATED)
    os.replace(path + '.partial', path)


def main():
    folder = sys.argv[1]
    done = os.path.join(folder, '.complete')
    if os.path.exists(done):
        return
    rng = random.Random(2024)
    number = 0
    for count, size in TIERS:
        for _ in range(count):
            sub = os.path.join(folder, 'shelf-%02d' % (number // 100))
            os.makedirs(sub, exist_ok=True)
            write(os.path.join(sub, 'component-%04d.zip' % number), number, rng, size)
            number += 1
    open(done, 'w').close()


if __name__ == '__main__':
    main()
