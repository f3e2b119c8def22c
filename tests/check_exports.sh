#!/usr/bin/env bash
# Fails unless every plug-in in the folder defines GetPlugIn as its only exported symbol and
# the folder holds the expected number of plug-ins.
set -u
folder=$1
expected=${2:-7}
status=0
count=0
for so in "$folder"/*.so; do
  count=$((count + 1))
  extra=$(nm -D --defined-only "$so" | awk 'NF >= 3 && $2 ~ /[TtDdBbWwVvRrGgSsiu]/ {print $3}' \
          | grep -vE '^(GetPlugIn|_init|_fini|_edata|_end|__bss_start)$')
  nm -D --defined-only "$so" | grep -qE ' T GetPlugIn$' || { echo "$so: GetPlugIn is not exported"; status=1; }
  [ -n "$extra" ] && { echo "$so exports more than GetPlugIn:"; echo "$extra"; status=1; }
done
[ "$count" -eq "$expected" ] || { echo "expected $expected plug-ins in $folder, found $count"; status=1; }
[ $status -eq 0 ] && echo "$count plug-ins export GetPlugIn alone"
exit $status
