#!/usr/bin/env python3
"""Start-up of the running player under Xvfb: time from starting a saver
(/s) to the first picture on screen, read from GLIMMER_FRAME_LOG (the first
frame start or final publication), as the median of several runs.

    bench/startup.py [--build DIR] [--player FILE]... [--runs N] [--size WxH]
                     [--items N]...

With --screen it also reads a few pixels of the screen through Xlib until
the window shows something, and reports that time too: the frame log's line
is written when the first picture is handed to the window, which may come
before the window is mapped and painted.

With --session-bus the savers run on a D-Bus session bus of their own, as
in a desktop session. Without one (a bare Xvfb), Qt's accessibility asks
libdbus for the session bus when the window is shown, and libdbus starts
one for the display (dbus-launch), which takes about 20 ms of that showing.

It measures the demo saver (`glimmerbox build --demo`) and, for each
--items N, a saver of N copies of one 1920x1080 JPEG (default 1000). Each
--player (default: the build's) gets its own copy of every saver, and their
runs alternate, so that builds compare in the same run. Needs Xvfb and
ImageMagick.
"""
import argparse
import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def start_xvfb(size):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size + "x24", "-nolisten", "tcp"],
        pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = f.readline().strip()
    if not display:
        xvfb.kill()
        sys.exit("startup.py: Xvfb did not start")
    return xvfb, ":" + display


class ScreenProbe:
    """A few pixels of the X screen, read through Xlib (no extra packages)."""

    def __init__(self, display, size):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            sys.exit("startup.py: cannot open display %s" % display)
        self.root = self.x.XDefaultRootWindow(self.dpy)
        w, h = (int(v) for v in size.split("x"))
        self.points = [(w // 2, h // 2), (w // 4, h // 4), (3 * w // 4, h // 4), (w // 4, 3 * h // 4),
                       (3 * w // 4, 3 * h // 4)]

    def pixels(self):
        out = []
        for px, py in self.points:
            image = self.x.XGetImage(self.dpy, self.root, px, py, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
            out.append(self.x.XGetPixel(image, 0, 0) if image else None)
            if image:
                self.x.XDestroyImage(image)
        return out


def first_picture_ms(saver, env, log, probe=None, timeout=30.0):
    """(logged, on screen) ms from the start to the first picture; None where not seen."""
    if os.path.exists(log):
        os.remove(log)
    before = probe.pixels() if probe else None
    start = time.monotonic() * 1000.0  # the player logs CLOCK_MONOTONIC too
    player = subprocess.Popen([saver, "/s"], env=dict(env, GLIMMER_FRAME_LOG=log),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = None
    on_screen = None
    deadline = time.monotonic() + timeout
    while (shown is None or (probe and on_screen is None)) and time.monotonic() < deadline and player.poll() is None:
        time.sleep(0.002 if probe else 0.005)
        if probe and on_screen is None and probe.pixels() != before:
            on_screen = time.monotonic() * 1000.0 - start
        if shown is None and os.path.exists(log):
            with open(log) as f:
                line = f.readline().split()
            if len(line) == 2:
                shown = float(line[1]) - start
    player.send_signal(signal.SIGTERM)
    try:
        player.wait(10)
    except subprocess.TimeoutExpired:
        player.kill()
        player.wait()
    if probe:  # the screen as it was, for the next run
        deadline = time.monotonic() + 10
        while probe.pixels() != before and time.monotonic() < deadline:
            time.sleep(0.01)
    return shown, on_screen


def report(what, times):
    shown = sorted(t for t in times if t is not None)
    if not shown:
        return "%s: not seen" % what
    return "%s median %.1f ms (min %.1f, 90%% %.1f, max %.1f, %d/%d runs)" % (
        what, statistics.median(shown), shown[0], shown[(len(shown) * 9) // 10 - 1 if len(shown) >= 10 else -1],
        shown[-1], len(shown), len(times))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build")
    p.add_argument("--player", action="append")
    p.add_argument("--runs", type=int, default=7)
    p.add_argument("--size", default="1920x1080")
    p.add_argument("--items", type=int, action="append")
    p.add_argument("--picture", help="the JPEG the many-item savers repeat (default: one made here)")
    p.add_argument("--screen", action="store_true", help="also time the first change of the screen itself")
    p.add_argument("--session-bus", action="store_true", help="run the savers on a D-Bus session bus of their own")
    a = p.parse_args()
    tool = os.path.join(a.build, "tools/glimmerbox/glimmerbox")
    players = a.player or [os.path.join(a.build, "src/player/glimmerbox-player")]
    work = tempfile.mkdtemp(prefix="glimmer-startup-")
    xvfb = None
    bus = None
    try:
        picture = a.picture
        if picture is None:
            picture = os.path.join(work, "one.jpg")
            subprocess.run(["convert", "-size", "1920x1080", "gradient:#203060-#e0c080",
                            "-attenuate", "0.3", "+noise", "Gaussian", "-quality", "90", picture], check=True)
        kinds = [("demo", None)] + [("items%d" % n, n) for n in (a.items or [1000])]
        savers = {}  # (kind, player index) -> saver
        for kind, items in kinds:
            pics = os.path.join(work, "pics")
            if items is not None:
                os.makedirs(pics)
                for i in range(items):
                    os.link(picture, os.path.join(pics, "%05d.jpg" % i))
            for k, player in enumerate(players):
                saver = os.path.join(work, "%s-%d.scr" % (kind, k))
                source = ["--demo"] if items is None else [pics]
                subprocess.run([tool, "build"] + source + ["--stub", player, "-o", saver, "--store"], check=True,
                               stdout=subprocess.DEVNULL)
                savers[(kind, k)] = saver
            shutil.rmtree(pics, ignore_errors=True)
        xvfb, display = start_xvfb(a.size)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
        if a.session_bus:
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                   stdout=subprocess.PIPE, text=True)
            address = bus.stdout.readline().strip()
            if not address:
                sys.exit("startup.py: dbus-daemon did not start")
            env["DBUS_SESSION_BUS_ADDRESS"] = address
        log = os.path.join(work, "frames.log")
        probe = ScreenProbe(display, a.size) if a.screen else None
        for saver in savers.values():
            first_picture_ms(saver, env, log, probe)  # warms the file cache and the fonts
        for kind, _ in kinds:
            times = {k: [] for k in range(len(players))}
            for _ in range(a.runs):
                for k in range(len(players)):
                    times[k].append(first_picture_ms(savers[(kind, k)], env, log, probe))
            for k, player in enumerate(players):
                size_mb = os.path.getsize(savers[(kind, k)]) / 1e6
                what = "%s (%.1f MB) at %s, %s" % (kind, size_mb, a.size, player)
                print(report("%s: start-up to first picture" % what, [t[0] for t in times[k]]))
                if probe:
                    print(report("%s: start-up to the screen's first change" % what, [t[1] for t in times[k]]))
    finally:
        if bus is not None:
            bus.kill()
            bus.wait()
        if xvfb is not None:
            xvfb.kill()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
