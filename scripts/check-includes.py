#!/usr/bin/env python3
"""Fails on an #include that goes against the libraries CMake declares.

Usage: check-includes.py [source root]   (default: the folder above this script)

Each top folder of the tree that the root CMakeLists.txt adds (host, admin, util, ...) is one unit.
What a unit may include is read from its CMakeLists files, not kept in a second list here:

  - the libraries it defines: vrq_add_subsystem(<lib> ...), add_library(<lib> ...) and
    vrq_add_plugin(<target> ...);
  - the libraries they link: the LIBS of vrq_add_subsystem and target_link_libraries(<lib> ...),
    every subsystem and plug-in also linking the host's API (pmhost_api);
  - the folders they put on the include path: the INCLUDES of vrq_add_subsystem and
    target_include_directories(<lib> ...) given as ${CMAKE_SOURCE_DIR}/<folder>.

A unit depends on the units of the libraries it links, directly or through them, and on the
folders any of those put on the include path. A header a file includes is found as the compiler finds it: a quoted
one beside the file first, then in the folders any CMakeLists puts on the include path; one in
angle brackets on the include path alone. A header of the file's own unit or of
a unit it depends on is fine; any other is reported, and the check fails. Headers found nowhere in
the tree (system and third-party headers) are not checked.

The tests, fuzz targets, benchmarks and plug-ins may include any engine folder: they are not
checked.

The picture of the floors that opens docs/architecture.md (the first `text` block under "## Floors")
is held to the same declarations: it must show every library that the CMake files define outside
the tests, fuzz targets, benchmarks, plug-ins and outside modules, each once, in the folder whose
CMakeLists defines it, with exactly the libraries it links ("uses:", the host library left out)
and the folders it puts on the include path ("headers:"), each named once; and a library may use
only libraries drawn below it. A box of the picture is

     <library>   <folder>/
       <what it holds, any number of lines>
       uses: <library> ... | nothing         (continued on more deeply indented lines)
       headers: <folder>/ ...                (only when there are any)
     ----------------------------------------

and lines before the first box (the plug-ins above the floors) are free text.
"""

import os
import re
import sys

EXEMPT_UNITS = {"tests", "fuzz", "bench", "plugins"}
# Units whose libraries the picture does not draw as floors: the exempt ones, and the outside
# modules, which are plug-ins of their own.
UNDRAWN_UNITS = EXEMPT_UNITS | {"modules"}
PICTURE_FILE = os.path.join("docs", "architecture.md")
PICTURE_HEADING = "## Floors"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
# The host's API, which every subsystem and plug-in builds against, and the host stand-in itself,
# which only programs link: the picture draws neither as an arrow.
HOST_API_LIBRARY = "pmhost_api"
HOST_LIBRARIES = {HOST_API_LIBRARY, "pmhost"}

# Both forms: a header of the tree named in angle brackets is found on the include path as well.
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
COMMAND_RE = re.compile(r"\b(add_subdirectory|vrq_add_subsystem|add_library|vrq_add_plugin|"
                        r"target_link_libraries|target_include_directories)\s*\(", re.IGNORECASE)
SCOPE_WORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def commands(path):
    """The (name, arguments) of the commands this check reads, in file order."""
    with open(path, encoding="utf-8") as f:
        text = strip_comments(f.read())
    for match in COMMAND_RE.finditer(text):
        depth, at = 1, match.end()
        while at < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[at], 0)
            at += 1
        yield match.group(1).lower(), text[match.end():at - 1].split()


def keyword_lists(args, keywords):
    """Splits `lib KEYWORD a b KEYWORD2 c` into {KEYWORD: [a, b], KEYWORD2: [c]}."""
    lists, current = {}, None
    for arg in args[1:]:
        if arg in keywords:
            current = lists.setdefault(arg, [])
        elif current is not None:
            current.append(arg)
    return lists


def folder_of_dir_arg(arg, cmake_dir, root):
    """The tree folder an include-directory argument names, or None for anything else."""
    for variable, base in (("${CMAKE_CURRENT_SOURCE_DIR}", cmake_dir), ("${CMAKE_SOURCE_DIR}", root)):
        if arg == variable:
            return base
        if arg.startswith(variable + "/"):
            return os.path.normpath(os.path.join(base, arg[len(variable) + 1:]))
    return None


class Tree:
    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.units = self.top_folders()
        self.units += self.nested_units()
        self.lib_unit = {}       # library -> unit that defines it
        self.lib_deps = {}       # library -> libraries it links
        self.lib_headers = {}    # library -> units it puts on the include path (not its own)
        self.drawn_libs = set()  # libraries the picture must show
        self.unit_libs = {u: set() for u in self.units}
        self.unit_folders = {u: set() for u in self.units}  # units named by include directories
        self.include_dirs = set()
        for unit in self.units:
            for cmake_dir, _, files in os.walk(os.path.join(self.root, unit)):
                if "CMakeLists.txt" in files and self.unit_of(os.path.join(cmake_dir, "x")) == unit:
                    self.read_cmake(unit, cmake_dir)

    def nested_units(self):
        """Folders inside a top folder that make a subsystem library of their own: each is a unit,
        so that its files and the rest of the top folder are held to their own libraries."""
        nested = []
        for unit in list(self.units):
            for cmake_dir, dirs, files in os.walk(os.path.join(self.root, unit)):
                dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build"))
                if cmake_dir == os.path.join(self.root, unit) or "CMakeLists.txt" not in files:
                    continue
                if any(name == "vrq_add_subsystem" for name, _ in commands(os.path.join(cmake_dir, "CMakeLists.txt"))):
                    nested.append(os.path.relpath(cmake_dir, self.root))
        return nested

    def unit_of(self, path):
        rel = os.path.relpath(path, self.root)
        if rel.startswith(".."):
            return None
        parts = rel.split(os.sep)
        for depth in range(len(parts) - 1, 0, -1):
            candidate = os.sep.join(parts[:depth])
            if candidate in self.units:
                return candidate
        return parts[0]

    def top_folders(self):
        units = []
        for name, args in commands(os.path.join(self.root, "CMakeLists.txt")):
            if name == "add_subdirectory" and args and os.path.isdir(os.path.join(self.root, args[0])):
                units.append(args[0])
        return units

    def read_cmake(self, unit, cmake_dir):
        for name, args in commands(os.path.join(cmake_dir, "CMakeLists.txt")):
            if not args or name == "add_subdirectory":
                continue
            lib = args[0]
            if name == "vrq_add_subsystem":
                lists = keyword_lists(args, {"INCLUDES", "LIBS"})
                self.define(lib, unit, [HOST_API_LIBRARY] + lists.get("LIBS", []))
                self.add_include_dirs(unit, [cmake_dir] + [
                    folder_of_dir_arg(a, cmake_dir, self.root) for a in lists.get("INCLUDES", [])], lib)
                self.draw(lib, unit)
            elif name == "vrq_add_plugin":
                self.define(lib, unit, [HOST_API_LIBRARY] + keyword_lists(args, {"LIBS", "SOURCES"}).get("LIBS", []))
            elif name == "add_library":
                self.define(lib, unit, [])
                self.draw(lib, unit)
            elif name == "target_link_libraries":
                self.lib_deps.setdefault(lib, set()).update(a for a in args[1:] if a not in SCOPE_WORDS)
            elif name == "target_include_directories":
                owner = self.lib_unit.get(lib, unit)
                self.add_include_dirs(owner, [folder_of_dir_arg(a, cmake_dir, self.root)
                                              for a in args[1:] if a not in SCOPE_WORDS], lib)

    def define(self, lib, unit, deps):
        self.lib_unit[lib] = unit
        self.unit_libs[unit].add(lib)
        self.lib_deps.setdefault(lib, set()).update(deps)

    def draw(self, lib, unit):
        if unit not in UNDRAWN_UNITS:
            self.drawn_libs.add(lib)

    def add_include_dirs(self, unit, folders, lib=None):
        for folder in folders:
            if folder is None:
                continue
            self.include_dirs.add(folder)
            named = self.unit_of(os.path.join(folder, "x"))  # the unit of a file in the folder
            if named and named != unit:
                self.unit_folders[unit].add(named)
                if lib:
                    self.lib_headers.setdefault(lib, set()).add(named)

    def dependencies(self, unit):
        """Every unit `unit` depends on, itself included: the units of the libraries it links,
        directly or through them, and the folders that any of those put on the include path (a
        folder on the include path gives its headers, not the libraries its unit links)."""
        linked, todo = {unit}, [unit]
        while todo:
            current = todo.pop()
            for lib in self.unit_libs.get(current, ()):
                for dep in self.lib_deps.get(lib, ()):
                    named = self.lib_unit.get(dep)
                    if named and named not in linked:
                        linked.add(named)
                        todo.append(named)
        return linked.union(*(self.unit_folders.get(u, set()) for u in linked))

    def resolve(self, including_file, header, quoted=True):
        """The files the compiler could take for `#include "header"`: beside the file, else on
        the include path; for `#include <header>` on the include path only."""
        beside = os.path.normpath(os.path.join(os.path.dirname(including_file), header))
        if quoted and os.path.isfile(beside):
            return [beside]
        found = {os.path.normpath(os.path.join(d, header)) for d in self.include_dirs}
        return sorted(p for p in found if os.path.isfile(p) and self.unit_of(p))

    def sources(self, unit):
        for folder, dirs, files in os.walk(os.path.join(self.root, unit)):
            dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build")
                             and os.path.relpath(os.path.join(folder, d), self.root) not in self.units)
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(folder, name)

    def violations(self):
        for unit in self.units:
            if unit in EXEMPT_UNITS:
                continue
            allowed = self.dependencies(unit)
            for path in self.sources(unit):
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for number, line in enumerate(lines, 1):
                    match = INCLUDE_RE.match(line)
                    if not match:
                        continue
                    header = match.group(1) or match.group(2)
                    found = self.resolve(path, header, quoted=match.group(1) is not None)
                    if not found or any(self.unit_of(p) in allowed for p in found):
                        continue
                    target = os.path.relpath(found[0], self.root)
                    yield (f"{os.path.relpath(path, self.root)}:{number}: includes \"{header}\" "
                           f"({target}), but {unit}/ depends only on: {', '.join(sorted(allowed))}")


class Picture:
    """The boxes of the floors picture, top to bottom: library -> (line, folder, uses, headers)."""

    SEPARATOR_RE = re.compile(r"^\s*[-=]{10,}\s*$")
    BOX_RE = re.compile(r"^ ([A-Za-z_][A-Za-z0-9_]*)\s{2,}([A-Za-z0-9_./]+/)\s*$")

    def __init__(self, path):
        self.path = path
        self.boxes = {}
        self.order = []
        self.problems = []
        try:
            with open(path, encoding="utf-8") as f:
                lines = f.read().split("\n")
        except OSError:
            self.problems.append(f"{PICTURE_FILE}: missing: it must open with the picture of the floors")
            return
        block = self.block(lines)
        if block is None:
            self.problems.append(f"{PICTURE_FILE}: no ```text block under \"{PICTURE_HEADING}\"")
            return
        self.read(block)
        if not self.boxes:
            self.problems.append(f"{PICTURE_FILE}: the picture under \"{PICTURE_HEADING}\" shows no library")

    @staticmethod
    def block(lines):
        """The (line number, text) lines of the first ```text block under the heading."""
        try:
            at = lines.index(PICTURE_HEADING)
        except ValueError:
            return None
        while at < len(lines) and lines[at].strip() != "```text":
            if at > 0 and lines[at].startswith("## ") and lines[at] != PICTURE_HEADING:
                return None
            at += 1
        found = []
        for number in range(at + 1, len(lines)):
            if lines[number].strip() == "```":
                return found
            found.append((number + 1, lines[number]))
        return None

    def read(self, block):
        box, key = None, None
        for number, line in block:
            match = self.BOX_RE.match(line)
            if match:
                lib, folder = match.groups()
                if lib in self.boxes:
                    self.problems.append(f"{PICTURE_FILE}:{number}: {lib} is drawn twice")
                box = {"line": number, "folder": folder.rstrip("/"), "uses": [], "headers": [], "keys": set()}
                self.boxes[lib] = box
                self.order.append(lib)
                key = None
                continue
            if box is None:
                continue  # the free text above the floors
            if self.SEPARATOR_RE.match(line):
                box, key = None, None
                continue
            text = line.strip()
            word = text.split(":", 1)[0]
            if word in ("uses", "headers") and ":" in text:
                key = word
                if key in box["keys"]:
                    self.problems.append(f"{PICTURE_FILE}:{number}: a second \"{key}:\" line")
                box["keys"].add(key)
                box[key].extend(text.split(":", 1)[1].split())
            elif key and line.startswith("     "):
                box[key].extend(text.split())
            elif key:
                self.problems.append(f"{PICTURE_FILE}:{number}: text after \"{key}:\" in the box of a library")

    def compare(self, tree):
        problems = list(self.problems)
        if not self.boxes:
            return problems
        where = lambda lib: f"{PICTURE_FILE}:{self.boxes[lib]['line']}"
        for lib in sorted(tree.drawn_libs - set(self.boxes)):
            problems.append(f"{PICTURE_FILE}: the picture does not show {lib} ({tree.lib_unit[lib]}/)")
        for lib in self.order:
            box = self.boxes[lib]
            if lib not in tree.drawn_libs:
                problems.append(f"{where(lib)}: the picture shows {lib}, which no CMakeLists of a floor defines")
                continue
            unit = tree.lib_unit[lib]
            if box["folder"] != unit.replace(os.sep, "/"):
                problems.append(f"{where(lib)}: {lib} is drawn in {box['folder']}/, but {unit}/ defines it")
            if "uses" not in box["keys"]:
                problems.append(f"{where(lib)}: the box of {lib} has no \"uses:\" line")
            drawn = set(box["uses"]) - {"nothing"}
            for name in sorted({n for n in box["uses"] if box["uses"].count(n) > 1}):
                problems.append(f"{where(lib)}: the box of {lib} names {name} more than once")
            for name in sorted({h for h in box["headers"] if box["headers"].count(h) > 1}):
                problems.append(f"{where(lib)}: the box of {lib} names the headers of {name} more than once")
            if "nothing" in box["uses"] and drawn:
                problems.append(f"{where(lib)}: {lib} uses \"nothing\" and libraries besides")
            declared = {d for d in tree.lib_deps.get(lib, ())
                        if d in tree.drawn_libs and d != lib and d not in HOST_LIBRARIES}
            for dep in sorted(declared - drawn):
                problems.append(f"{where(lib)}: {lib} links {dep}, but the picture has no such arrow")
            for dep in sorted(drawn - declared):
                problems.append(f"{where(lib)}: the picture has {lib} use {dep}, but its CMakeLists does not link it")
            for dep in sorted(drawn & declared):
                if dep in self.boxes and self.order.index(dep) < self.order.index(lib):
                    problems.append(f"{where(lib)}: {lib} uses {dep}, which is drawn above it")
            headers = {h.rstrip("/") for h in box["headers"]}
            declared_headers = {u.replace(os.sep, "/") for u in tree.lib_headers.get(lib, ())}
            for folder in sorted(declared_headers - headers):
                problems.append(f"{where(lib)}: {lib} puts {folder}/ on its include path, but the picture does not show it")
            for folder in sorted(headers - declared_headers):
                problems.append(f"{where(lib)}: the picture gives {lib} the headers of {folder}/, but its CMakeLists does not")
        return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    tree = Tree(root)
    picture = Picture(os.path.join(tree.root, PICTURE_FILE)).compare(tree)
    includes = list(tree.violations())
    for problem in picture + includes:
        print(problem)
    if picture:
        print(f"{len(picture)} difference(s) between the picture of the floors and the CMake files")
    if includes:
        print(f"{len(includes)} include(s) against the libraries CMake declares")
    if picture or includes:
        return 1
    print("the picture of the floors matches the CMake files, and includes follow the libraries they declare")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
