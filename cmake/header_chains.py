#!/usr/bin/env python3
"""Writes the files that compile every header of src/ as if alone, a chain of headers to a file.

    header_chains.py SRC_DIR OUT_DIR

A header compiled after others that it includes itself, directly or through
the headers it includes, sees nothing it would not see alone. So a chain
H1, H2, ... Hn, in which each header's includes reach all the headers before
it, checks every one of them as compiling alone, for the cost of parsing Hn
alone. The chains start from the headers that reach the most others and
follow, each step, the one with the widest reach not yet in a chain.

Prints the files' paths, separated by semicolons (a CMake list). A file is
written only when its text changes, so that a new configure rebuilds nothing;
each is named after the last header of its chain.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def read_includes(src):
    """The project headers under `src` (paths relative to it), each with the project headers it includes."""
    headers = {}
    for folder, _, files in os.walk(src):
        for name in files:
            if name.endswith(".hpp"):
                headers[os.path.relpath(os.path.join(folder, name), src).replace(os.sep, "/")] = []
    for header in headers:
        with open(os.path.join(src, header), encoding="utf-8") as f:
            text = f.read()
        headers[header] = [h for h in INCLUDE.findall(text) if h in headers]
    return headers


def reaches(headers):
    """Each header with every header it includes, directly or not, itself among them."""
    reach = {}

    def visit(header, path):
        if header in reach:
            return reach[header]
        if header in path:  # an include cycle: the include guards end it
            return {header}
        path.add(header)
        found = {header}
        for included in headers[header]:
            found |= visit(included, path)
        path.discard(header)
        reach[header] = found
        return found

    for header in sorted(headers):
        visit(header, set())
    return reach


def chains(headers):
    reach = reaches(headers)
    widest_first = lambda h: (-len(reach[h]), h)
    done = set()
    out = []
    for top in sorted(headers, key=widest_first):
        if top in done:
            continue
        chain = [top]
        done.add(top)
        while True:
            left = [h for h in reach[chain[-1]] if h not in done]
            if not left:
                break
            chain.append(min(left, key=widest_first))
            done.add(chain[-1])
        out.append(chain[::-1])
    return out


def main():
    src, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    paths = []
    for chain in chains(read_includes(src)):
        name = re.sub(r"[^A-Za-z0-9_]", "_", chain[-1]) + ".cpp"
        text = "// Generated: headers that each compile as if alone.\n" + "".join(
            f'#include "{h}"\n' for h in chain)
        path = os.path.join(out_dir, name)
        try:
            with open(path, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        paths.append(path)
    print(";".join(sorted(paths)), end="")


if __name__ == "__main__":
    main()
