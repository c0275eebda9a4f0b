#!/usr/bin/env python3
"""Fails when a source file includes a folder its layer may not use, or a third-party header its
folder does not own. The layers are in tools/check_layers.txt (its head says how to read it); a
rank that allows more than its folder's library links in the CMakeLists fails too.

    tools/check_layers.py [--root DIR] [--table FILE]

Prints one line per problem as FILE:LINE: why, and exits 1 when there is any. Standard library
only, so it runs before anything is built.
"""

import argparse
import fnmatch
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The CMake calls that make a library of a folder or link one target to others.
CMAKE_CALL = re.compile(r"\b(tolvane_module|add_library|target_link_libraries)\s*\(([^)]*)\)")
CMAKE_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT"}


class TableError(Exception):
    pass


def closure(start, edges):
    """start and everything reached from it through edges (name -> names)."""
    seen, todo = {start}, [start]
    while todo:
        for used in edges.get(todo.pop(), []):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


class Table:
    def __init__(self, path):
        self.uses = {}  # folder -> the folders it uses directly, in file order
        self.owned = []  # (the include's opening mark, header patterns, owning folders)
        self.exceptions = {}  # (file, header) -> line of the table
        self.line_of = {}  # folder -> line of its rank
        for number, raw in enumerate(open(path, encoding="utf-8"), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{path}:{number}"
            if line.startswith("allow "):
                file, arrow, header = line[len("allow "):].partition("->")
                if not arrow or not file.strip() or not header.strip():
                    raise TableError(f"{where}: expected 'allow FILE -> HEADER'")
                self.exceptions[(file.strip(), header.strip())] = number
            elif line[0] in '<"':
                heads, colon, folders = line.rpartition(":")
                names = re.findall(r"<([^>]+)>" if line[0] == "<" else r'"([^"]+)"', heads)
                if not colon or not names:
                    raise TableError(f"{where}: expected '<PATTERN ...>: FOLDER ...'")
                self.owned.append((line[0], names, folders.split()))
            else:
                folder, colon, uses = line.partition(":")
                folder = folder.strip()
                if not colon or not folder:
                    raise TableError(f"{where}: expected 'FOLDER: USES ...'")
                if folder in self.uses:
                    raise TableError(f"{where}: {folder} has a rank already")
                for used in uses.split():
                    # Only ranks above: this is what keeps the layers from looping.
                    if used not in self.uses:
                        raise TableError(f"{where}: {folder} uses {used}, "
                                         "which is not ranked above it")
                self.uses[folder] = uses.split()
                self.line_of[folder] = number
        for _, _, folders in self.owned:
            for folder in folders:
                if folder not in self.uses:
                    raise TableError(f"{path}: header owner {folder} has no rank")
        self.reach = {f: closure(f, self.uses) for f in self.uses}

    def folder_of(self, path):
        """The ranked folder a project path belongs to (the longest that starts it), or None."""
        best = None
        for folder in self.uses:
            if path == folder or path.startswith(folder + "/"):
                if best is None or len(folder) > len(best):
                    best = folder
        return best

    def owners(self, mark, header):
        """The folders that alone may include this header, or None when any may."""
        for owned_mark, patterns, folders in self.owned:
            if owned_mark == mark and any(fnmatch.fnmatchcase(header, p) for p in patterns):
                return folders
        return None


def project_files(root, wanted):
    for here, dirs, files in os.walk(root):
        # Skip hidden folders, npm trees and build folders (CMake's cache marks one, whatever its
        # name, and the scripts' own build* folders at the top, even half configured); the
        # generated headers in them are not the project's own layers.
        top = os.path.samefile(here, root)
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d != "node_modules"
                         and not (top and d.startswith("build"))
                         and not os.path.exists(os.path.join(here, d, "CMakeCache.txt")))
        for name in sorted(files):
            if wanted(name):
                yield os.path.relpath(os.path.join(here, name), root).replace(os.sep, "/")


def cmake_folders(root):
    """What the CMakeLists say: each library's folder, and the folders each folder's library
    reaches through its links (directly or through the libraries it links)."""
    folder_of, links = {}, {}
    for rel in project_files(root, lambda name: name == "CMakeLists.txt"):
        here = os.path.dirname(rel)
        with open(os.path.join(root, rel), encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for call, args in CMAKE_CALL.findall(text):
            words = [w for w in args.split() if w not in CMAKE_KEYWORDS]
            if not words or "$" in words[0]:
                continue  # inside a function: not one library
            name = words[0]
            if call == "tolvane_module" and len(words) >= 2:
                folder = os.path.normpath(os.path.join(here, words[1]))
                folder_of[name] = folder.replace(os.sep, "/")
                links.setdefault(name, []).extend(words[2:])
            elif call == "add_library":
                folder_of.setdefault(name, here)
            else:
                links.setdefault(name, []).extend(words[1:])
    reach = {}
    for name, folder in folder_of.items():
        # Third-party targets (SDL2::SDL2 …) have no folder here and are left out.
        reached = {folder_of[t] for t in closure(name, links) if t in folder_of}
        reach.setdefault(folder, set()).update(reached)
    return reach


def check_against_cmake(root, table, table_path):
    """A rank may use only what its folder's library links: the table is never looser than the
    build (it may be stricter, as for a use on its way out)."""
    problems = []
    linked = cmake_folders(root)
    for folder, reach in table.reach.items():
        if folder not in linked:
            continue  # no library of its own (tests, benchmarks)
        for used in sorted(reach - linked[folder]):
            problems.append(f"{table_path}:{table.line_of[folder]}: {folder} may use {used}, "
                            f"but its library does not link it")
    return problems


def check(root, table):
    problems, used_exceptions = [], set()
    top_folders = {e for e in os.listdir(root) if os.path.isdir(os.path.join(root, e))}
    for rel in project_files(root, lambda name: name.endswith(SOURCE_SUFFIXES)):
        folder = table.folder_of(os.path.dirname(rel))
        if folder is None:
            problems.append(f"{rel}:1: its folder has no rank in the layer table")
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, text in enumerate(lines, 1):
            m = INCLUDE.match(text)
            if not m:
                continue
            mark, header = m.groups()
            owners = table.owners(mark, header)
            if owners is not None and folder not in owners:
                shown = f"<{header}>" if mark == "<" else f'"{header}"'
                problems.append(f"{rel}:{number}: {folder} may not include {shown} "
                                f"(only {', '.join(owners)})")
                continue
            if mark == "<":
                continue
            beside = os.path.join(root, os.path.dirname(rel), header)
            if "/" not in header and os.path.exists(beside):
                continue  # its own folder
            target = table.folder_of(os.path.dirname(header))
            if target is None:
                # Ours when it names one of the project's folders; otherwise a library's.
                if header.split("/")[0] in top_folders:
                    problems.append(f"{rel}:{number}: \"{header}\" is in a folder with no rank "
                                    f"in the layer table")
                continue
            if target in table.reach[folder]:
                continue
            if (rel, header) in table.exceptions:
                used_exceptions.add((rel, header))
                continue
            problems.append(f"{rel}:{number}: {folder} may not include \"{header}\" ({target} is "
                            f"not among the folders it uses)")
    stale = [k for k in table.exceptions if k not in used_exceptions]
    return problems, stale


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here), help="the project's root")
    parser.add_argument("--table", help="the layer table (default: ROOT/tools/check_layers.txt)")
    args = parser.parse_args()
    table_path = args.table or os.path.join(args.root, "tools", "check_layers.txt")
    try:
        table = Table(table_path)
    except (OSError, TableError) as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    problems, stale = check(args.root, table)
    problems += check_against_cmake(args.root, table, table_path)
    for file, header in stale:
        # Not a failure: the exception's fix may have landed first; the table just wants a clean-up.
        print(f"{table_path}:{table.exceptions[(file, header)]}: note: 'allow {file} -> {header}' "
              f"matches no include any more", file=sys.stderr)
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} break(s) of the layers in {table_path}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
