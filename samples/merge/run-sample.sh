#!/usr/bin/env bash
# Runs the sample merge: usage run-sample.sh JOB-FOLDER PUBHOST PLUG-IN-FOLDER...
#
# The job folder is made afresh: the template, the data file and its pictures are copied into it,
# with an application folder and a user data folder whose record definitions are the sample's
# (App/ and UserData/), and the command file merge.txt. pubhost runs it: the build-document merge,
# its checks, the merged document (Merged.pmh) and a picture of each page (page-1.png to
# page-6.png), all in the job folder. The exit status is pubhost's.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: run-sample.sh JOB-FOLDER PUBHOST PLUG-IN-FOLDER..." >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
job=$1
pubhost=$2
shift 2
rm -rf "$job"
mkdir -p "$job/App/Plug-Ins" "$job/UserData/Velmora/PX Tag Display"
job=$(cd "$job" && pwd)
cp "$here/Template.pmh" "$here/people.csv" "$here"/p*.png "$here"/p*.jpg "$job/"
cp "$here/Record Definitions" "$job/UserData/Velmora/PX Tag Display/Record Definitions"
# The folder's name goes into the command file as it is: one holding a quote or a line break
# cannot be written there.
case "$job" in
  *'"'* | *$'\n'* | *$'\r'*) echo "run-sample.sh: the job folder's name may not hold a quote or a line break" >&2; exit 2 ;;
esac
while IFS= read -r line || [ -n "$line" ]; do
  printf '%s\n' "${line//@JOB@/$job}"
done < "$here/merge.txt.in" > "$job/merge.txt"
folders=()
for folder in "$@"; do folders+=(--plugins "$folder"); done
"$pubhost" "${folders[@]}" --app-folder "$job/App" --user-data "$job/UserData" --script "$job/merge.txt"
