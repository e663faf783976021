#!/usr/bin/env python3
"""End-to-end runs: pelago-player on a package built by pelago-content, against nginx on
loopback (two download lines, the version-control endpoint over HTTPS with a test CA).

    python3 tests/e2e/end_to_end.py --bin BUILD/bin --lib BUILD/lib [TestClass.test_name ...]
    python3 tests/e2e/end_to_end.py --list    # the case ids, which ctest makes one test each of
"""
import argparse
import contextlib
import ctypes
import ctypes.util
import glob
import http.server
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "demo"))
import sample_content as content  # noqa: E402

BIN = LIB = None
CDN = os.path.join(ROOT, "scripts", "cdn.sh")
MANIFEST = "ResourceManifest_hash.txt"
QUICK_MAIN = {"name": "Main", "objects": [
    {"name": "Ticks", "components": [{"type": "MbTickManager"}]},
    {"name": "Game", "components": [{"type": "DemoMainScene", "fields": {"quitAfterFrames": 3}}]}]}


def read_manifest(path):
    records = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 4:
                records[fields[0]] = (fields[1], fields[2], int(fields[3]))
    return records


class RequestGate:
    """The gate nginx asks before serving a request on the lines (scripts/cdn.sh, CDN_GATE): a
    request for a held path waits until the test releases it; every other one goes at once."""

    def __init__(self):
        self.changed = threading.Condition()
        self.held = set()
        self.asked = set()
        gate = self

        class Answer(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = urllib.parse.urlsplit(self.headers.get("X-Original-URI", "")).path
                with gate.changed:
                    gate.asked.add(path)
                    gate.changed.notify_all()
                    gate.changed.wait_for(lambda: path not in gate.held)
                try:
                    self.send_response(204)
                    self.end_headers()
                except OSError:
                    pass  # nginx gave up on a request whose client was killed

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Answer)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def hold(self, path):
        with self.changed:
            self.held.add(path)

    def release(self, path=None):
        with self.changed:
            self.held -= {path} if path else set(self.held)
            self.changed.notify_all()

    def was_asked(self, path):
        with self.changed:
            return path in self.asked

    def stop(self):
        self.release()
        self.server.shutdown()
        self.server.server_close()


class Server:
    """nginx serving two line folders and a configuration folder; the lines start as copies of
    the published CDN folder so a test may break one of them."""

    def __init__(self, work, limit_rate=None, gate=None):
        self.work = work
        self.line1 = os.path.join(work, "line1")
        self.line2 = os.path.join(work, "line2")
        self.config = os.path.join(work, "config-files")
        for line in (self.line1, self.line2):
            shutil.rmtree(line, ignore_errors=True)
            shutil.copytree(os.path.join(work, "cdn-files"), line)
        os.makedirs(self.config, exist_ok=True)
        env = dict(os.environ)
        if limit_rate:
            env["CDN_LIMIT_RATE"] = limit_rate
        if gate:
            env["CDN_GATE"] = str(gate.port)
        self.folder = os.path.join(work, "server")
        subprocess.run([CDN, "start", self.folder, self.line1, self.line2, self.config], check=True,
                       stdout=subprocess.DEVNULL, env=env)
        self.env = content.read_env(os.path.join(self.folder, "cdn.env"))

    def stop(self):
        subprocess.run([CDN, "stop", self.folder], check=False)

    def log(self):
        """(port, status, bytes, uri) of every request so far."""
        with open(self.env["ACCESS_LOG"], encoding="utf-8") as stream:
            return [fields for fields in (line.split() for line in stream) if len(fields) == 4]

    def requests(self):
        """(port, status, uri) of every request so far."""
        return [(fields[0], fields[1], fields[3]) for fields in self.log()]

    def port(self, line):
        return self.env["LINE1" if line == 1 else "LINE2"].rsplit(":", 1)[1]


class Client:
    """One installation: a data directory and a settings file of its own."""

    def __init__(self, work, package, server, name="client"):
        self.package = package
        self.data = os.path.join(work, name, "data")
        self.settings = os.path.join(work, name, "settings.json")
        self.env = dict(os.environ, PELAGO_EXTRA_CA=server.env["CA_FILE"])
        os.makedirs(os.path.dirname(self.data), exist_ok=True)

    def command(self, answers=(), extra=()):
        command = [os.path.join(BIN, "pelago-player"), self.package, "--headless", "--data-dir", self.data,
                   "--settings", self.settings, *extra]
        for answer in answers:
            command += ["--answer", answer]
        return command

    def run(self, answers=(), env=None, timeout=300):
        result = subprocess.run(self.command(answers), env=dict(self.env, **(env or {})), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=timeout, stdin=subprocess.DEVNULL)
        return result.returncode, result.stdout, result.stderr

    def kodex(self):
        return os.path.join(self.data, "assets", "Kodex")

    def journal_names(self):
        """Names the journal records as fetched and verified (the last complete line of a name wins)."""
        path = os.path.join(self.data, "tempKodexManifest.txt")
        if not os.path.isfile(path):
            return set()
        with open(path, encoding="utf-8", errors="replace") as stream:
            text = stream.read()
        states = {}
        for line in text[: text.rfind("\n") + 1].splitlines():
            fields = line.split("\t")
            if len(fields) == 3:
                states[fields[0]] = fields[2]
        return {name for name, state in states.items() if state in ("1", "2", "Add", "Update")}


class EndToEnd(unittest.TestCase):
    limit_rate = None
    extra_v2 = None
    # The main scene both published versions carry; None is the sample's own (demo/content/main).
    main_scene = QUICK_MAIN
    # Requests on the lines pass a RequestGate (self.gate), so a test can hold one back.
    gated = False

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="pelago-e2e-")
        os.chmod(cls.work, 0o755)
        content.code(cls.work, BIN, LIB, extra_v2=cls.extra_v2, main_scene=cls.main_scene)
        cls.gate = RequestGate() if cls.gated else None
        cls.server = Server(cls.work, cls.limit_rate, cls.gate)
        cls.v1 = read_manifest(os.path.join(cls.work, "cdn-files", "Kodex", "version_1", MANIFEST))
        cls.v2 = read_manifest(os.path.join(cls.work, "cdn-files", "Kodex", "version_2", MANIFEST))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        if cls.gate:
            cls.gate.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.name = self.id().rsplit(".", 1)[-1]
        self.first_request = len(self.server.requests())
        self.started = time.perf_counter()

    def tearDown(self):
        served = self.server.log()[self.first_request:]
        sent = sum(int(fields[2]) for fields in served)
        print(f"\n   measured: {len(served)} requests, {sent} bytes served, "
              f"{time.perf_counter() - self.started:.1f} s", file=sys.stderr)

    def make_package(self, lines=None, config_version=2, game_version=content.PACKAGE_VERSION, tag=""):
        out = os.path.join(self.work, f"{self.name}{tag}.pkg")
        return content.package(self.work, BIN, self.server.env, lines=lines, config_version=config_version,
                               out=out, game_version=game_version)

    def assert_entered(self, result, version):
        status, stdout, stderr = result
        self.assertEqual(status, 0, f"player failed:\n{stdout}\n{stderr[-4000:]}")
        self.assertIn(f"entered main scene, game version {version}", stdout)

    def assert_installed(self, client, manifest, finished=True):
        """Every file of the manifest is in P with the manifest's bytes. Only a file unchanged since
        the packaged version may be missing (the package's copy serves), and, when the update has
        not finished, a file not fetched yet."""
        for name, (_, digest, size) in manifest.items():
            path = os.path.join(client.kodex(), name)
            if not os.path.exists(path):
                packaged = name in self.v1 and self.v1[name][1] == digest
                self.assertTrue(packaged or not finished, f"{name} was never installed")
                continue
            self.assertEqual(os.path.getsize(path), size, name)
            self.assertEqual(content.md5_of(path), digest, name)

    def kodex_requests(self, since=0):
        return [uri for _, status, uri in self.server.requests()[since:] if "/Kodex/" in uri]

    @contextlib.contextmanager
    def published(self, cs_version):
        """The version-control document points at another Kodex version, then back at version 2."""
        lines = [self.server.env["LINE1"], self.server.env["LINE2"]]
        content.write_config(self.work, BIN, cs_version, lines)
        try:
            yield
        finally:
            content.write_config(self.work, BIN, 2, lines)

    def kill_when(self, client, ready, timeout=60):
        """Starts the client and kills it (SIGKILL) once ready() holds, the run ended or the
        timeout passed."""
        process = subprocess.Popen(client.command(), env=client.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        deadline = time.time() + timeout
        while not ready() and time.time() < deadline and process.poll() is None:
            time.sleep(0.05)
        process.send_signal(signal.SIGKILL)
        process.wait()

    def assert_only_v1_bytes(self, client):
        """Every file in P is a file of version 1 with its bytes."""
        for name in os.listdir(client.kodex()) if os.path.isdir(client.kodex()) else []:
            path = os.path.join(client.kodex(), name)
            if os.path.isfile(path):
                self.assertIn(name, self.v1, f"{name} of version 2 was left behind")
                self.assertEqual(content.md5_of(path), self.v1[name][1], name)

    @staticmethod
    def holds_bytes_of(client, name, manifest):
        """P holds name with the bytes the manifest lists (its size, then its MD5)."""
        path = os.path.join(client.kodex(), name)
        _, digest, size = manifest[name]
        return os.path.isfile(path) and os.path.getsize(path) == size and content.md5_of(path) == digest


def data_files(count, low, high, seed):
    rng = random.Random(seed)
    return {f"data/{index:04d}.bin": rng.randbytes(rng.randint(low, high)) for index in range(count)}


class UpdateFlow(EndToEnd):
    # A few megabytes besides the code, so the free-space check has whole mebibytes to count.
    extra_v2 = data_files(4, 512 << 10, 1 << 20, 11)
    # The sample's own main scene, with its lists and the headless tour through them.
    main_scene = None

    def assert_lists_recycle(self, result):
        """The game's log, once per second of its headless tour (a drag, a fling, a focus on entry
        1200 and a scroll to entry 1234): its list of 10,000 entries kept a handful of items alive
        and reused them while the entries shown moved far down, and its paged list ended on the
        page it was scrolled to."""
        _, _, stderr = result
        lines = [tuple(map(int, found)) for found in
                 re.findall(r"list: live (\d+), pooled (\d+), shown (\d+)\u2013(\d+)", stderr)]
        self.assertGreaterEqual(len(lines), 5, f"too few list lines in the game's log:\n{stderr[-4000:]}")
        for live, pooled, first, last in lines:
            self.assertLessEqual(live, 8, f"live items unbounded: {lines}")
            self.assertLessEqual(live + pooled, 12, f"items made instead of reused: {lines}")
            self.assertLess(last - first, live, f"more entries shown than items live: {lines}")
        self.assertGreater(lines[0][2], 0, f"the drag moved nothing: {lines}")
        # The scroll ends with entry 1234 at the top; the elastic edge's last spring may let the
        # entry before it peek in.
        self.assertIn(lines[-1][2], (1233, 1234), f"the scroll to entry 1234 ended elsewhere: {lines}")
        pages = re.findall(r"pages: page (\d+) shown of 36", stderr)
        self.assertTrue(pages and pages[-1] == "20", f"the paged list did not end on page 20: {pages}")

    def test_fresh_install_updates_and_the_second_run_enters_at_once(self):
        client = Client(self.work, self.make_package(), self.server, self.name)
        result = client.run()
        self.assert_entered(result, "2.0.0")
        self.assert_lists_recycle(result)
        self.assert_installed(client, self.v2)
        before = len(self.server.requests())
        self.assert_entered(client.run(), "2.0.0")
        self.assertEqual(self.kodex_requests(before), [], "an up-to-date client fetched files")

    def test_a_newer_build_of_the_package_wipes_and_seeds_again(self):
        client = Client(self.work, self.make_package(), self.server, self.name)
        self.assert_entered(client.run(), "2.0.0")
        marker = os.path.join(client.data, "left-by-the-old-build.txt")
        with open(marker, "w") as stream:
            stream.write("x")
        client.package = self.make_package(game_version="1.0.0+2", tag="-build2")
        before = len(self.server.requests())
        result = client.run()
        self.assert_entered(result, "2.0.0")
        self.assertFalse(os.path.exists(marker), "the persistent directory was not wiped")
        with open(os.path.join(client.data, "game_ver.txt"), encoding="utf-8") as stream:
            self.assertEqual(stream.read().strip(), "1.0.0+2")
        self.assertNotEqual(self.kodex_requests(before), [], "the wiped installation was not updated again")

    def test_line_1_refusing_connections_continues_on_line_2(self):
        with socket_port() as port:
            closed = f"localhost:{port}"
        client = Client(self.work, self.make_package(lines=[closed, self.server.env["LINE2"]]), self.server, self.name)
        status, stdout, stderr = client.run(answers=["继续"] + ["重试"] * 12)
        self.assert_entered((status, stdout, stderr), "2.0.0")
        self.assertIn("无法与蜥蜴列车站取得联系，请重新尝试", stdout)
        self.assert_installed(client, self.v2)

    def test_a_file_corrupted_on_line_1_only_is_fetched_from_line_2(self):
        name = "assembly-csharp.dll.bytes.dat"
        path = os.path.join(self.server.line1, "Kodex", "version_2", name)
        original = open(path, "rb").read()
        try:
            with open(path, "wb") as stream:
                stream.write(b"X" + original[1:])
            client = Client(self.work, self.make_package(), self.server, self.name)
            before = len(self.server.requests())
            status, stdout, stderr = client.run(answers=["重试"])
            self.assert_entered((status, stdout, stderr), "2.0.0")
            self.assertIn("列车资源下载失败，请重新尝试", stdout)
            self.assert_installed(client, self.v2)
            line2 = [uri for port, _, uri in self.server.requests()[before:] if port == self.server.port(2)]
            self.assertTrue(any(uri.endswith("/" + name) for uri in line2), line2)
        finally:
            with open(path, "wb") as stream:
                stream.write(original)

    def test_the_version_endpoint_down_asks_and_continues_once_it_is_back(self):
        package = self.make_package()
        config_files = sorted(glob.glob(os.path.join(self.server.config, "**", "*.json"), recursive=True))
        self.assertEqual(len(config_files), 1)
        hidden = config_files[0] + ".hidden"
        os.rename(config_files[0], hidden)
        client = Client(self.work, package, self.server, self.name)
        before = len(self.server.requests())
        process = subprocess.Popen(client.command(extra=["--answers-from-stdin"]), env=client.env, text=True,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        output = []
        reader = threading.Thread(target=lambda: output.extend(iter(process.stdout.readline, "")), daemon=True)
        reader.start()
        errors = []
        threading.Thread(target=lambda: errors.extend(iter(process.stderr.readline, "")), daemon=True).start()
        try:
            deadline = time.time() + 120
            while not any("无法与蜥蜴列车站中心取得联系" in line for line in output):
                self.assertIsNone(process.poll(), "".join(output) + "".join(errors[-50:]))
                self.assertLess(time.time(), deadline, "no retry dialog:\n" + "".join(output))
                time.sleep(0.05)
            config_requests = [uri for _, _, uri in self.server.requests()[before:] if uri.endswith(".json")]
            self.assertEqual(len(config_requests), 3, config_requests)
            os.rename(hidden, config_files[0])
            process.stdin.write("重试\n")
            process.stdin.flush()
            process.wait(timeout=120)
        finally:
            if process.poll() is None:
                process.kill()
            if os.path.exists(hidden):
                os.rename(hidden, config_files[0])
        reader.join(timeout=5)
        for stream in (process.stdin, process.stdout, process.stderr):
            stream.close()
        self.assert_entered((process.returncode, "".join(output), "".join(errors)), "2.0.0")

    def test_a_version_that_only_removes_files_removes_them(self):
        client = Client(self.work, self.make_package(), self.server, self.name)
        self.assert_entered(client.run(), "2.0.0")
        removed = [name for name in self.v2 if name.startswith("data/")]
        self.assertTrue(removed and all(os.path.isfile(os.path.join(client.kodex(), name)) for name in removed))
        # Version 3: version 2's files without the data files, nothing new to fetch.
        code_v3 = os.path.join(self.work, "code_v3")
        shutil.rmtree(code_v3, ignore_errors=True)
        shutil.copytree(os.path.join(self.work, "code_v2"), code_v3, ignore=shutil.ignore_patterns("data"))
        content.publish(self.work, BIN, 3, code_v3)
        for line in (self.server.line1, self.server.line2):
            shutil.copytree(os.path.join(self.work, "cdn-files", "Kodex", "version_3"),
                            os.path.join(line, "Kodex", "version_3"), dirs_exist_ok=True)
        before = len(self.server.requests())
        with self.published(3):
            self.assert_entered(client.run(), "2.0.0")
        fetched = [uri for uri in self.kodex_requests(before) if MANIFEST not in uri]
        self.assertEqual(fetched, [], "a version that only removes files fetched files")
        for name in removed:
            self.assertFalse(os.path.exists(os.path.join(client.kodex(), name)), f"{name} was left behind")
        local = read_manifest(os.path.join(client.data, "KodexManifest.txt"))
        self.assertEqual(sorted(local), sorted(name for name in self.v2 if name not in removed))

    def test_too_little_free_space_shows_the_storage_dialog(self):
        client = Client(self.work, self.make_package(), self.server, self.name)
        with small_tmpfs(client.data, "1m") as mounted:
            # Without a mount of its own the test falls back to the engine's free-space override.
            env = {} if mounted else {"PELAGO_FREE_SPACE_MIB": "0"}
            print(f"\n   free space: {'a 1 MiB tmpfs' if mounted else 'the engine override'}", file=sys.stderr)
            status, stdout, _ = client.run(answers=["确认"], env=env)
        self.assertIn("您的设备可用存储空间不足", stdout)
        self.assertEqual(status, 3, "quitting from the storage dialog ends with the status of a quit chosen in a dialog")
        self.assertNotIn("entered main scene", stdout)


class Interruptions(EndToEnd):
    # Slow lines, so a client stopped at a random moment is mostly stopped in mid-update.
    limit_rate = "128k"
    extra_v2 = data_files(300, 8 << 10, 32 << 10, 20261223)

    def test_killed_ten_times_in_mid_update_it_finishes_right_and_never_refetches_journaled_files(self):
        client = Client(self.work, self.make_package(), self.server, self.name)
        outside = self.snapshot_outside(client)
        rng = random.Random(7)
        journaled = set()
        for attempt in range(10):
            before = len(self.server.requests())
            process = subprocess.Popen(client.command(), env=client.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            # A random moment once this run has begun downloading (or has ended already).
            deadline = time.time() + 120
            while not self.kodex_requests(before) and process.poll() is None and time.time() < deadline:
                time.sleep(0.02)
            time.sleep(rng.uniform(0.0, 1.2))
            process.send_signal(signal.SIGKILL)
            process.wait()
            self.assertEqual(self.fetched(before, journaled), [], f"run {attempt} fetched journaled files again")
            self.assert_installed(client, self.v2_or_v1(client), finished=False)
            journaled |= client.journal_names()
        self.assertTrue(journaled, "no run was stopped in mid-update")
        before = len(self.server.requests())
        self.assert_entered(client.run(), "2.0.0")
        self.assertEqual(self.fetched(before, journaled), [], "the last run fetched journaled files again")
        self.assert_installed(client, self.v2)
        after = self.snapshot_outside(client)
        changed = sorted(path for path in outside.keys() | after.keys() if outside.get(path) != after.get(path))
        self.assertEqual(changed, [], "files outside the data directory changed")

    def test_rollback_after_an_interrupted_update_ends_with_exactly_the_old_bytes(self):
        client = Client(self.work, self.make_package(), self.server, self.name)
        self.kill_when(client, lambda: len(client.journal_names()) >= 5)
        self.assertTrue(client.journal_names(), "the interrupted run journaled nothing")
        with self.published(1):
            self.assert_entered(client.run(), "1.0.0")
        self.assert_only_v1_bytes(client)

    def test_an_unreadable_journal_and_local_manifest_are_set_aside_and_the_update_finishes(self):
        client = Client(self.work, self.make_package(), self.server, self.name)
        self.kill_when(client, lambda: len(client.journal_names()) >= 5)
        journal = os.path.join(client.data, "tempKodexManifest.txt")
        manifest = os.path.join(client.data, "KodexManifest.txt")
        with open(journal, "a", encoding="utf-8") as stream:
            stream.write("data/0000.bin\tAB\tFetched\n")
        with open(manifest, "w", encoding="utf-8") as stream:
            stream.write("main.dat\t1\tAB\t-3\n")
        status, stdout, stderr = client.run()
        self.assert_entered((status, stdout, stderr), "2.0.0")
        self.assertNotIn("无法与蜥蜴列车站取得联系", stdout)
        self.assertTrue(os.path.isfile(journal + ".unreadable"))
        with open(manifest + ".unreadable", encoding="utf-8") as stream:
            self.assertEqual(stream.read(), "main.dat\t1\tAB\t-3\n")
        self.assert_installed(client, self.v2)
        self.assertEqual(read_manifest(manifest), self.v2)

    def fetched(self, since, names):
        """Requests since `since` for files of `names` ("/Kodex/version_<V>/<name>")."""
        return [uri for uri in self.kodex_requests(since) if uri.split("/", 3)[-1] in names]

    def v2_or_v1(self, client):
        """Files in P are either still v1's (not yet replaced) or v2's verified bytes."""
        merged = {}
        for name, record in self.v2.items():
            path = os.path.join(client.kodex(), name)
            if os.path.exists(path) and name in self.v1 and content.md5_of(path) == self.v1[name][1]:
                merged[name] = self.v1[name]
            else:
                merged[name] = record
        return merged

    def snapshot_outside(self, client):
        state = {}
        for dirpath, _, files in os.walk(self.work):
            if dirpath.startswith(client.data) or dirpath.startswith(self.server.folder):
                continue
            for name in files:
                path = os.path.join(dirpath, name)
                if path == client.settings:
                    continue
                info = os.stat(path)
                state[path] = (info.st_size, info.st_mtime_ns)
        return state


class HeldRequests(EndToEnd):
    # Unthrottled lines whose requests pass the gate: a client is stopped between two given files.
    gated = True

    def test_rollback_after_a_kill_between_the_game_module_and_its_signature_enters_with_the_old_module(self):
        module = content.GAME_ASSEMBLY.lower()
        signature = module + ".sig"
        self.assertNotEqual(self.v1[signature][1], self.v2[signature][1])
        client = Client(self.work, self.make_package(), self.server, self.name)
        # Its signature is held back by the server, so the kill falls after the module's rename
        # into P and before the signature's.
        held = f"/Kodex/version_2/{signature}"
        self.gate.hold(held)
        try:
            self.kill_when(client, lambda: self.gate.was_asked(held) and self.holds_bytes_of(client, module, self.v2),
                           timeout=120)
        finally:
            self.gate.release(held)
        self.assertTrue(self.holds_bytes_of(client, module, self.v2), "the module of version 2 never reached P")
        self.assertTrue(self.gate.was_asked(held), "the signature of version 2 was never asked for")
        self.assertFalse(os.path.exists(os.path.join(client.kodex(), signature)), "the held signature reached P")
        with self.published(1):
            status, stdout, stderr = client.run()
            self.assert_entered((status, stdout, stderr), "1.0.0")
            self.assertNotIn("列车轨道检修失败，请重试", stdout)
            self.assert_only_v1_bytes(client)
            before = len(self.server.requests())
            self.assert_entered(client.run(), "1.0.0")
            self.assertEqual(self.kodex_requests(before), [], "a restart on the rolled-back version asked for files")
        self.assert_only_v1_bytes(client)


class SlowLines(EndToEnd):
    # Lines slowed by nginx's limit_rate and many files, so the download spans many frames.
    limit_rate = "64k"
    extra_v2 = data_files(40, 8 << 10, 24 << 10, 31)

    def test_the_bar_moves_through_several_values_during_a_slow_download(self):
        client = Client(self.work, self.make_package(), self.server, self.name)
        result = client.run()
        self.assert_entered(result, "2.0.0")
        percents = [int(match) for match in re.findall(r"^\[[#-]+\]\s+(\d+)%$", result[1], re.MULTILINE)]
        until_full = percents[: percents.index(100) + 1] if 100 in percents else percents
        self.assertEqual(until_full, sorted(until_full), f"the bar went back: {percents}")
        between = sorted(set(value for value in until_full if 0 < value < 100))
        self.assertGreaterEqual(len(between), 3, f"the bar hardly moved: {percents}")


class small_tmpfs:
    """A tmpfs of the given size mounted on path where this process may mount one (root, a mount
    namespace that allows it); the context's value says whether it is mounted."""

    def __init__(self, path, size):
        self.path, self.size, self.mounted = path, size, False

    def __enter__(self):
        os.makedirs(self.path, exist_ok=True)
        if os.geteuid() == 0 and shutil.which("mount"):
            result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={self.size},mode=0700", "tmpfs", self.path],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.mounted = result.returncode == 0
        return self.mounted

    def __exit__(self, *exc):
        if self.mounted:
            subprocess.run(["umount", "-l", self.path], check=False)


class socket_port:
    """A loopback port nothing listens on."""

    def __enter__(self):
        import socket
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        return self.socket.getsockname()[1]

    def __exit__(self, *exc):
        self.socket.close()


class Xvfb:
    """An X server of its own on a display number it finds free (-displayfd), stopped by its pid."""

    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x720x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as stream:
            # The server writes the number once it accepts clients; at its end the pipe closes.
            while not number.endswith(b"\n"):
                chunk = stream.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            self.__exit__()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.strip().decode()
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def pixels(self, x, y, width, height):
        """The screen's pixels in a rectangle as rows of (r, g, b), read with Xlib's XGetImage."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError(f"cannot open display {self.display}")
        try:
            all_planes, z_pixmap = 0xFFFFFFFF, 2
            image = x11.XGetImage(display, x11.XDefaultRootWindow(display), x, y, width, height, all_planes, z_pixmap)
            if not image:
                raise RuntimeError("XGetImage failed")
            rows = []
            for row in range(height):
                values = [x11.XGetPixel(image, column, row) for column in range(width)]
                rows.append([((v >> 16) & 255, (v >> 8) & 255, v & 255) for v in values])
            return rows
        finally:
            x11.XCloseDisplay(display)


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs xvfb and xdotool (scripts/setup.sh)")
class RealWindow(EndToEnd):
    """pelago-player's window on an X server of the test's own: a dialog drawn there is answered
    by a real pointer click."""

    ON_SCREEN = re.compile(r'on screen: dialog (button )?"([^"]*)" at (-?\d+),(-?\d+) (\d+)x(\d+)')

    def test_a_dialog_button_clicked_in_the_window_is_answered_and_the_game_is_entered(self):
        package = self.make_package()
        config_files = sorted(glob.glob(os.path.join(self.server.config, "**", "*.json"), recursive=True))
        self.assertEqual(len(config_files), 1)
        hidden = config_files[0] + ".hidden"
        client = Client(self.work, package, self.server, self.name)
        screenshot = os.path.join(self.work, f"{self.name}.png")
        command = [part for part in client.command(extra=["--verbose", "--screenshot", screenshot])
                   if part != "--headless"]
        with Xvfb() as x:
            env = dict(client.env, DISPLAY=x.display)
            env.pop("WAYLAND_DISPLAY", None)
            # On X11, SDL's D-Bus connection keeps memory to the end, and the fast unwinder cannot
            # trace it back to that library (whole stacks make the run crawl): leaks are checked
            # by the headless cases, which run the same code without a display.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
            os.rename(config_files[0], hidden)
            process = subprocess.Popen(command, env=env, text=True, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            output, errors = [], []
            readers = [threading.Thread(target=lambda: output.extend(iter(process.stdout.readline, "")), daemon=True),
                       threading.Thread(target=lambda: errors.extend(iter(process.stderr.readline, "")), daemon=True)]
            for reader in readers:
                reader.start()
            try:
                # The version endpoint refuses: the retry dialog opens in the window.
                deadline = time.time() + 120
                while not any('dialog button "重试"' in line for line in errors):
                    self.assertIsNone(process.poll(), "".join(output) + "".join(errors[-50:]))
                    self.assertLess(time.time(), deadline, "no retry dialog drawn:\n" + "".join(errors[-50:]))
                    time.sleep(0.05)
                drawn = {match[2] if match[1] else "": tuple(map(int, match.groups()[2:6]))
                         for match in map(self.ON_SCREEN.search, list(errors)) if match}
                self.assertIn("重试", drawn)
                self.assertIn("", drawn, "the dialog's own rectangle was not reported")
                window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(process.pid)],
                                        env=env, stdout=subprocess.PIPE, text=True, timeout=60, check=True)
                window_id = window.stdout.split()[0]

                # What a person sees: the dialog and its blue "重试" button, where the player drew them.
                bx, by, bw, bh = drawn["重试"]
                origin = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window_id], env=env,
                                        stdout=subprocess.PIPE, text=True, timeout=60, check=True).stdout
                geometry = dict(line.split("=", 1) for line in origin.split())
                wx, wy = int(geometry["X"]), int(geometry["Y"])
                button = x.pixels(wx + bx + 8, wy + by + 4, 20, 8)
                self.assertTrue(all(b > 180 and r < 100 for row in button for r, g, b in row),
                                f"the retry button's blue is not on screen: {button[0][:4]}")
                dx, dy, dw, dh = drawn[""]
                dialog = x.pixels(wx + dx, wy + dy, dw, dh)
                # A dark panel (not the black of an empty window) with white title, message and labels.
                panel = sum(1 for row in dialog for pixel in row if max(pixel) > 10)
                white = sum(1 for row in dialog for pixel in row if min(pixel) > 200)
                self.assertGreater(panel, dw * dh // 2, "the dialog's panel is not on screen")
                self.assertGreater(white, 500, "the dialog's texts are not on screen")

                os.rename(hidden, config_files[0])
                subprocess.run(["xdotool", "mousemove", "--window", window_id, str(bx + bw // 2), str(by + bh // 2),
                                "click", "1"], env=env, timeout=60, check=True)
                # A window's game runs until a person ends it: once it is entered, Ctrl-C does.
                deadline = time.time() + 180
                while not any("entered main scene" in line for line in output):
                    self.assertIsNone(process.poll(), "".join(output) + "".join(errors[-50:]))
                    self.assertLess(time.time(), deadline,
                                    "the click was not answered:\n" + "".join(output[-30:]) + "".join(errors[-60:]))
                    time.sleep(0.05)
                process.send_signal(signal.SIGINT)
                process.wait(timeout=120)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                if os.path.exists(hidden):
                    os.rename(hidden, config_files[0])
            for reader in readers:
                reader.join(timeout=10)
            process.stdout.close()
            process.stderr.close()
        self.assert_entered((process.returncode, "".join(output), "".join(errors)), "2.0.0")
        with open(screenshot, "rb") as stream:
            self.assertEqual(stream.read(8), b"\x89PNG\r\n\x1a\n")


def case_ids():
    """Every case as "TestClass.test_name", sorted by class and name."""
    def flatten(suite):
        for item in suite:
            if isinstance(item, unittest.TestSuite):
                yield from flatten(item)
            else:
                yield item
    suite = unittest.TestLoader().loadTestsFromModule(sys.modules[__name__])
    return [case.id().split(".", 1)[1] for case in flatten(suite)]


def main():
    global BIN, LIB
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true", help="print the case ids, one a line, and run nothing")
    parser.add_argument("--bin")
    parser.add_argument("--lib")
    args, rest = parser.parse_known_args()
    if args.list:
        print("\n".join(case_ids()))
        return
    if not args.bin or not args.lib:
        parser.error("--bin and --lib are required to run cases")
    BIN, LIB = os.path.abspath(args.bin), os.path.abspath(args.lib)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
