#!/usr/bin/env bash
# Installs the Debian packages the build and the fuzz build need, when any is missing. Safe to run
# again: a machine that has them all installs nothing and asks no package server.
set -euo pipefail

packages=(cmake ninja-build g++ binutils googletest libgtest-dev libtinyxml-dev rapidjson-dev
          libcurl4-openssl-dev libssl-dev libboost-dev libboost-filesystem-dev python3
          unixodbc-dev libsqliteodbc
          # The index bench times SQLite's import and CREATE INDEX beside the build.
          libsqlite3-dev
          # The scripting-support module builds the Duktape interpreter from the source this package ships.
          duktape-dev
          # The host's text composer and drawing: fonts found by fontconfig, measured with FreeType,
          # pictures drawn with cairo; the packaged faces stand in for the standard families.
          fontconfig libfontconfig-dev libfreetype-dev libcairo2-dev fonts-dejavu-core fonts-urw-base35
          # Placed pictures and PDF pages: each format read (and drawn, and snapshots written) with its
          # own library; PDF pages through poppler.
          libpng-dev libjpeg-dev libtiff-dev libpoppler-cpp-dev
          # The fuzz build: clang, libFuzzer and the sanitizer runtimes, llvm-symbolizer for stacks.
          clang libclang-rt-dev llvm
          # The database-server tests: a private PostgreSQL cluster reached through its ODBC driver.
          postgresql odbc-postgresql)

# The ODBC driver the database-server tests connect through, by the name their definitions give.
pg_driver="PostgreSQL Unicode"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The driver package registers its drivers with unixODBC when it is installed; a machine where that
# registration was lost (or the package was unpacked without its scripts) gets it from the
# package's own template.
if ! odbcinst -q -d -n "$pg_driver" > /dev/null 2>&1; then
  echo "registering the ODBC driver \"$pg_driver\""
  $sudo odbcinst -i -d -f /usr/share/psqlodbc/odbcinst.ini.template
fi
