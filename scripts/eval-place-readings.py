#!/usr/bin/env python3
"""How well `mirtos --reading --region NN` reads place names, against the
official kana of assets/places/places.txt itself and of the towns' kana the
program adds from /usr/share/skk/SKK-JISYO.geo (Debian's skkdic-extra).

Samples: municipalities (kind m, their official kana) and towns (kind t with
a single reading in SKK-JISYO.geo, so the kana is the one every town of that
name has). Each
name falls by a fixed hash (MD5 of name and prefecture) into a tuning part
(80 %) or a held-out part (20 %); the figures are on the held-out part, on
up to 1,000 towns and 300 municipalities taken in hash order (spread over
the prefectures).

Three runs on the same held-out names:
  mecab     no place table (MeCab alone, with the region's nothing)
  coverage  the whole table: measures the look-up, not generalisation
  unseen    the table without the held-out names (their rows and stems, and
            so without their towns' readings): the names are new to it, as
            most stop names are

Readings are compared folded: katakana, ・ and spaces dropped, ヅ ヂ ヲ as
ズ ジ オ, and a vowel lengthened by the kana after it written ー (オウ オオ ->
オー, エイ エー -> エー, ウウ -> ウー, イイ -> イー, アア -> アー), so the
postal data's "とうきょう" and MeCab's "トーキョー" agree.

Usage: scripts/eval-place-readings.py BUILD_DIR [--show N]
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
from collections import defaultdict

ROWS = ['アカサタナハマヤラワガザダバパァャヮ', 'イキシチニヒミリギジヂビピィ', 'ウクスツヌフムユルグズヅブプゥュヴ',
        'エケセテネヘメレゲゼデベペェ', 'オコソトノホモヨロヲゴゾドボポォョ']
LONGER = ['アー', 'イー', 'ウー', 'イエー', 'ウオー']


def fold(reading):
    out = ''
    for c in ''.join(chr(ord(c) + 0x60) if 'ぁ' <= c <= 'ゖ' else c for c in reading):
        if c in '・、 ':
            continue
        c = {'ヅ': 'ズ', 'ヂ': 'ジ', 'ヲ': 'オ'}.get(c, c)
        if out:
            for row, longer in zip(ROWS, LONGER):
                if out[-1] in row and c in longer:
                    c = 'ー'
        if not (c == 'ー' and out.endswith('ー')):
            out += c
    return out


GEO = '/usr/share/skk/SKK-JISYO.geo'


def held_out(name, pref):
    return hashlib.md5(f'{name}\t{pref}'.encode()).digest()[0] < 256 * 0.2


def main():
    build = sys.argv[1]
    show = int(sys.argv[sys.argv.index('--show') + 1]) if '--show' in sys.argv else 0
    here = os.path.dirname(os.path.abspath(__file__))
    table = os.path.join(here, '..', 'assets', 'places', 'places.txt')
    lines = open(table, encoding='utf-8').read().split('\n')
    head, rows = lines[:48], [l.split('\t') for l in lines[48:] if l]
    towns = {r[0] for r in rows if r[2] == 't'}
    # The towns' readings as the program reads them from SKK-JISYO.geo.
    readings = defaultdict(list)
    with open(GEO, encoding='euc_jp', errors='replace') as f:
        for line in f:
            if line.startswith(';') or ' /' not in line:
                continue
            kana, rest = line.rstrip('\n').split(' /', 1)
            kana = kana.lstrip('>')
            if not all('ぁ' <= c <= 'ゖ' or c == 'ー' for c in kana) or not kana:
                continue
            for w in rest.split('/'):
                w = w.split(';')[0]
                if w in towns and kana not in readings[w]:
                    readings[w].append(kana)
    samples = {'town': [], 'municipality': []}
    for row in rows:
        written, kind, prefs = row[0], row[2], row[3]
        reading = readings[written][0] if kind == 't' and readings[written] else row[1]
        for pref in prefs.split(',') if prefs else []:
            if kind == 'm' and held_out(written, pref):
                samples['municipality'].append((written, pref, reading))
            if kind == 't' and len(readings[written]) == 1 and held_out(written, pref):
                samples['town'].append((written, pref, reading))
    order = lambda s: hashlib.md5(f'{s[0]}\t{s[1]}'.encode()).hexdigest()
    samples['town'] = sorted(samples['town'], key=order)[:1000]
    samples['municipality'] = sorted(samples['municipality'], key=order)[:300]
    unseen = {s[0] for k in samples for s in samples[k]}
    # A municipality's stem comes from its own name.
    unseen_stems = {s[0][:-1] for s in samples['municipality']}

    with tempfile.TemporaryDirectory() as tmp:
        runs = {}
        for run in ('mecab', 'coverage', 'unseen'):
            d = os.path.join(tmp, run)
            os.makedirs(os.path.join(d, 'assets', 'places'))
            shutil.copy(os.path.join(build, 'mirtos'), d)
            if run != 'mecab':
                with open(os.path.join(d, 'assets', 'places', 'places.txt'), 'w', encoding='utf-8') as f:
                    kept = [r for r in rows if run == 'coverage' or not (
                        r[0] in unseen or (r[2] == 's' and r[0] in unseen_stems))]
                    f.write('\n'.join(head + ['\t'.join(r) for r in kept]) + '\n')
            runs[run] = os.path.join(d, 'mirtos')
        env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
        settings = os.path.join(tmp, 'settings')
        print(f'held-out sample: {len(samples["town"])} towns, {len(samples["municipality"])} municipalities')
        for kind in ('town', 'municipality'):
            for run, program in runs.items():
                by_pref = defaultdict(list)
                for s in samples[kind]:
                    by_pref[s[1]].append(s)
                right, wrong = 0, []
                for pref, group in sorted(by_pref.items()):
                    region = [] if run == 'mecab' else ['--region', pref]
                    out = subprocess.run([program, '--settings-dir', settings, '--reading'] + region,
                                         input='\n'.join(s[0] for s in group) + '\n', capture_output=True,
                                         text=True, env=env).stdout.split('\n')
                    for s, got in zip(group, out):
                        if fold(got) == fold(s[2]):
                            right += 1
                        else:
                            wrong.append((s[0], s[1], got, s[2]))
                n = len(samples[kind])
                print(f'{kind:13s} {run:9s} {right:5d} / {n:5d}  {100.0 * right / n:5.1f} %')
                for w in wrong[:show]:
                    print('   ', *w)


if __name__ == '__main__':
    main()
