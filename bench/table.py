#!/usr/bin/env python3
"""Prints the rows that the bench/*/run.sh scripts gave (see bench/row.sh) as one
aligned table: table.py ROWS_FILE NPROC."""
import sys

HEADER = ('operation', 'ours', 'peer', "peer's", 'ratio', 'target', 'peak memory')


def figure(value, unit):
    number = float(value)
    text = '%.3g' % number if number < 100 else '%.0f' % number
    return '%s %s' % (text, unit)


def main():
    rows_file, cores = sys.argv[1], sys.argv[2]
    table = [HEADER]
    for line in open(rows_file, encoding='utf-8'):
        fields = line.rstrip('\n').split('\t')
        if len(fields) != 7:
            raise SystemExit('a row needs 7 fields: %r' % line)
        operation, ours, unit, peer, theirs, target, peak = fields
        ratio = float(ours) / float(theirs)
        if target == '-':
            verdict = '-'
        else:
            verdict = '<= %s %s' % (target, 'met' if ratio <= float(target) else 'MISSED')
        memory = '-' if peak == '-' else '%.1f MiB' % (int(peak) / 1024)
        table.append((operation, figure(ours, unit), peer, figure(theirs, unit), '%.2f' % ratio, verdict, memory))
    widths = [max(len(row[i]) for row in table) for i in range(len(HEADER))]
    print('nproc %s; ratio = ours / peer\'s, measured in the same run' % cores)
    for index, row in enumerate(table):
        print('  '.join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
        if index == 0:
            print('  '.join('-' * width for width in widths))


if __name__ == '__main__':
    main()
