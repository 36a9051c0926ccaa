#!/usr/bin/env python3
"""Cases of scripts/check-thread-owners.py: every form of handing a body that borrows its owner to
another thread is refused, bodies that hold their own shares pass, and a reviewed exception passes
only with its reason. Run by scripts/check-format.sh (CI)."""

import importlib.util
import sys
import unittest
from pathlib import Path

spec = importlib.util.spec_from_file_location("check_thread_owners",
                                              Path(__file__).resolve().parent / "check-thread-owners.py")
checker = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checker)

# (name, C++ text inside a member function, refusals expected)
CASES = [
    # Refused: each form of the hand-over.
    ("engine thread, [this]", "m_thread.start([this] { work(); });", 1),
    ("pool start, [=]", "QThreadPool::globalInstance()->start([=] { work(); });", 1),
    ("pool start, [&]", "m_pool.start([&] { work(); });", 1),
    ("this among other captures", "m_thread.start([state, this] { state->work(); });", 1),
    ("[self = this]", "std::thread([self = this] { self->work(); }).detach();", 1),
    ("a guarded pointer to this", "QtConcurrent::run([p = QPointer<Owner>(this)] { p->work(); });", 1),
    ("QtConcurrent::run", "QtConcurrent::run([this] { work(); });", 1),
    ("QtConcurrent::run on a pool", "auto f = QtConcurrent::run(QThreadPool::globalInstance(), [this] { work(); });", 1),
    ("QtConcurrent::run(this, &member)", "QtConcurrent::run(this, &Owner::work);", 1),
    ("QRunnable::create", "pool->start(QRunnable::create([this] { work(); }));", 1),
    ("QThread::create", "QThread *thread = QThread::create([this] { work(); });", 1),
    ("std::async with a lambda", "auto done = std::async(std::launch::async, [this] { work(); });", 1),
    ("std::async with a member", "auto done = std::async(std::launch::async, &Owner::work, this);", 1),
    ("std::thread with a member", "std::thread worker(&Owner::work, this);", 1),
    ("std::jthread", "std::jthread worker{[this] { work(); }};", 1),
    ("a lambda held in a variable", "auto body = [this] { work(); };\nm_thread.start(body);", 1),
    ("a std::function held first", "std::function<void()> body = [=] { work(); };\nQtConcurrent::run(body);", 1),
    ("a held lambda moved in", "auto body = [this]() mutable { work(); };\nstd::thread worker(std::move(body));", 1),
    ("a marker without its reason", "// kv-thread-owner:\nm_thread.start([this] { work(); });", 1),
    # Passed: bodies with shares of their own, calls that hand nothing over, reviewed exceptions.
    ("shares captured by value", "auto state = m_state;\nm_thread.start([state] { state->work(); });", 0),
    ("a copy of the object", "QtConcurrent::run([*this] { inspect(); });", 0),
    ("a timer's receiver", "m_timer.start(1000 / m_rate, this);", 0),
    ("this-> inside an argument", "m_timer.start(this->interval());", 0),
    ("a signal's lambda stays on its thread", "connect(a, &A::done, this, [this] { work(); });", 0),
    ("a held lambda given to the event loop", "auto body = [this] { work(); };\nQTimer::singleShot(0, this, body);", 0),
    ("a held lambda that holds shares", "auto body = [state] { state->work(); };\nm_thread.start(body);", 0),
    ("a processor count", "const unsigned n = std::thread::hardware_concurrency();", 0),
    ("a hand-over in a comment", "// m_thread.start([this] { work(); });", 0),
    ("a hand-over in a string", 'log("m_thread.start([this] { work(); })");', 0),
    ("reviewed on the call's line", "m_thread.start([this] { work(); }); // kv-thread-owner: joined by ~Owner", 0),
    ("reviewed above the call", "// kv-thread-owner: the pool is waited for by ~Owner\nm_pool.start([this] { work(); });", 0),
    ("reviewed at the held lambda",
     "// kv-thread-owner: joined by ~Owner\nauto body = [this] { work(); };\nm_thread.start(body);", 0),
]


class CheckThreadOwners(unittest.TestCase):
    def test_cases(self):
        for name, body, refusals in CASES:
            with self.subTest(name):
                text = "void Owner::run()\n{\n" + body + "\n}\n"
                problems = checker.check_text(text, "owner.cpp")
                self.assertEqual(len(problems), refusals, "\n".join(problems))

    def test_a_refusal_names_the_file_and_line(self):
        problems = checker.check_text("void Owner::run()\n{\n    m_thread.start([this] { work(); });\n}\n", "owner.cpp")
        self.assertEqual(len(problems), 1)
        self.assertTrue(problems[0].startswith("owner.cpp:3:"), problems[0])

    def test_a_marker_without_its_reason_is_named_as_such(self):
        problems = checker.check_text("// kv-thread-owner:\nm_thread.start([this] { work(); });\n", "owner.cpp")
        self.assertEqual(len(problems), 1)
        self.assertIn("needs its reason", problems[0])


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False, verbosity=1).result.wasSuccessful() else 1)
