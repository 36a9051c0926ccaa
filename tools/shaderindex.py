#!/usr/bin/env python3
"""Writes docs/shaders.md, the index of the GLSL shaders in resources/shaders, from the sources.

Run from anywhere: python3 tools/shaderindex.py writes the index; with --check it writes nothing and
exits 1 (printing the difference) when the committed index is not what it would write, which is how
the test suite keeps the index current. Standard library only, so it runs on a bare machine.

What it reads:
- resources/shaders/<id>.shader: every shader. The code addresses one as ":/<id>.shader" or by its
  id, bare ("BF42DF94...") or braced ("{BF42DF94-3DCD-...}"); render/shadercache.cpp maps both to the
  file name and keeps the letter case, so only upper-case ids reach a file.
- The shader's leading comment, for a short name.
- C++ (comments stripped, so an example in a comment is no use) in the folders that can draw: the
  layers from render upwards as the top CMakeLists.txt orders them, their tests, tests/support,
  bench/ and tools/. The layers below render cannot load a shader, so an id seen there names
  something else (the "Slide from" shader and the Slides library folder share one id, for example).
- The built-in presets (resources/builtin/**/*.json): their "shaders" lists.
"""
import argparse
import difflib
import json
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUTPUT = os.path.join("docs", "shaders.md")
SHADER_DIR = os.path.join("resources", "shaders")
PRESET_DIR = os.path.join("resources", "builtin")
FIRST_DRAWING_LAYER = "render"
ALWAYS_SCANNED = ["tests/support", "bench", "tools"]

HEX = "[0-9A-F]"
BARE_ID = re.compile(r"(?<![0-9A-Za-z_])(%s{32})(?![0-9A-Za-z_])" % HEX)
DASHED_ID = re.compile(r"(?<![0-9A-Za-z_-])(%s{8}-%s{4}-%s{4}-%s{4}-%s{12})(?![0-9A-Za-z_-])" % ((HEX,) * 5))
RESOURCE_NAME = re.compile(r":/([A-Za-z0-9_]+)\.shader\b")
NAME_LIMIT = 64


# ---------------------------------------------------------------- the shaders and their names

def shader_ids(root):
    folder = os.path.join(root, SHADER_DIR)
    return sorted(f[: -len(".shader")] for f in os.listdir(folder) if f.endswith(".shader"))


def leading_comment(text):
    """The first block of // lines (after #version), joined into one paragraph."""
    lines = []
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("//"):
            lines.append(stripped[2:].strip())
        elif lines or (stripped and not stripped.startswith("#")):
            break
    return " ".join(lines)


def cut_points(text):
    """Yields (index, char) for each character outside quotes and brackets."""
    depth = 0
    quoted = False
    for i, c in enumerate(text):
        if c == '"':
            quoted = not quoted
        elif not quoted and c in "([":
            depth += 1
        elif not quoted and c in ")]":
            depth = max(0, depth - 1)
        elif not quoted and depth == 0:
            yield i, c


def first_clause(text, stops):
    """text up to the first stop character (outside quotes and brackets) that ends a clause."""
    for i, c in cut_points(text):
        if c in stops and (i + 1 == len(text) or text[i + 1] == " "):
            return text[:i]
    return text


def drop_brackets(text):
    return re.sub(r"\s*\([^()]*\)", "", text)


def short_name(comment):
    """The name a shader's comment opens with: 'PopArt: the picture four times...' gives 'PopArt'.

    The comments open with the name and a colon, or with a first sentence that is the name; a
    clause that is still long loses its bracketed remarks, then what follows its first comma."""
    name = first_clause(comment, ":.;")
    if len(name) > NAME_LIMIT:
        name = drop_brackets(name)
    if len(name) > NAME_LIMIT:
        name = first_clause(name, ",")
    name = name.strip()
    # A transition's comment opens with its preset's name in quotes: '"Dissolve": ...'.
    if re.fullmatch(r'"[^"]*"', name):
        name = name[1:-1]
    return name


def shader_names(root, ids):
    names = {}
    for shader in ids:
        with open(os.path.join(root, SHADER_DIR, shader + ".shader"), encoding="utf-8") as f:
            names[shader] = short_name(leading_comment(f.read()))
    return names


# ---------------------------------------------------------------- references from C++

# One token of C++ that may hide an id or look like one: a comment, a raw string, a string or a
# character literal (not a digit separator, as in 1'000). Matched left to right, so a "//" inside a
# string stays in the string.
CPP_TOKEN = re.compile(
    r"//[^\n]*"
    r"|/\*.*?\*/"
    r'|\bR"([^()\\\s]{0,16})\(.*?\)\1"'
    r'|"(?:\\.|[^"\\\n])*"'
    r"|(?<![0-9A-Za-z_])'(?:\\.|[^'\\\n])*'",
    re.S,
)


def strip_comments(source):
    """C++ source with its comments blanked out; string and character literals are kept."""
    return CPP_TOKEN.sub(lambda m: " " if m.group(0).startswith("/") else m.group(0), source)


def ids_in_code(text, known):
    """The known shader ids that a stripped C++ text names, in any of the forms the code uses."""
    found = set()
    for m in BARE_ID.finditer(text):
        found.add(m.group(1))
    for m in DASHED_ID.finditer(text):
        found.add(m.group(1).replace("-", ""))
    for m in RESOURCE_NAME.finditer(text):
        found.add(m.group(1))
    return found & known


def drawing_layers(root):
    """The folders of the layers from render upwards, in the order the top CMakeLists.txt gives."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    call = re.search(r"kv_add_layers\((.*?)\)", text, re.S)
    if not call:
        sys.exit("shaderindex: no kv_add_layers(...) in CMakeLists.txt")
    folders = []
    for layer in re.findall(r'"[^"]*"|[^\s"]+', call.group(1)):
        folders.extend(layer.strip('"').split("|"))
    if FIRST_DRAWING_LAYER not in folders:
        sys.exit("shaderindex: the layer list has no %s" % FIRST_DRAWING_LAYER)
    return folders[folders.index(FIRST_DRAWING_LAYER) :]


def scanned_folders(root):
    layers = drawing_layers(root)
    return layers + ["tests/" + layer for layer in layers] + ALWAYS_SCANNED


def code_files(root):
    for folder in scanned_folders(root):
        top = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(dirpath, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def code_references(root, ids):
    known = set(ids)
    users = {shader: set() for shader in ids}
    for path in code_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for shader in ids_in_code(strip_comments(f.read()), known):
                users[shader].add(path)
    return users


# ---------------------------------------------------------------- references from the presets

def preset_references(root, ids):
    """For each shader, the names of the built-in presets that list it; also the ids that presets
    list with no shader file behind them."""
    users = {shader: set() for shader in ids}
    missing = {}
    top = os.path.join(root, PRESET_DIR)
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith(".json"):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8") as f:
                document = json.load(f)
            for preset in document.values() if isinstance(document, dict) else []:
                if not isinstance(preset, dict):
                    continue
                for listed in preset.get("shaders", []):
                    shader = re.sub(r"[{}-]", "", listed)
                    if not shader:
                        continue
                    label = preset.get("name", name)
                    if shader in users:
                        users[shader].add(label)
                    else:
                        missing.setdefault(listed, set()).add(os.path.relpath(path, root).replace(os.sep, "/"))
    return users, missing


# ---------------------------------------------------------------- the page

def is_test_side(path):
    return path.startswith(("tests/", "bench/", "tools/"))


def cell(items):
    text = ", ".join(sorted(items, key=str.lower)) if items else "-"
    return text.replace("|", "\\|")


def render(root):
    ids = shader_ids(root)
    names = shader_names(root, ids)
    code = code_references(root, ids)
    presets, missing = preset_references(root, ids)

    lines = [
        "# Shaders",
        "",
        "Generated by `python3 tools/shaderindex.py` from resources/shaders, the C++ sources and the",
        "built-in presets; do not edit by hand. The test `shader_index_current` fails when this page",
        "is out of date: run the script again and commit the result.",
        "",
        "Each shader is the file `resources/shaders/<id>.shader`, loaded as `:/<id>.shader`; the code",
        "may write the id braced and dashed. The name opens the file's comment, which explains the",
        "arithmetic. Columns: *code* lists the sources from the render layer upwards that name the id",
        "(the layers below cannot load a shader); *presets*, the built-in presets whose \"shaders\"",
        "list holds it (effectBuilder, render/effectbuilder.h, draws those, so many filters and",
        "transitions have no code of their own); then the tests, benchmarks and tools that name it.",
        "",
        "| id | name | code | presets | tests, bench, tools |",
        "|---|---|---|---|---|",
    ]
    for shader in ids:
        product = {p for p in code[shader] if not is_test_side(p)}
        checks = code[shader] - product
        lines.append("| `%s` | %s | %s | %s | %s |" % (
            shader, cell([names[shader]]) if names[shader] else "-", cell(product), cell(presets[shader]),
            cell(checks)))

    unused = [s for s in ids if not code[s] and not presets[s]]
    lines += ["", "Shaders nothing refers to: %s." % (", ".join("`%s`" % s for s in unused) if unused else "none")]
    if missing:
        lines += ["", "Ids that presets list as shaders with no file in resources/shaders:", ""]
        lines += ["- `%s` in %s" % (listed, ", ".join(sorted(paths))) for listed, paths in sorted(missing.items())]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="exit 1 if %s is out of date" % OUTPUT)
    parser.add_argument("--root", default=ROOT, help="the repository root (default: this script's)")
    args = parser.parse_args()

    page = render(args.root)
    path = os.path.join(args.root, OUTPUT)
    if args.check:
        try:
            with open(path, encoding="utf-8") as f:
                current = f.read()
        except FileNotFoundError:
            current = ""
        if current != page:
            sys.stdout.writelines(difflib.unified_diff(
                current.splitlines(True), page.splitlines(True), OUTPUT + " (committed)", OUTPUT + " (from the sources)"))
            print("%s is out of date: run python3 tools/shaderindex.py and commit it" % OUTPUT)
            return 1
        return 0
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
