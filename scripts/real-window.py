#!/usr/bin/python3
"""The real program's steps as the user meets them, beside bench_windows: build/bin/kivo started afresh on a copy
of the generated installation, on its own Xvfb with a window manager (openbox, where installed), each pass in a
program of its own. The clicks come from the click plan bench_windows writes (KIVO_BENCH_CLICK_PLAN): each one sent
through the X server (XTest) at the same point of the same window, and each timed step measured from the press
until the screen has not changed (Damage) for 150 ms. Prints the minimum and median of each step in milliseconds,
and with --bench the ratio to the benchmark's medians.

Needs Debian's xvfb, openbox and python3-xlib (scripts/install-deps.sh). Run it from the source folder after a build:
    scripts/real-window.py --passes 7 [--bench build/real-window-bench.json]
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

from Xlib import X, XK, display
from Xlib.ext import damage, xtest

# A step's screen has settled once it stayed the same this long; a program that computes before it paints shows
# nothing meanwhile, so the watch waits longer than the benchmark, which sees the program's events.
QUIET_S = 1.0
SCREEN = "1600x1000x24"


def windows_by_title(d):
    """Every window of the screen that has a title, with its title."""
    found = []
    stack = [d.screen().root]
    while stack:
        w = stack.pop()
        try:
            name = w.get_wm_name()
            children = w.query_tree().children
        except Exception:  # a window gone meanwhile
            continue
        if name:
            found.append((name if isinstance(name, str) else name.decode("latin-1"), w))
        stack.extend(children)
    return found


def find_window(d, title, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for name, w in windows_by_title(d):
            if name == title:
                try:
                    attributes = w.get_attributes()
                except Exception:
                    continue
                if attributes.map_state == X.IsViewable:
                    return w
        time.sleep(0.05)
    return None


class Screen:
    def __init__(self, name):
        self.d = display.Display(name)
        self.root = self.d.screen().root
        # The version is told before the extension's first request, or the server ignores them.
        self.d.damage_query_version()
        self.damage = self.root.damage_create(damage.DamageReportRawRectangles)
        self.d.sync()
        self.changed()

    def changed(self):
        """Whether the screen changed since the last call."""
        seen = False
        while self.d.pending_events():
            event = self.d.next_event()
            if event.type == self.d.extension_event.DamageNotify:
                seen = True
        return seen

    def click(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.flush()

    def key(self, name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.flush()

    def settle(self, started, limit=30.0):
        """Seconds from `started` to the screen's last change, once it stayed the same for QUIET_S."""
        last = None
        quiet_from = time.monotonic()
        while time.monotonic() - quiet_from < QUIET_S and time.monotonic() - started < limit:
            if self.changed():
                last = time.monotonic()
                quiet_from = last
            else:
                time.sleep(0.0002)
        return (last if last is not None else time.monotonic()) - started

    def shot(self, path):
        """The screen as a PNG."""
        geometry = self.root.get_geometry()
        width, height = geometry.width, geometry.height
        data = self.root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
        rows = b"".join(b"\0" + bytes(b for i in range(width) for b in (
            data[(y * width + i) * 4 + 2], data[(y * width + i) * 4 + 1], data[(y * width + i) * 4]))
            for y in range(height))

        def chunk(kind, body):
            return (len(body).to_bytes(4, "big") + kind + body
                    + zlib.crc32(kind + body).to_bytes(4, "big"))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", width.to_bytes(4, "big") + height.to_bytes(4, "big")
                                                 + bytes([8, 2, 0, 0, 0]))
                    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

    def point(self, window, x, y):
        at = window.translate_coords(self.root, 0, 0)
        return -at.x + x, -at.y + y


def read_plan(path):
    plan = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 4 and parts[1] != "trigger":
                plan.append((parts[0], parts[1], int(parts[2]), int(parts[3])))
            elif len(parts) >= 2 and parts[1] == "trigger":
                plan.append((parts[0], None, 0, 0))
    return plan


def one_pass(args, plan, number):
    work = tempfile.mkdtemp(prefix="kivo-real-")
    processes = []
    try:
        root = os.path.join(work, "root")
        shutil.copytree(args.fixtures, root, symlinks=True)
        # Everything on the same cores, as the benchmark's own X server is: a free display number, told by the
        # server itself.
        taskset = ["taskset", "-c", args.cpus] if args.cpus else []
        reading, writing = os.pipe()
        processes.append(subprocess.Popen(taskset + ["Xvfb", "-displayfd", str(writing), "-screen", "0", SCREEN, "-nolisten",
                                           "tcp"], pass_fds=[writing], stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL))
        os.close(writing)
        with os.fdopen(reading) as told:
            name = ":" + told.readline().strip()
        environment = dict(os.environ, DISPLAY=name, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=work)
        for _ in range(200):
            try:
                screen = Screen(name)
                break
            except Exception:
                time.sleep(0.05)
        else:
            raise RuntimeError("Xvfb did not start")
        if shutil.which("openbox"):
            processes.append(subprocess.Popen(taskset + ["openbox", "--sm-disable"], env=environment,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(0.5)
        processes.append(subprocess.Popen(taskset + [args.kivo, "--root", root], env=environment,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # The start-up's notice of limited rights, answered as the user does.
        box = find_window(screen.d, args.rights_box, timeout=60)
        if box is not None:
            screen.settle(time.monotonic(), limit=5)
            screen.key("Return")
        screen.settle(time.monotonic(), limit=10)
        times = {}
        for step, title, x, y in plan:
            if title is None:
                raise RuntimeError("the plan triggers a command without a button at step " + step)
            window = find_window(screen.d, title)
            if window is None:
                raise RuntimeError("no window '%s' at step %s" % (title, step))
            px, py = screen.point(window, x, y)
            screen.settle(time.monotonic(), limit=10)
            started = time.monotonic()
            screen.click(px, py)
            spent = screen.settle(started)
            if step != "-":
                times.setdefault(step, []).append(spent * 1000.0)
                if args.shots:
                    screen.shot(os.path.join(args.shots, "%d-%s.png" % (number, step)))
        return {step: values[0] for step, values in times.items()}
    finally:
        for process in reversed(processes):
            process.send_signal(signal.SIGKILL)
            process.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    # Stopped, a pass still ends its X server and program.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--passes", type=int, default=7)
    parser.add_argument("--cpus", default="0,1", help="taskset's CPU list for the program ('' for none)")
    parser.add_argument("--bench", help="bench_windows' JSON output to compare with")
    parser.add_argument("--rights-box", default="Limited rights: read only")
    parser.add_argument("--json", help="a file for every pass's milliseconds per step")
    parser.add_argument("--shots", help="a folder for a picture of the screen after each timed step")
    args = parser.parse_args()
    args.kivo = os.path.join(args.build, "bin", "kivo")
    args.fixtures = os.path.join(args.build, "fixtures", "base")
    plan_path = os.path.join(tempfile.gettempdir(), "kivo-click-plan-%d.tsv" % os.getpid())
    # The click plan of one pass of the benchmark on Xvfb.
    environment = dict(os.environ, KIVO_BENCH_CLICK_PLAN=plan_path, KIVO_BENCH_SMOKE="1")
    subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 " + SCREEN, os.path.join(args.build, "bench", "bench_windows"),
                    "--benchmark_filter=^BM_MainWindowRun9Steps/"], env=dict(environment, QT_QPA_PLATFORM="xcb"),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    plan = read_plan(plan_path)
    os.unlink(plan_path)
    figures = {}
    for number in range(args.passes):
        for step, ms in one_pass(args, plan, number).items():
            figures.setdefault(step, []).append(ms)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(figures, f, indent=1)
    bench = {}
    if args.bench:
        with open(args.bench, encoding="utf-8") as f:
            for run in json.load(f)["benchmarks"]:
                if "error_message" not in run:
                    bench.update({k[:-3]: v for k, v in run.items() if k.endswith("_ms") and not k.endswith("_cpu_ms")})
    print("%-28s %9s %9s %9s %7s" % ("step", "min ms", "median", "bench", "ratio"))
    for step, values in figures.items():
        median = statistics.median(values)
        line = "%-28s %9.1f %9.1f" % (step, min(values), median)
        if step in bench and bench[step] > 0:
            line += " %9.1f %7.2f" % (bench[step], median / bench[step])
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
