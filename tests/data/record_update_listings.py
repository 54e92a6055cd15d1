#!/usr/bin/env python3
"""Runs `orlabrix update-family --json` with update-document.xml on a fresh copy of
every *.zip here and writes update-listings/NAME.txt: the update_listing.py listing
of the updated package, or the one line "refused: CODE SUBJECT" where the update
refuses it. The update runs with TZ=Europe/Berlin, as the test that compares with
these listings runs it.

Usage: record_update_listings.py CLI (the built orlabrix, e.g. build/cli/orlabrix)"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DOCUMENT = os.path.join(HERE, 'update-document.xml')
LISTINGS = os.path.join(HERE, 'update-listings')
UNCHANGED = '; the package is unchanged'


def shown(text):
    """text with every character outside printable ASCII as \\u{HEX}."""
    return ''.join(c if ' ' <= c <= '~' else '\\u{%x}' % ord(c) for c in text)


def refusal_line(result, package, folder):
    """ "refused: CODE SUBJECT", the subject as the error names it (quoted, or "-"),
    paths in the folder relative to it."""
    error = result['error']
    start = "could not update '%s': " % package
    if not error.startswith(start) or not error.endswith(UNCHANGED):
        sys.exit('%s: an error of another form: %r' % (package, error))
    what = error[len(start):-len(UNCHANGED)]
    subject = what.split(': ', 1)[1] if ': ' in what else '-'
    if subject.startswith("'") and subject.endswith("'"):
        name = subject[1:-1]
        if name == folder:
            name = '.'
        elif name.startswith(folder + '/'):
            name = name[len(folder) + 1:]
        subject = "'%s'" % name
    return 'refused: %s %s\n' % (result['reason'], shown(subject))


def record(cli, fixture):
    folder = os.path.realpath(tempfile.mkdtemp(prefix='orlabrix-listing-'))
    try:
        package = os.path.join(folder, os.path.basename(fixture))
        shutil.copyfile(fixture, package)
        environment = dict(os.environ, TZ='Europe/Berlin', HOME=folder, XDG_CONFIG_HOME=folder + '/.config',
                           XDG_DATA_HOME=folder + '/.local/share', XDG_CACHE_HOME=folder + '/.cache')
        run = subprocess.run([cli, 'update-family', '--json', package, DOCUMENT], env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        result = json.loads(run.stdout)
        if run.returncode == 0 and result['updated'] is True:
            listing = subprocess.run([sys.executable, os.path.join(HERE, 'update_listing.py'), package],
                                     stdout=subprocess.PIPE, check=True)
            return listing.stdout.decode('ascii')
        if run.returncode != 1 or result['updated'] is not False:
            sys.exit('%s: exit status %d, %s' % (fixture, run.returncode, run.stdout))
        with open(fixture, 'rb') as a, open(package, 'rb') as b:
            if a.read() != b.read():
                sys.exit('%s: refused, yet the package changed' % fixture)
        return refusal_line(result, package, folder)
    finally:
        shutil.rmtree(folder)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cli = os.path.abspath(sys.argv[1])
    os.makedirs(LISTINGS, exist_ok=True)
    for fixture in sorted(glob.glob(os.path.join(HERE, '*.zip'))):
        name = os.path.splitext(os.path.basename(fixture))[0]
        with open(os.path.join(LISTINGS, name + '.txt'), 'w', encoding='ascii', newline='\n') as f:
            f.write(record(cli, fixture))


if __name__ == '__main__':
    main()
