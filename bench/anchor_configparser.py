#!/usr/bin/python3
"""The configparser anchor of the benchmarks.

  anchor_configparser.py read FILE N ITERS      parse an application file, look every key up
  anchor_configparser.py write SRC DST ITERS    write the key lines of SRC into DST
Prints "RESULT <seconds per iteration> <peak KiB> <peak KiB before> <note>" like the C++ ops.
Files are Big5 (cp950) with CR LF.
"""
import configparser
import os
import sys
import time


def peak_kib():
    with open('/proc/self/status') as f:
        for line in f:
            if line.startswith('VmHWM:'):
                return int(line.split()[1])
    return 0


def application_keys(n):
    yield 'VERSION', 'Ver'
    for k in ('Company', 'Address', 'Name', 'Regno', 'Officer', 'Tel', 'Fax', 'Email'):
        yield 'APPLY_DATA', k
    lists = [('FACTORY_DATA', ('U', 'N', 'A', 'O', 'R')), ('SERIAL_DATA', ('S',)),
             ('REPORT_DATA', ('L', 'R')), ('CERT_DATA', ('T', 'N', 'D')),
             ('CCC_Code', ('Ccc_Code',))]

    def one(section, keys):
        yield section, 'Count'
        for i in range(1, n + 1):
            for k in keys:
                yield section, k + str(i)

    yield from one(*lists[0])
    for k in ('Code', 'Code1', 'Code2', 'CName', 'EName', 'Type', 'List_Reason'):
        yield 'PRODUCT_DATA', k
    for l in lists[1:]:
        yield from one(*l)
    for k in ('Kind', 'ApplyNo', 'CertNo'):
        yield 'APPLY_KIND', k


def new_parser():
    return configparser.ConfigParser(interpolation=None, strict=False)


def read(path, n, iters):
    base = peak_kib()
    found = 0
    start = time.perf_counter()
    for _ in range(iters):
        cp = new_parser()
        with open(path, encoding='cp950', newline='') as f:
            cp.read_file(f)
        found = 0
        for section, key in application_keys(n):
            if cp.get(section, key, fallback=None) is not None:
                found += 1
    elapsed = (time.perf_counter() - start) / iters
    print('RESULT %.9f %d %d found=%d' % (elapsed, peak_kib(), base, found), flush=True)


def key_lines(path):
    lines = []
    section = None
    with open(path, encoding='cp950', newline='') as f:
        for line in f.read().split('\r\n'):
            if line.startswith('['):
                section = line[1:line.index(']')]
                lines.append((section, None, None))
            elif '=' in line:
                k, v = line.split('=', 1)
                lines.append((section, k, v))
    return lines


def write(src, dst, iters):
    lines = key_lines(src)
    base = peak_kib()
    total = 0.0
    for _ in range(iters):
        if os.path.exists(dst):
            os.unlink(dst)
        start = time.perf_counter()
        cp = new_parser()
        cp.optionxform = str
        for section, key, value in lines:
            if key is None:
                cp.add_section(section)
            else:
                cp.set(section, key, value)
        with open(dst, 'w', encoding='cp950', newline='\r\n') as f:
            cp.write(f, space_around_delimiters=False)
            f.flush()
            os.fsync(f.fileno())
        total += time.perf_counter() - start
    print('RESULT %.9f %d %d -' % (total / iters, peak_kib(), base), flush=True)


def main(argv):
    if len(argv) == 5 and argv[1] == 'read':
        read(argv[2], int(argv[3]), int(argv[4]))
    elif len(argv) == 5 and argv[1] == 'write':
        write(argv[2], argv[3], int(argv[4]))
    else:
        print(__doc__, file=sys.stderr)
        return 64
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
