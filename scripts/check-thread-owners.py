#!/usr/bin/env python3
"""Refuses thread and pool-job bodies that borrow their owner.

A body handed to a thread or a pool (EngineThread::start, QThreadPool::start, QtConcurrent::run,
QRunnable::create, std::thread) that captures `this` uses its owner's members; when the owner's stop
can time out, the owner may be freed while the body still runs. Such a body should hold shares of
what it uses instead (a std::shared_ptr to a state of its own, captured by value).

A reviewed exception, where the owner's destructor cannot return before the body has ended (an
EngineThread made with OnStopTimeout::Keep and joined by the destructor, a pool the destructor waits
for), is silenced by a comment on the line of the call or the line just above it:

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
SKIPPED_FOLDERS = ("tests/", "bench/", "tools/", "cmake/")
# A call that hands a body over, then a lambda whose capture list names `this` (also `=` or `&`,
# which capture it implicitly inside a member function).
HAND_OVER = re.compile(
    r"(?:(?:\.|->)start|QtConcurrent::run|QRunnable::create|std::thread)\s*\(\s*"
    r"(?:[A-Za-z_:][\w:<>]*(?:\(\))?\s*,\s*)?"  # QtConcurrent::run(pool, ...) / start(pool, ...)
    r"\[(?P<capture>[^\]]*)\]"
)
MARKER = re.compile(r"//\s*kv-thread-owner:\s*(?P<reason>\S.*)?$")


def borrows_owner(capture: str) -> bool:
    names = [part.strip() for part in capture.split(",")]
    return any(name in ("this", "=", "&") for name in names)


def marker_reason(lines, index):
    for candidate in (index, index - 1):
        if 0 <= candidate < len(lines):
            found = MARKER.search(lines[candidate])
            if found:
                return found.group("reason") or ""
    return None


def check(path: Path, shown: str):
    text = path.read_text(encoding="utf-8", errors="replace")
    lines = text.splitlines()
    problems = []
    for match in HAND_OVER.finditer(text):
        if not borrows_owner(match.group("capture")):
            continue
        line = text.count("\n", 0, match.start())
        reason = marker_reason(lines, line)
        if reason is None:
            problems.append(f"{shown}:{line + 1}: a thread or pool body captures `this`; give it shares of what "
                            "it uses, or mark a reviewed exception with '// kv-thread-owner: <reason>'")
        elif not reason.strip():
            problems.append(f"{shown}:{line + 1}: '// kv-thread-owner:' needs its reason")
    return problems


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
