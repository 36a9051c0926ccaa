#!/usr/bin/env python3
"""Refuses thread and pool-job bodies that borrow their owner.

A body handed to a thread or a pool (EngineThread::start, QThreadPool::start, QtConcurrent::run,
QRunnable::create, QThread::create, std::thread, std::jthread, std::async) that reaches `this` uses
its owner's members; when the owner's stop can time out, the owner may be freed while the body still
runs. Such a body should hold shares of what it uses instead (a std::shared_ptr to a state of its
own, captured by value).

Every form of the hand-over counts:
  - a lambda in the call whose captures reach `this`: `[this]`, `[=]`, `[&]`, `[self = this]`,
    `[p = QPointer(this)]` (a copy of the object, `[*this]`, does not borrow);
  - a lambda held in a variable first and handed over by its name;
  - `this` handed over itself, as the object of a member function (`QtConcurrent::run(this,
    &Owner::work)`, `std::thread(&Owner::work, this)`).

A reviewed exception, where the owner's destructor cannot return before the body has ended (an
EngineThread made with OnStopTimeout::Keep and joined by the destructor, a pool the destructor waits
for), is silenced by a comment on the line of the call or the line just above it (for a lambda held
in a variable, also on the line of the lambda or just above it):

    // kv-thread-owner: <why the owner outlives the body>

The reason is required. Product folders only: tests, benchmarks and tools may borrow freely.

Usage: scripts/check-thread-owners.py [files...]   (default: every tracked .cpp/.h outside tests,
bench and tools)
"""

import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SKIPPED_FOLDERS = ("tests/", "bench/", "tools/", "cmake/", "scripts/")

# The calls that hand a body to another thread, up to their opening parenthesis or brace.
HAND_OVER = re.compile(
    r"(?:(?:\.|->)start\s*\("
    r"|\bQtConcurrent::run\s*\("
    r"|\bQRunnable::create\s*\("
    r"|\bQThread::create\s*\("
    r"|\bstd::async\s*\("
    r"|\bstd::j?thread\s*(?:\w+\s*)?[({])"
)
# A lambda's capture list: `[` where an expression may begin (after `(`, `,`, `=`, `{`, `return`
# or the start of a statement), not an index.
LAMBDA = re.compile(r"(?:(?<=[(,={;])|(?<=\breturn)|^)\s*\[(?P<capture>[^\[\]]*)\]\s*(?=[({]|mutable|->)", re.M)
# A lambda held in a variable: `auto body = [..]`, `std::function<void()> body = [..]`, `body = [..]`.
HELD_LAMBDA = re.compile(r"\b(?P<name>\w+)\s*=\s*\[(?P<capture>[^\[\]]*)\]\s*(?=[({]|mutable|->)")
THIS = re.compile(r"(?<![\w*])this\b")
# `this` as an argument of its own (the object of a member function), not `this->x` or `*this`.
HANDED_THIS = re.compile(r"(?<![\w*>.])this\b(?!\s*(?:->|\.))")
MARKER = re.compile(r"//\s*kv-thread-owner:\s*(?P<reason>\S.*)?$")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')


def borrows_owner(capture: str) -> bool:
    """Whether a capture list reaches `this`: by name, by default, or through an initialiser."""
    for part in capture.split(","):
        part = part.strip()
        if part in ("this", "=", "&"):
            return True
        if "=" in part and THIS.search(part.split("=", 1)[1]):
            return True
    return False


def blank(match):
    # Keeps the text's length and its lines, so offsets and line numbers stay those of the file.
    return re.sub(r"[^\n]", " ", match.group(0))


def code_only(text: str) -> str:
    """The text with comments and string literals blanked out."""
    return COMMENT.sub(blank, STRING.sub(blank, text))


def call_arguments(code: str, start: int) -> str:
    """The text between the hand-over's opening bracket (at start - 1) and its match."""
    opening = code[start - 1]
    closing = ")" if opening == "(" else "}"
    depth = 1
    index = start
    while index < len(code) and depth:
        if code[index] in "({[":
            depth += 1
        elif code[index] in ")}]":
            depth -= 1
        index += 1
    return code[start:index - 1]


def strip_lambda_bodies(arguments: str) -> str:
    """The arguments without the bodies of lambdas, whose own `this` is their capture's business."""
    out = []
    index = 0
    while index < len(arguments):
        lambda_start = LAMBDA.search(arguments, index)
        if not lambda_start:
            out.append(arguments[index:])
            break
        out.append(arguments[index:lambda_start.end()])
        body = arguments.find("{", lambda_start.end())
        if body < 0:
            out.append(arguments[lambda_start.end():])
            break
        depth = 1
        cursor = body + 1
        while cursor < len(arguments) and depth:
            if arguments[cursor] == "{":
                depth += 1
            elif arguments[cursor] == "}":
                depth -= 1
            cursor += 1
        out.append(arguments[lambda_start.end():body])
        index = cursor
    return "".join(out)


def marker_reason(lines, line_indexes):
    for index in line_indexes:
        for candidate in (index, index - 1):
            if 0 <= candidate < len(lines):
                found = MARKER.search(lines[candidate])
                if found:
                    return found.group("reason") or ""
    return None


def borrowing_forms(call: str, arguments_start: int, arguments: str, held):
    """The ways the call's arguments reach `this`, each with the line indexes a marker may stand on."""
    forms = []
    # A start() with `this` beside its interval is a timer's receiver (QBasicTimer), not a body.
    hands_objects = not call.lstrip(".->").startswith("start")
    for lambda_match in LAMBDA.finditer(arguments):
        if borrows_owner(lambda_match.group("capture")):
            forms.append(("a lambda that captures `this`", []))
    if hands_objects and HANDED_THIS.search(strip_lambda_bodies(arguments)):
        forms.append(("`this` itself", []))
    for name in set(re.findall(r"\b\w+\b", strip_lambda_bodies(arguments))):
        for position, line in held.get(name, []):
            if position < arguments_start:
                forms.append((f"the lambda held in `{name}`, which captures `this`", [line]))
                break
    return forms


def check_text(text: str, shown: str):
    lines = text.splitlines()
    code = code_only(text)
    # The lambdas held in variables that capture `this`, by name: (offset, line index).
    held = {}
    for match in HELD_LAMBDA.finditer(code):
        if borrows_owner(match.group("capture")):
            held.setdefault(match.group("name"), []).append((match.start(), code.count("\n", 0, match.start())))
    problems = []
    reported_lines = set()
    for match in HAND_OVER.finditer(code):
        arguments = call_arguments(code, match.end())
        forms = borrowing_forms(match.group(0), match.end(), arguments, held)
        line = code.count("\n", 0, match.start())
        # One report a line: a call nested in another (start(QRunnable::create(...))) is one hand-over.
        if not forms or line in reported_lines:
            continue
        reported_lines.add(line)
        marker_lines = [line]
        for _, extra in forms:
            marker_lines += extra
        reason = marker_reason(lines, marker_lines)
        if reason is None:
            what = forms[0][0]
            problems.append(f"{shown}:{line + 1}: a thread or pool body borrows its owner ({what}); give it "
                            "shares of what it uses, or mark a reviewed exception with "
                            "'// kv-thread-owner: <reason>'")
        elif not reason.strip():
            problems.append(f"{shown}:{line + 1}: '// kv-thread-owner:' needs its reason")
    return problems


def check(path: Path, shown: str):
    return check_text(path.read_text(encoding="utf-8", errors="replace"), shown)


def tracked_sources():
    listed = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, check=True, capture_output=True,
                            text=True).stdout.split()
    return [name for name in listed if not name.startswith(SKIPPED_FOLDERS)]


def main(arguments):
    names = arguments or tracked_sources()
    problems = []
    for name in names:
        path = Path(name) if Path(name).is_absolute() else ROOT / name
        problems += check(path, name)
    if problems:
        print("check-thread-owners: bodies that borrow their owner:", file=sys.stderr)
        for problem in problems:
            print("  " + problem, file=sys.stderr)
        return 1
    print(f"check-thread-owners: no thread or pool body borrows its owner unreviewed ({len(names)} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
