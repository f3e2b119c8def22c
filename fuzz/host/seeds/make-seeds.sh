#!/usr/bin/env bash
# Makes the seed corpora of the host-side fuzz targets. Usage: make-seeds.sh BUILD_DIR
# The documents come from the command files of fuzz_pubhost_script, run by the build's pubhost
# with the real plug-ins and the test plug-in; the other seeds are written byte by byte below.
set -euo pipefail
build=$(cd "$1" && pwd)
seeds=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/vrq-fuzz-seeds-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A seed may stop on purpose (scripts.cmd ends at a refused property): it is named, and the other
# command files still run. A document seed that no script made any more is named, and nothing is
# copied.
for script in "$seeds"/fuzz_pubhost_script/*.cmd; do
  if ! (cd "$work" && "$build/pubhost" --plugins "$build/Plug-Ins" --plugins "$build/TestPlug-Ins" \
     --app-folder "$work" --user-data "$work" --script "$script" >/dev/null); then
    echo "make-seeds: $(basename "$script") stopped before its end" >&2
  fi
done
for doc in "$seeds"/fuzz_host_document/*.pmh; do
  [ -f "$work/$(basename "$doc")" ] || { echo "make-seeds: $(basename "$doc") was not made" >&2; exit 1; }
done
cp "$work"/*.pmh "$seeds/fuzz_host_document/"

python3 - "$seeds" <<'PY'
import struct, sys, os
seeds = sys.argv[1]

def put(folder, name, data):
    with open(os.path.join(seeds, folder, name), "wb") as f:
        f.write(data)

# Tagged text: the first byte picks the encoding (0 platform, 1 Unicode as UTF-16 in machine order).
tagged = {
    "plain": "Hello \\<world\\> and a back\\\\slash",
    "merge-tag": "Hello <PlexoraDataTag:Plexora\\_Highlight\\_Green\\_Spare\\_1234\\_001FA0>world<PlexoraDataTag:>",
    "catalog-abbreviated": "<tgdt:Tarrigo\\_K\\_F\\_V\\_-5\\_>price<tgdt:> and <pxdt:\\_\\_\\_\\_7\\_AB>x<pxdt:>",
    "nested": "<PlexoraDataTag:a\\_b\\_c\\_d\\_1\\_00>one <TarrigoDataTag:e\\_f\\_g\\_h\\_2\\_>two<TarrigoDataTag:> three<PlexoraDataTag:>\r",
}
for name, text in tagged.items():
    put("fuzz_tagged_text", name + ".platform", b"\x00" + text.encode("cp1252"))
    put("fuzz_tagged_text", name + ".unicode", b"\x01" + text.encode("utf-16-le"))

# Stored forms: the first byte picks the form (see FuzzStoredForms.cpp), all big-endian.
def hstring(s):
    units = s.encode("utf-16-be")
    return struct.pack(">I", len(units) // 2) + units
tag_block = bytes.fromhex("00000009 00000001 00000001 41514D70 AB".replace(" ", ""))
names = hstring("Plexora") + hstring("K") + hstring("F") + hstring("V")
put("fuzz_stored_forms", "0-data-tag", b"\x00" + struct.pack(">i", 7) + names + struct.pack(">i", 0))
put("fuzz_stored_forms", "0-data-tag-block", b"\x00" + struct.pack(">i", 1234) + names + struct.pack(">i", 3) + b"\x00\x1f\xa0")
put("fuzz_stored_forms", "1-data-tag-catalog", b"\x01" + struct.pack(">i", -5) + names + struct.pack(">i", 2) + b"ab")
frame = struct.pack(">i", 258) + hstring("Plexora") + hstring("K") + hstring("") + hstring("")
put("fuzz_stored_forms", "2-frame-tag", b"\x02" + frame + struct.pack(">i", len(tag_block)) + tag_block)
put("fuzz_stored_forms", "3-frame-tag-catalog", b"\x03" + frame + struct.pack(">i", 0))
put("fuzz_stored_forms", "4-document-data", b"\x04" + bytes.fromhex("00000003FFFFFFFF"))
put("fuzz_stored_forms", "4-document-data-block", b"\x04" + bytes.fromhex("00014001") + struct.pack(">i", len(tag_block)) + tag_block)
test_data = (struct.pack(">hiq?", -2, 70000, 1 << 40, True) + hstring("name") +
             struct.pack(">4d", 0, 0, 10.5, 20) + struct.pack(">6d", 1, 0, 0, 1, 5, -5))
put("fuzz_stored_forms", "5-test-data", b"\x05" + test_data)
put("fuzz_stored_forms", "6-test-text-attr", b"\x06" + struct.pack(">i", 42) + hstring("attr"))

# HTTP answers: whole responses as the server sends them.
def answer(status, headers, body):
    head = "HTTP/1.1 " + status + "\r\n" + "".join(h + "\r\n" for h in headers)
    return (head + "Content-Length: %d\r\n\r\n" % len(body)).encode() + body
put("fuzz_http_answer", "csv", answer("200 OK", ["Content-Type: text/csv"], b'A1,"Alpha, the first",10\r\nB2,"Beta ""quoted""",20\r\n'))
put("fuzz_http_answer", "tsv", answer("200 OK", ["Content-Type: text/tab-separated-values"], b"A1\tAlpha\t10\n\nB2\tBeta\t20"))
put("fuzz_http_answer", "not-found", answer("404 Not Found", [], b""))
put("fuzz_http_answer", "server-error", answer("500 Internal Server Error", ["Content-Type: text/plain"], b"oops"))
put("fuzz_http_answer", "redirect", answer("302 Found", ["Location: /elsewhere"], b""))
put("fuzz_http_answer", "chunked", b"HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nA1,x,\r\n3\r\n10\n\r\n0\r\n\r\n")
put("fuzz_http_answer", "cut-short", b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nA1,only part")
PY
