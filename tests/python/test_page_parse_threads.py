"""Parses held in other threads: the collector's pause across threads, and a fork() made while a
parse runs (a multiprocessing pool with the fork start method, a pre-forking server)."""
import gc
import json
import os
import select
import signal
import threading
import time
import warnings

import pytest

import pdfs

# Waits for what must happen soon; they only keep a regression from hanging the suite.
DEADLINE = 60
CHILD_DEADLINE = 30

needs_fork = pytest.mark.skipif(not hasattr(os, "fork"), reason="no fork() on this platform")


@pytest.fixture
def collector():
    """Sets the collector as the program had it (on or off) for the test; puts it back after."""
    was = gc.isenabled()

    def set_to(enabled):
        (gc.enable if enabled else gc.disable)()

    yield set_to
    (gc.enable if was else gc.disable)()


class Waiting:
    """Parses of pages that wait inside the page analysis (in the column split, with the
    document's lock held and the collector paused) until let go, one thread each."""

    def __init__(self, td):
        self.pages = []

        class Page(td.Page):
            def _split_columns(self, base):
                self.entered.set()
                self.go_on.wait(timeout=DEADLINE)
                return super()._split_columns(base)

        self.page_class = Page

    def start(self, doc):
        """Starts a parse of the document's first page; returns the page once it waits."""
        page = self.page_class(doc, 0, 0, 0, 595, 842)
        page.entered, page.go_on = threading.Event(), threading.Event()
        page.thread = threading.Thread(target=page.parse, daemon=True)
        self.pages.append(page)
        page.thread.start()
        assert page.entered.wait(timeout=DEADLINE)
        return page

    def let_go(self, page):
        """Lets one parse go on and waits for its end."""
        page.go_on.set()
        page.thread.join(timeout=DEADLINE)
        assert not page.thread.is_alive()

    def finish(self):
        """Lets every parse go on and waits for their ends."""
        for page in self.pages:
            page.go_on.set()
        for page in self.pages:
            page.thread.join(timeout=DEADLINE)
        assert not any(page.thread.is_alive() for page in self.pages)


@pytest.fixture
def waiting(td):
    parses = Waiting(td)
    try:
        yield parses
    finally:
        parses.finish()


class Fork:
    """One child process made by os.fork(), which answers the test's questions over a pipe.

    The child writes each answer as it has it and leaves the process at once (os._exit), whatever
    happens; the parent reads the answers with a deadline and kills the child when it passes, so
    a child stuck in a lock fails the test with the answers it gave instead of hanging the
    suite."""

    def __init__(self):
        self.pid = None
        self.in_child = False
        self._read, self._write = os.pipe()

    def __call__(self):
        """Forks; true in the child."""
        with warnings.catch_warnings():
            # From Python 3.12 on, forking a process that has threads warns: that is the case
            # under test.
            warnings.simplefilter("ignore", DeprecationWarning)
            pid = os.fork()
        if pid == 0:
            self.in_child = True
            os.close(self._read)
            return True
        self.pid = pid
        os.close(self._write)
        return False

    def tell(self, name, value):
        """In the child: hands one answer to the parent."""
        os.write(self._write, (json.dumps([name, value]) + "\n").encode())

    def answer(self, **questions):
        """In the child: asks each question in turn, hands over each answer (or the error that
        stopped them), then ends the process."""
        try:
            for name, ask in questions.items():
                self.tell(name, ask())
        except BaseException as e:  # noqa: BLE001 - handed to the parent
            self.tell("error", repr(e))
        finally:
            os._exit(0)

    def answers(self):
        """In the parent: what the child answered before it ended or the deadline passed."""
        deadline = time.monotonic() + CHILD_DEADLINE
        data, ended = b"", False
        try:
            while not ended:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([self._read], [], [], left)[0]:
                    break
                chunk = os.read(self._read, 4096)
                data += chunk
                ended = not chunk
        finally:
            os.close(self._read)
            if not ended:
                os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        told = dict(json.loads(line) for line in data.decode().splitlines())
        told["ended"] = ended
        return told


def parse_document(doc):
    doc.parse()
    return len(doc.pages)


@pytest.mark.parametrize("enabled", [True, False])
@pytest.mark.parametrize("parses", [1, 2])
@needs_fork
def test_fork_while_other_threads_parse(td, collector, waiting, enabled, parses):
    """The child of a fork() made while other threads are inside a page's analysis has none of
    those threads: it starts with the collector as the program had set it before any parse
    paused it (the second of two parses found it paused already), and its analyses are not
    held up by the documents' locks those threads held."""
    collector(enabled)
    docs = [td.Document(pdfs.pages_pdf()) for _ in range(parses)]
    for doc in docs:
        waiting.start(doc)
    assert not gc.isenabled()
    fork = Fork()
    if fork():
        fork.answer(
            collector=gc.isenabled,
            parsed=lambda: [parse_document(doc) for doc in docs],
            collector_after_parse=gc.isenabled,
        )
    told = fork.answers()
    assert told.get("collector") is enabled, told
    assert told.get("parsed") == [2] * parses, (
        f"parse() in the child did not return within {CHILD_DEADLINE} s: {told}")
    assert told == {"collector": enabled, "parsed": [2] * parses,
                    "collector_after_parse": enabled, "ended": True}
    waiting.finish()
    assert gc.isenabled() is enabled
    assert [len(doc.pages) for doc in docs] == [0] * parses


@pytest.mark.parametrize("enabled", [True, False])
@needs_fork
def test_fork_without_a_parse_leaves_the_collector_alone(td, collector, enabled):
    """With no parse running, the child has the collector exactly as the parent has it."""
    collector(enabled)
    doc = td.Document(pdfs.pages_pdf())
    doc.parse()
    fork = Fork()
    if fork():
        fork.answer(collector=gc.isenabled, parsed=lambda: parse_document(doc))
    assert fork.answers() == {"collector": enabled, "parsed": 4, "ended": True}
    assert gc.isenabled() is enabled


@pytest.mark.parametrize("enabled", [True, False])
@needs_fork
def test_fork_inside_a_parse(td, collector, enabled):
    """A fork() made by the analysis itself (a page's override): the child goes on with the
    parse, with the collector as the program had set it; the end of the parse it inherited
    leaves the collector alone, and later parses pause and restore it as usual."""
    collector(enabled)
    doc = td.Document(pdfs.pages_pdf())
    fork = Fork()

    class Forking(td.Page):
        def _split_columns(self, base):
            if fork():
                fork.tell("collector", gc.isenabled())
            return super()._split_columns(base)

    page = Forking(doc, 0, 0, 0, 595, 842)

    def run():
        try:
            page.parse()
        finally:
            if fork.in_child:
                fork.answer(
                    parsed_page=lambda: len(page.meta_list),
                    collector_after_page=gc.isenabled,
                    parsed=lambda: parse_document(doc),
                    collector_after_parse=gc.isenabled,
                )

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    thread.join(timeout=DEADLINE)
    assert not thread.is_alive()
    told = fork.answers()
    assert told == {"collector": enabled, "parsed_page": 1, "collector_after_page": enabled,
                    "parsed": 2, "collector_after_parse": enabled, "ended": True}
    assert gc.isenabled() is enabled and len(page.meta_list) == 1


def test_collector_stays_paused_until_the_last_parse_ends(td, collector, waiting):
    """Pauses of parses in several threads nest: the first parse to end leaves the collector
    off while another still runs, and the last gives back the state from before the first
    pause."""
    collector(True)
    first = waiting.start(td.Document(pdfs.pages_pdf()))
    second = waiting.start(td.Document(pdfs.pages_pdf()))
    waiting.let_go(first)
    assert first.meta_list and not gc.isenabled()
    waiting.let_go(second)
    assert second.meta_list and gc.isenabled()
