#!/usr/bin/env python3
"""check_update_result.py PACKAGE OLD_PACKAGE NEW_DOCUMENT

Says what an interrupted family parameters update left at PACKAGE: "old" when it is
OLD_PACKAGE byte for byte; "new" when Python's zipfile reads it whole and it holds the
same entry names as OLD_PACKAGE (plus the document if that had none), NEW_DOCUMENT as
"CustomData/FamilyParameters.xml" and every other entry's content and folder kind as
before; otherwise "bad: " and why. Always exits 0 once it has said so."""
import sys
import zipfile
import zlib

DOCUMENT = 'CustomData/FamilyParameters.xml'


def verdict(path, old_path, document_path):
    try:
        with open(path, 'rb') as f:
            bytes_now = f.read()
    except OSError as error:
        return 'bad: no package at the path (%s)' % error
    with open(old_path, 'rb') as f:
        if bytes_now == f.read():
            return 'old'
    try:
        with zipfile.ZipFile(path) as now, zipfile.ZipFile(old_path) as old:
            damaged = now.testzip()
            if damaged is not None:
                return 'bad: entry %r does not read back' % damaged
            names = [i.filename for i in now.infolist()]
            expected = [i.filename for i in old.infolist()]
            if DOCUMENT not in expected:
                expected.append(DOCUMENT)
            if sorted(names) != sorted(expected) or len(set(names)) != len(names):
                missing = sorted(set(expected) - set(names))[:5]
                extra = sorted(set(names) - set(expected))[:5]
                return 'bad: entries differ (missing %s, extra %s)' % (missing, extra)
            with open(document_path, 'rb') as f:
                if now.read(DOCUMENT) != f.read():
                    return 'bad: the document is not the new one'
            for entry in old.infolist():
                if entry.filename == DOCUMENT:
                    continue
                if now.getinfo(entry.filename).is_dir() != entry.is_dir():
                    return 'bad: %r changed kind' % entry.filename
                if now.read(entry.filename) != old.read(entry):
                    return 'bad: %r has other content' % entry.filename
    except (zipfile.BadZipFile, zlib.error, OSError, EOFError, ValueError, KeyError,
            NotImplementedError) as error:
        return 'bad: %s' % error
    return 'new'


print(verdict(*sys.argv[1:4]))
