#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz/data targets from the test fixtures and from hand-made
inputs, into fuzz/data/seeds/<target>/. Run it again after changing an input form; the seeds are
checked in. Two seeds are files the data-merge plug-in writes at its first start, copied from a
host session (pubhost with fresh folders), and are not made here: main_prefs/default.prf and
definitions_text/record-definitions.txt."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, '..', '..', 'tests', 'data', 'fixtures')
SEEDS = os.path.join(HERE, 'seeds')


def write(target, name, data):
    folder = os.path.join(SEEDS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def fixture(name):
    with open(os.path.join(FIXTURES, name), 'rb') as f:
        return f.read()


# ---- Tag blocks: flags, block size (big-endian), block, operations ----------------------------

def word(v):
    return struct.pack('>I', v & 0xFFFFFFFF)


def tag_block(records, version=1):
    body = b''.join(word(len(d)) + k + d for k, d in records)
    return word(len(body)) + word(version) + body


def tag_input(flags, block, ops):
    return bytes([flags]) + struct.pack('>H', len(block)) + block + ops


FIND, PUT, REMOVE, ENGINE_PUT, ENGINE_REMOVE = range(5)
two = tag_block([(b'AQMp', b'\xab'), (b'zazP', b'xy')])
write('tag_blocks', 'empty-put-find', tag_input(1, tag_block([]), bytes([PUT, 0x80, 3]) + b'abc' + bytes([FIND, 0x80])))
write('tag_blocks', 'two-records', tag_input(0, two, bytes([FIND, 0, FIND, 1, PUT, 0, 2]) + b'\xcd\xef' +
                                             bytes([REMOVE, 1, ENGINE_PUT, 0xF0]) + b'zazQ' + b'\x00' +
                                             bytes([ENGINE_REMOVE, 0, FIND, 0x81])))
write('tag_blocks', 'no-block', tag_input(0, b'', bytes([REMOVE, 0x83, PUT, 0x84, 1, 7, FIND, 0x84])))
damaged = bytearray(two)
damaged[8:12] = word(100)
write('tag_blocks', 'damaged', tag_input(0, bytes(damaged), bytes([FIND, 0x80, PUT, 0x80, 1, 1, REMOVE, 0x81])))
write('tag_blocks', 'wrong-size', tag_input(0, two + b'\x00', bytes([FIND, 0x80, PUT, 0x81, 0])))

# ---- Definitions text ---------------------------------------------------------------------------

write('definitions_text', 'legacy.txt', fixture('legacy-definitions.txt'))
write('definitions_text', 'damaged.txt', fixture('damaged-definitions.txt'))
plain = ('"Plain" recordDefinition;\r\n\r\n\tVELMORAJNT signature;\r\n\t"URL" httpDataSourceName;\r\n'
         '\t0 lastUpdate;\r\n\tTRUE useKeyfieldCase;\r\n\tFALSE "" sqlPrologue;\r\n\t0 dataAccessMode;\r\n'
         '\t0 dataType;\r\n\t0 fileType;\r\n\t"," fDelimiter;\r\n\tTRUE "\\"" textQualifier;\r\n'
         '\tFALSE "" FALSE "" transTable;\r\n\tFALSE "" ruleSet;\r\n\t"\r\n\t0A1B2C" ruleSetData2;\r\n'
         '\t0 osType;\r\n\tpictureSearch;\r\n\t\tFALSE enable;\r\n\t\tFALSE subDirs;\r\n\r\n\r\n')
write('definitions_text', 'plain.txt', plain.encode())
# Past the reader's 8,192-byte buffer, so that statements and quoted values straddle a refill.
records = []
for i in range(24):
    records.append(
        f'"Catalog {i:02d}" recordDefinition;\r\n\tVELMORAJNT signature;\r\n'
        f'\t"C:\\\\Data\\\\cat{i};1,\'x\'.txt" databaseFullPath;\r\n'
        f'\t1:"Name", 2:City, 3:"a:b", 4:"Quote\\"d" fieldName;\r\n\t"Name" keyField;\r\n'
        f'\tTRUE "SELECT \'{i}\'; -- \\"x\\"" sqlPrologue;\r\n'
        f'\t"Ex {i}" extractionRecord;\r\n\t\t"City" field;\r\n\t\t"Notes, with; quotes\\"" notes;\r\n'
        f'\t"Crit {i}" searchCriteria;\r\n\t\tTRUE "pre" prefix;\r\n\t\tTRUE "Field 1" "value;1" fieldSearch;\r\n'
        f'\t"Price {i}" styleRecord;\r\n\t\tTRUE checkPrice;\r\n\r\n')
write('definitions_text', 'many.txt', ''.join(records).encode())

# ---- Record index: the compact form of RecordIndexFuzzer.cpp --------------------------------------

def hex_image(path):
    data = bytearray()
    at = 0
    for line in open(path):
        words = line.split('#')[0].split()
        i = 0
        while i < len(words):
            w = words[i]
            if w == 'size':
                data = bytearray(int(words[i + 1]))
                i += 2
                continue
            if w.startswith('@'):
                at = int(w[1:])
            else:
                data[at] = int(w, 16)
                at += 1
            i += 1
    return bytes(data)


HEADER = 76096
image = hex_image(os.path.join(FIXTURES, 'small.idx.hex'))
csv = fixture('small.csv')


def index_input(image, flags, data):
    return image[0:4] + image[1280:1320] + bytes([flags]) + struct.pack('<H', len(data)) + data + image[HEADER:]


write('record_index', 'small', index_input(image, 2, csv))
write('record_index', 'small-keys-case', index_input(image, 3, csv))
write('record_index', 'small-no-data', index_input(image, 0, b''))
# Without the number table: its offset and size 0 and its bytes gone.
number_size = struct.unpack_from('<i', image, 1316)[0]
no_numbers = bytearray(image[:len(image) - number_size])
struct.pack_into('<ii', no_numbers, 1312, 0, 0)
write('record_index', 'small-no-numbers', index_input(bytes(no_numbers), 2, csv))



def lay_out_index(text, exact=False, numbers=True):
    """An index of comma-separated, LF-ended text keyed by field 1, laid out as the build does."""
    records = []
    offset = 0
    for line in text.split(b'\n')[:-1]:
        fields = line.split(b',')
        records.append((fields[0], offset, len(line), [len(f) for f in fields]))
        offset += len(line) + 1
    fold = (lambda k: k) if exact else (lambda k: k.upper())
    order = sorted(range(len(records)), key=lambda i: (fold(records[i][0]), records[i][1]))
    directory, keys, table = b'', b'', b''
    place = {}
    i = 0
    position = 0
    while i < len(order):
        group_key = records[order[i]][0]
        group_offset = len(table)
        while i < len(order) and fold(records[order[i]][0]) == fold(group_key):
            key, data_offset, length, fields = records[order[i]]
            place[order[i]] = (position, len(table) - group_offset)
            table += struct.pack('<7i', 28 + 4 * len(fields), 1 if length else 0, data_offset, length, order[i],
                                 len(fields), 1) + b''.join(struct.pack('<i', f) for f in fields)
            i += 1
        directory += struct.pack('<ii', len(keys), 9 + len(group_key))
        keys += struct.pack('<ii', group_offset, len(table) - group_offset) + bytes([len(group_key)]) + group_key
        position += 1
    number_table = b''.join(struct.pack('<ii', *place[k]) for k in range(len(records))) if numbers else b''
    head = bytearray(HEADER)
    head[0:4] = b'\x03r14'
    key_table_offset = HEADER + len(directory)
    record_table_offset = key_table_offset + len(keys)
    number_offset = record_table_offset + len(table) if number_table else 0
    struct.pack_into('<8i', head, 1288, HEADER, len(directory), key_table_offset, len(keys), record_table_offset,
                     len(table), number_offset, len(number_table))
    return bytes(head) + directory + keys + table + number_table


catalog = b''.join(b'%s,%d,item %d\n' % (b'key%02d' % ((i * 7) % 12), i, i) for i in range(40)) + b'Mixed,1,x\nmixed,2,y\n'
write('record_index', 'catalog', index_input(lay_out_index(catalog, exact=True), 3, catalog))
write('record_index', 'catalog-folded', index_input(lay_out_index(catalog[:-20]), 2, catalog[:-20]))

# ---- Index build: settings, then the data file --------------------------------------------------

COMMA, TAB, SEMI, CUSTOM = 1, 0, 3, 5
CR, CRLF, LF, DETECT = 0, 1, 2, 3
SINGLE, UTF8, DETECT_TYPE = 0, 4, 8
CASE, NUMBERS = 16, 32
QUOTE = 4
write('index_build', 'small-csv', bytes([COMMA, LF | NUMBERS, 0, 0]) + csv)
write('index_build', 'quoted-crlf', bytes([COMMA, CRLF | NUMBERS | CASE, QUOTE, 0]) +
      b'"k,1",a\r\n"k,1","b ""q"""\r\nK,c\r\n,empty key\r\n')
write('index_build', 'tab-detect-utf8', bytes([TAB, DETECT | DETECT_TYPE | NUMBERS, 1, 0]) +
      '\ufeffn\tclé\tx\r\nm\tcafé\ty\r\nn\tclé\tz'.encode('utf-8'))
write('index_build', 'custom-cr', bytes([CUSTOM, CR | UTF8, 2, ord('|')]) + b'a|b|c\rd|e|f\r|||\r')
dups = ''.join(f'k{(i * 7) % 5};{i}\n' for i in range(120)).encode()
write('index_build', 'duplicates', bytes([SEMI, LF | NUMBERS, 0, 0]) + dups)
# 16 copies: 1,920 records, which fill four sorted runs that the build merges.
write('index_build', 'duplicates-repeated', bytes([SEMI, LF | NUMBERS, 6 << 3, 0]) + dups)

# ---- Preferences: a short file, another plug-in's header, a rebuild request ---------------------

SIZE = 30616
write('main_prefs', 'short', b'\x0ePX Tag Display' + bytes(17) + struct.pack('<i', 209))
other = bytearray(SIZE)
other[0:15] = b'\x0eOther Plug-In!'
struct.pack_into('<i', other, 32, 209)
write('main_prefs', 'other-header', bytes(other))
rebuild = bytearray(SIZE)
rebuild[0:15] = b'\x0ePX Tag Display'
struct.pack_into('<i', rebuild, 32, -1)
write('main_prefs', 'rebuild', bytes(rebuild))
# 'S' and the block's fields after the header (MainPrefsFuzzer.cpp puts the current header first):
# the defaults the session wrote, so that mutations start from a block the engine reads.
with open(os.path.join(SEEDS, 'main_prefs', 'default.prf'), 'rb') as f:
    write('main_prefs', 'fields-default', b'S' + f.read()[36:])

# ---- Field inputs: byte 0 even a range text, odd a data-frame values block ---------------------

for name, text in [('list', b'1,3,5-7'), ('plain', b'3-9'), ('wide', b'1-2000000000'), ('gaps', b',1,,3,'),
                   ('order', b'5-3'), ('blanks', b' 1 - 3 , 5 ')]:
    write('field_inputs', 'range-' + name, b'\x00' + text)


def values_block(entries, fmt=1):
    body = b''.join(struct.pack('<i', len(l) + len(v) + 6) + l + b'\0' + v + b'\0' for l, v in entries)
    return struct.pack('<iiii', 16 + len(body), fmt, 0, len(entries)) + body


write('field_inputs', 'values-size-xl', b'\x01' + values_block([(b'Size', b'XL')]))
write('field_inputs', 'values-two', b'\x01' + values_block([(b'Size', b'XL'), (b'', b'red')]))
write('field_inputs', 'values-header', b'\x01' + values_block([]))

# Plain-text tags: the first byte picks the product mode (0 merge, 1 catalog, 2 another).
write('plain_text_tags', 'block', b'\x00ab <!$K1; Name; ; ; : >word<!!> cd')
write('plain_text_tags', 'inline', b'\x01[!$K%41; N; Crit; St; n1; n2; n3; 2; 0A0B; 1; a; b; c: inline]')
write('plain_text_tags', 'faults', b'\x00<!$K; N; : [!$K2; N2: w] <!$K1 Name : x>')
