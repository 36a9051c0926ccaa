#!/usr/bin/env python3
"""Fails when the code or a built-in preset names a Qt resource (":/...") that the build does not
compile in.

What the build compiles in is every file under resources/, as kv_add_resources (cmake/
KvSubsystems.cmake) lists it: dot files and README/LICENSE/OFL files left out, each file at its path
(":/svg/undo.svg"), except the shaders, which sit at the root (":/<id>.shader").

What is named:
- in the C++ files of the product and its tools (tests and benchmarks may name missing resources on
  purpose): every string literal that is a resource path, ":/..." or a style sheet's "url(:svg/...)";
  a literal with a "%" in it is a pattern filled in at run time and a bare ":/" is a prefix, so
  neither is checked;
- in the presets (resources/builtin/**/*.json): every string that is a resource path, and every
  shader id of a "shaders" list, which the shader cache reads at ":/" + the id without "{", "}" and
  "-" + ".shader".

Usage: scripts/check-resources.py [--self-test]
  --self-test  runs the check over a small planted tree and fails unless it catches the planted names.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

LEFT_OUT = re.compile(r"(^|/)\.|(^|/)(README|LICENSE|OFL)[^/]*$")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
STYLE_URL = re.compile(r"url\(\s*(:/?[^)\s]+)\s*\)")


def compiled_resources(root):
    """The resource paths the build compiles in, without the leading ":/"."""
    base = os.path.join(root, "resources")
    names = set()
    for folder, _, files in os.walk(base):
        for name in files:
            relative = os.path.relpath(os.path.join(folder, name), base).replace(os.sep, "/")
            if LEFT_OUT.search(relative):
                continue
            if relative.startswith("shaders/"):
                relative = relative[len("shaders/"):]
            names.add(relative)
    return names


def resource_path(text):
    """The resource a literal names (without ":/"), or None when it names none or is a pattern."""
    if "%" in text:
        return None
    if text.startswith("qrc:/"):
        text = text[len("qrc"):]
    if not text.startswith(":/"):
        return None
    path = text[2:]
    if not path or path.endswith("/"):
        return None
    return path


def named_in_code(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith(("//", "/*", "*")):
            continue  # comments may quote a name loosely
        for literal in LITERAL.findall(line):
            named = resource_path(literal)
            if named:
                yield number, ":/" + named
            for url in STYLE_URL.findall(literal):
                named = url[1:].lstrip("/")
                if named and "%" not in named:
                    yield number, ":/" + named


def shader_resource(shader_id):
    return re.sub(r"[{}\-]", "", shader_id) + ".shader"


def named_in_preset(path):
    try:
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
    except (OSError, ValueError) as error:
        yield 0, "(unreadable preset: %s)" % error
        return

    # "None" and "Random" stand for no transition and a random one: their shader list names their own
    # identity, which is never loaded.
    own_ids = set()
    for value in document.values() if isinstance(document, dict) else []:
        if isinstance(value, dict) and isinstance(value.get("uid"), str):
            own_ids.add(value["uid"].lower())

    def walk(value, key=None):
        if isinstance(value, dict):
            for k, v in value.items():
                yield from walk(v, k)
        elif isinstance(value, list):
            for v in value:
                yield from walk(v, key)
        elif isinstance(value, str):
            if key == "shaders" and value.startswith("{"):
                if value.lower() in own_ids:
                    return
                yield ":/" + shader_resource(value)
            else:
                named = resource_path(value)
                if named:
                    yield ":/" + named

    for named in walk(document):
        yield 0, named


def tracked_files(root):
    listing = subprocess.run(["git", "ls-files", "-z"], cwd=root, capture_output=True, check=True).stdout
    return [p for p in listing.decode("utf-8").split("\0") if p]


def missing_names(root, files):
    """(file, line, name) for every name of the files that the build does not compile in. A folder of
    compiled files (":/builtin/effects") counts as compiled in."""
    compiled = compiled_resources(root)
    folders = {name.rsplit("/", i)[0] for name in compiled for i in range(1, name.count("/") + 1)}
    missing = []
    for relative in files:
        if relative.startswith(("tests/", "bench/")):
            continue
        full = os.path.join(root, relative)
        if relative.endswith((".cpp", ".h")):
            names = named_in_code(full)
        elif relative.startswith("resources/builtin/") and relative.endswith(".json"):
            names = named_in_preset(full)
        else:
            continue
        for line, name in names:
            if name.startswith("(") or (name[2:] not in compiled and name[2:] not in folders):
                missing.append((relative, line, name))
    return missing


def report(missing):
    print("check-resources: these names are not compiled into the resources (resources/):", file=sys.stderr)
    for relative, line, name in missing:
        where = "%s:%d" % (relative, line) if line else relative
        print("  %s: %s" % (where, name), file=sys.stderr)


def self_test():
    """The check over a planted tree: what exists passes, every planted missing name is caught."""
    with tempfile.TemporaryDirectory() as root:
        def write(relative, text):
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

        write("resources/svg/here.svg", "<svg/>")
        write("resources/svg/README.md", "notes")
        write("resources/shaders/ABCD01.shader", "void main() {}")
        write("app/window.cpp",
              'setIcon(":/svg/here.svg"); setIcon(QStringLiteral(":/svg/planted-missing.svg"));\n'
              'const QString pattern = ":/mouse/%1"; const QString prefix = ":/";\n'
              'sheet = "QScrollBar::up-arrow { image: url(:svg/planted-arrow.svg);}";\n'
              'readme = ":/svg/README.md"; folder = ":/svg";\n'
              '// A comment may say ":/svg/anything..." loosely.\n')
        write("tests/app/window_test.cpp", 'const char *absent = ":/svg/left-out-of-the-check.svg";\n')
        write("resources/builtin/effects/Planted.json",
              json.dumps({"effect": {"icon": ":/png/planted-icon.png", "shaders": ["{AB-CD01}", "{EF-0002}"]}}))
        write("resources/builtin/transitions/None.json",
              json.dumps({"transition": {"uid": "{99-0003}", "shaders": ["{99-0003}"]}}))
        files = ["app/window.cpp", "tests/app/window_test.cpp", "resources/builtin/effects/Planted.json",
                 "resources/builtin/transitions/None.json"]
        found = sorted(name for _, _, name in missing_names(root, files))
        expected = sorted([":/svg/planted-missing.svg", ":/svg/planted-arrow.svg", ":/svg/README.md",
                           ":/png/planted-icon.png", ":/EF0002.shader"])
        if found != expected:
            print("check-resources: the self-test caught %s, not %s" % (found, expected), file=sys.stderr)
            return 1
    print("check-resources: the self-test caught every planted name")
    return 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if arguments:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    missing = missing_names(root, tracked_files(root))
    if missing:
        report(missing)
        return 1
    print("check-resources: every resource the code and the presets name is compiled in")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
