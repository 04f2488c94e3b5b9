#!/usr/bin/python3
"""Splash.exe end to end under Wine + Xvfb, one scenario per call:

    splash_wine_test.py <scenario> --splash Splash.exe --remote splash_remote.exe --out DIR

Runs inside scripts/wine/session.sh (WINEPREFIX and DISPLAY set). Each scenario works in a
fresh folder DIR/<scenario>; screenshots are left in DIR for people to look at.

The pictures come from the X windows a user's screen is made of, with no help from the program:
the splash's window for everything GDI draws (frame, still picture), and, for the animation,
the offscreen X window into which Wine renders OpenGL of a child window. Debian's Wine 8 loses
the copy from there to the screen, so on the X screen the panel stays black.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

HELP_TEXT = "\r\n".join([
    "brevon - SplashScreen",
    "",
    "Parameter:",
    " - log\t\tLegt eine Logdatei beim beenden an (splash.log)",
    " - nohidden\terstellt den dynamischen Hintergrund sichtbar (Attribute 'hidden' nicht gesetzt)",
    " - t=[xx]\txx ist die Zeit in Sekunden die bis zum autom. beenden gewartet wird",
    " - ?\t\truft diesen Dialog auf",
    " - help\t\truft diesen Dialog auf",
    "",
    "Have Fun",
    "R. Lindqvor",
])
TITLE = "brevon SplashScreen"
FILE_ATTRIBUTE_HIDDEN = 0x2
# Wine reports every regular file with the archive attribute; Windows would not after
# SetFileAttributes(HIDDEN), so that one bit is not held against the program.
FILE_ATTRIBUTE_ARCHIVE = 0x20

# The products that the maker's installers would have registered; Quarvis's text is the one its
# setup writes (main() fills in the build's version).
PRODUCTS = [
    ("HKCU", "BackupManager", "brevon Backup Manager 2.3"),
    ("HKLM", "QuarvisService", "Quarvis Service for Antivirus %s"),
]

# The splash window and its picture panel inside the six-pixel frame.
WINDOW_SIZE = (436, 256)
FRAME_WIDTH = 6
PANEL_SIZE = (WINDOW_SIZE[0] - 2 * FRAME_WIDTH, WINDOW_SIZE[1] - 2 * FRAME_WIDTH)
# Wine keeps the offscreen GL window at -1,-1, so a capture lacks its first row and column.
GL_CAPTURE_SIZE = (PANEL_SIZE[0] - 1, PANEL_SIZE[1] - 1)

START_LINES = [r"Programmstart: \S.*"]
ANIMATED_START = [
    r"SplashScrenn Background wird erstellt\.\.\.",
    r"Registry wird gelesen\.\.\.",
    r"Installierte Anwendung \[1\]: brevon Backup Manager 2\.3",
    r"Installierte Anwendung \[2\]: Quarvis Service for Antivirus %s",
    r"OpenGL wird initialisiert\.\.\. \[O\.K\.\]",
    r"GL_ARB_multitexture-Unterstützung wird überprüpft\.\.\. \[O\.K\.\]",
    r"SplashScreen Background wird geladen\.\.\.",
    r"Anwendungsaktionen \(Minimize, Restore\) werden gesetzt\.\.\.",
    r"Timer werden gestartet\.\.\.",
    r"Anwendung wird angezeigt \(onShow\)\.\.\.",
    r"Animation wird gestartet\.\.\.",
]
END_LINES = [
    r"Programmende: \S.*",
    r"Anwendung wird geschlossen\.\.\. \[\S.*\]",
]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def poll(attempt, seconds, what):
    """The first true result of attempt(), tried until the deadline: Wine through qemu on a busy
    machine takes seconds for what takes milliseconds natively. what names the awaited event; a
    function gives the text at the deadline."""
    deadline = time.monotonic() + seconds
    while True:
        result = attempt()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise Failure(f"{what() if callable(what) else what} within {seconds} s")
        time.sleep(0.2)


def picture_drawn(pixels):
    red, _, blue = channel_means(pixels)
    return blue > 80 and blue > red + 40


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Session:
    def __init__(self, options, scenario):
        self.splash = options.splash
        self.remote_exe = options.remote
        self.out = options.out
        self.work = os.path.join(options.out, scenario)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)

    def start(self, *arguments, env=None):
        environment = dict(os.environ, **(env or {}))
        return subprocess.Popen(["timeout", "120", "wine", self.splash, *arguments],
                                cwd=self.work, env=environment,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def remote(self, *arguments, timeout=60):
        result = subprocess.run(["timeout", str(timeout), "wine", self.remote_exe, *arguments],
                                cwd=self.work, capture_output=True)
        return result.returncode, result.stdout.decode("utf-8", "replace").replace("\r", "")

    def window_rect(self, timeout_ms=20000):
        code, output = self.remote("window", "TmForm", str(timeout_ms))
        check(code == 0, "the splash window did not appear")
        return [int(value) for value in output.split()]

    def watch(self, file_name, timeout_ms=20000):
        """Starts waiting for the window before the splash starts, so that the answer comes
        within 50 ms of the window appearing even when starting a Wine process is slow."""
        command = ["timeout", "60", "wine", self.remote_exe, "running", "TmForm", str(timeout_ms),
                   windows_path(os.path.join(self.work, file_name))]
        watcher = subprocess.Popen(command, cwd=self.work, stdout=subprocess.PIPE)
        ready = watcher.stdout.readline().decode("utf-8", "replace").strip()
        check(ready == "ready", "the window watcher did not start")
        return watcher

    @staticmethod
    def watched(watcher):
        """The window's rectangle and the file's attributes (None: missing) seen by watch."""
        output = watcher.communicate(timeout=90)[0].decode("utf-8", "replace")
        check(watcher.returncode == 0, "the splash window did not appear")
        rect_line, attributes = output.replace("\r", "").strip().split("\n")
        rect = [int(value) for value in rect_line.split()]
        return rect, None if attributes == "missing" else int(attributes, 16)

    def settled_rect(self, timeout=30):
        """The window's rectangle once it has its final size: the watcher answers as soon as the
        window exists, which through qemu can be before Windows has sized it."""
        deadline = time.monotonic() + timeout
        rect = self.window_rect()
        while tuple(rect[2:]) != WINDOW_SIZE and time.monotonic() < deadline:
            time.sleep(0.2)
            rect = self.window_rect()
        return rect

    def screenshot(self, rect, name, timeout=30):
        """The splash's own X window, found by the rectangle Windows reports for it (Wine may
        place it there a moment after Windows reports it)."""
        deadline = time.monotonic() + timeout
        while True:
            matches = [window for window in x_windows()
                       if window.top_level and list(window.absolute) == list(rect)]
            if len(matches) == 1 or time.monotonic() >= deadline:
                break
            time.sleep(0.2)
        others = [window.absolute for window in x_windows() if window.top_level
                  and window.size != (1, 1)]
        check(len(matches) == 1,
              f"{len(matches)} top-level X windows at {rect}, expected 1 (others: {others})")
        return capture(matches[0].id, os.path.join(self.out, name))

    def log_lines(self):
        path = os.path.join(self.work, "splash.log")
        check(os.path.exists(path), "splash.log was not written")
        with open(path, "rb") as file:
            data = file.read()
        check(data.endswith(b"\r\n"), "splash.log does not end with CR LF")
        check(b"\n" not in data.replace(b"\r\n", b""), "splash.log has a bare line feed")
        return data.decode("cp1252").split("\r\n")[:-1]


class XWindow:
    def __init__(self, window_id, size, position, absolute, parent, top_level):
        self.id = window_id
        self.size = size            # (width, height)
        self.position = position    # (x, y) in the parent
        self.absolute = absolute    # (x, y, width, height) on the screen
        self.parent = parent        # XWindow, None for the root's children
        self.top_level = top_level


TREE_LINE = re.compile(r"^( +)(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+) +\+(-?\d+)\+(-?\d+)$")


def x_windows():
    """Every window of the display, from xwininfo's tree (children indented below parents)."""
    # xwininfo gives up when a window goes away while it walks the tree: then it asks again.
    for _ in range(10):
        listing = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, timeout=30)
        if listing.returncode == 0:
            break
        time.sleep(0.1)
    check(listing.returncode == 0, "xwininfo cannot read the window tree")
    tree = listing.stdout.decode("utf-8", "replace")
    windows = []
    ancestors = []  # (indentation, XWindow) of the lines above that are still open
    for line in tree.splitlines():
        match = TREE_LINE.match(line)
        if not match:
            continue
        indentation = len(match[1])
        while ancestors and ancestors[-1][0] >= indentation:
            ancestors.pop()
        width, height, x, y, absolute_x, absolute_y = (int(value) for value in match.groups()[2:])
        parent = ancestors[-1][1] if ancestors else None
        window = XWindow(match[2], (width, height), (x, y), (absolute_x, absolute_y, width, height),
                         parent, parent is None)
        windows.append(window)
        ancestors.append((indentation, window))
    return windows


def gl_panel_window(timeout=30):
    """Wine's offscreen window holding the panel's OpenGL frames: of the panel's exact size, a
    child of a 1x1 window at -1,-1 (Wine's holder of offscreen windows)."""
    deadline = time.monotonic() + timeout
    while True:
        matches = [window for window in x_windows()
                   if window.size == PANEL_SIZE and window.parent is not None
                   and window.parent.size == (1, 1) and window.parent.position == (-1, -1)]
        if len(matches) == 1:
            return matches[0].id
        check(len(matches) < 2, f"{len(matches)} offscreen GL windows of the panel's size")
        check(time.monotonic() < deadline,
              "no offscreen GL window of the panel's size (is libxcomposite1:i386 installed?)")
        time.sleep(0.2)


def capture(window_id, path):
    # import waits for a mouse click to pick a window when the id has gone meanwhile.
    try:
        taken = subprocess.run(["import", "-window", window_id, path], capture_output=True,
                               timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure(f"X window {window_id} went away before it was captured")
    check(taken.returncode == 0, f"cannot capture X window {window_id}: {taken.stderr.decode()}")
    return path


def capture_gl_frame(path):
    """Asks for the offscreen window anew each time: Wine may replace it, e.g. on a resize."""
    return capture(gl_panel_window(), path)


def wait_exit(process, seconds):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        raise Failure(f"Splash.exe did not end within {seconds} s")


def expect_lines(lines, patterns):
    """The log holds exactly these lines, in this order."""
    shown = "\n".join(lines)
    check(len(lines) == len(patterns),
          f"expected {len(patterns)} log lines, got {len(lines)}:\n{shown}")
    for number, (line, pattern) in enumerate(zip(lines, patterns), 1):
        check(re.fullmatch(pattern, line), f"log line {number} is {line!r}, expected {pattern}")


def parse_ppm(data, name):
    """Width, height and RGB bytes of a binary PPM with a 255 maximum. Exactly one blank ends
    the header: the pixels may begin with bytes that read as blanks."""
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    check(header is not None, name + " is no binary PPM with a 255 maximum")
    width, height, pixels = int(header[1]), int(header[2]), data[header.end():]
    check(len(pixels) == width * height * 3, name + " is cut short")
    return width, height, pixels


def screenshot_ppm(path):
    converted = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True)
    return parse_ppm(converted.stdout, path)


def channel_means(pixels):
    count = len(pixels) // 3
    return [sum(pixels[channel::3]) / count for channel in range(3)]


def check_picture_drawn(pixels, name):
    """Not black, and the blue water picture dominates."""
    red, green, blue = channel_means(pixels)
    check(blue > 80, f"{name}: mean blue {blue:.0f}, the picture is not drawn")
    check(blue > red + 40, f"{name}: not the blue background (mean RGB {red:.0f} {green:.0f} {blue:.0f})")


def check_frame_drawn(window, name):
    """The six-pixel blue frame around the panel is drawn (the panel itself is left out: under
    Debian's Wine the screen shows it black while OpenGL draws it)."""
    width, height, pixels = window
    check((width, height) == WINDOW_SIZE, f"{name} is {width} x {height}")
    ring = bytearray()
    for row in range(height):
        inside = FRAME_WIDTH <= row < height - FRAME_WIDTH
        columns = [(0, FRAME_WIDTH), (width - FRAME_WIDTH, width)] if inside else [(0, width)]
        for first, last in columns:
            ring += pixels[(row * width + first) * 3:(row * width + last) * 3]
    red, green, blue = channel_means(ring)
    check(blue > 150 and blue > red + 80,
          f"{name}: the frame is not drawn (mean RGB {red:.0f} {green:.0f} {blue:.0f})")


def changed_fraction(first, second):
    check(len(first) == len(second), "frames of different size")
    changed = sum(1 for index in range(0, len(first), 3) if first[index:index + 3] != second[index:index + 3])
    return changed / (len(first) // 3)


def check_text_inside_picture(path):
    """The product list (white text on the blue picture, from x = 123 on) ends before the
    picture's right edge: no bright pixel in its last ten columns next to the list, which the
    water panel does not show."""
    with open(path, "rb") as f:
        data = f.read()
    offset, width, height = (int.from_bytes(data[at:at + 4], "little", signed=True)
                             for at in (10, 18, 22))
    stride = (width * 3 + 3) & ~3
    bright = []
    for y in range(20, min(90, abs(height))):
        row = offset + (abs(height) - 1 - y) * stride if height > 0 else offset + y * stride
        for x in range(width - 10, width):
            blue, green, red = data[row + 3 * x:row + 3 * x + 3]
            # The blue picture's red stays below 50 there; white text, even its softened
            # edge, is well above.
            if red > 80:
                bright.append((x, y))
    check(not bright, f"the product list runs into the picture's edge at {bright[:5]}")


def registry(*arguments):
    subprocess.run(["timeout", "60", "wine", "reg", *arguments], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def register_products():
    # /reg:32: the program reads the 32-bit view of HKEY_LOCAL_MACHINE, as the 32-bit installers
    # write it (for a 64-bit test build as well).
    for root, key, description in PRODUCTS:
        registry("add", f"{root}\\Software\\brevon\\{key}", "/v", "SplashDesc", "/d",
                 description, "/f", "/reg:32")


def remove_products():
    for root in ("HKCU", "HKLM"):
        subprocess.run(["timeout", "60", "wine", "reg", "delete", f"{root}\\Software\\brevon",
                        "/f", "/reg:32"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# --- scenarios -------------------------------------------------------------------------------

def scenario_timed_run(session):
    """-t=15 -log: animates, hides its background file while running, ends by itself with 0.
    (Fifteen seconds leave room for the two animation frames taken 2.5 s apart, even where every
    Wine process starts slowly and OpenGL renders slowly, as through qemu on a busy machine.)"""
    register_products()
    try:
        watcher = session.watch("brevon.bmp")
        started = time.monotonic()
        process = session.start("-t=15", "-log")
        _, attributes = session.watched(watcher)
        rect = session.settled_rect()
        check(tuple(rect[2:]) == WINDOW_SIZE,
              f"window size {rect[2]} x {rect[3]}, expected {WINDOW_SIZE[0]} x {WINDOW_SIZE[1]}")
        check(attributes is not None, "brevon.bmp does not exist while the splash runs")
        check_text_inside_picture(os.path.join(session.work, "brevon.bmp"))
        check((attributes & ~FILE_ATTRIBUTE_ARCHIVE) == FILE_ATTRIBUTE_HIDDEN,
              f"brevon.bmp attributes {attributes:#x}, expected hidden alone")
        # The animation starts 0.2 s after the window; random drops fall about every 0.5 s.
        gl_panel_window()
        window = screenshot_ppm(session.screenshot(rect, "splash-window.png"))
        first_file = os.path.join(session.out, "splash-frame1.png")
        first = poll(lambda: drawn_frame(first_file), 10, "no drawn frame of the water")
        # Under Wine most of a frame's time goes to the message pumping, which the ripples' clock
        # does not count, so the water may need seconds to move visibly: frames are taken until
        # one differs, while the splash still runs.
        second_file = os.path.join(session.out, "splash-frame2.png")
        second = poll(lambda: moved_frame(second_file, first), 10,
                      "no movement of the water between two frames")
        code = wait_exit(process, 60)
        elapsed = time.monotonic() - started
    finally:
        remove_products()
    check(code == 0, f"exit code {code}, expected 0")
    check(elapsed >= 15, f"ended after {elapsed:.1f} s, before its close time")
    check(not os.path.exists(os.path.join(session.work, "brevon.bmp")),
          "brevon.bmp is left behind")
    expect_lines(session.log_lines(),
                 START_LINES + [r"Param \[1\]: -t=15", r"Param \[2\]: -log"] + ANIMATED_START
                 + END_LINES)

    check_frame_drawn(window, "the window")
    # The water moves: two frames of the running animation differ, and both show the picture.
    for number, (width, height, pixels) in enumerate((first, second), 1):
        check((width, height) == GL_CAPTURE_SIZE, f"frame {number} is {width} x {height}")
        check_picture_drawn(pixels, f"frame {number}")


# Water at rest shows the picture unchanged, so frames without moving ripples are equal. The
# ripples advance by the measured rendering time only; under Wine most of a frame's time goes to
# the message pumping, so the rings grow slowly and a fresh drop changes a few hundred pixels at
# first: 0.2 % (about 200 pixels) separates that from no motion at all.
MOVED_FRACTION = 0.002


def drawn_screenshot(session, rect, name):
    """The path of a screenshot of the window that shows the picture, or None."""
    path = session.screenshot(rect, name)
    return path if picture_drawn(screenshot_ppm(path)[2]) else None


def drawn_frame(path):
    """A frame of the panel that shows the picture, or None."""
    frame = screenshot_ppm(capture_gl_frame(path))
    return frame if picture_drawn(frame[2]) else None


def moved_frame(path, earlier):
    """A frame that differs from the earlier one as moving water does, or None."""
    frame = screenshot_ppm(capture_gl_frame(path))
    if len(frame[2]) != len(earlier[2]):
        return frame  # the size check of the caller says what is wrong
    return frame if changed_fraction(earlier[2], frame[2]) > MOVED_FRACTION else None


def scenario_still_picture(session):
    """Without GL_ARB_multitexture: the still picture, a visible background file, no motion."""
    key = "HKCU\\Software\\Wine\\OpenGL"
    registry("add", key, "/v", "DisabledExtensions", "/d", "GL_ARB_multitexture", "/f")
    try:
        watcher = session.watch("brevon.bmp")
        process = session.start("-t=8", "-log", "-nohidden")
        _, attributes = session.watched(watcher)
        rect = session.settled_rect()
        check(attributes is not None and not attributes & FILE_ATTRIBUTE_HIDDEN,
              f"brevon.bmp should exist and be visible with -nohidden (attributes {attributes})")
        first = poll(lambda: drawn_screenshot(session, rect, "splash-still.png"), 10,
                     "no still picture drawn")
        # Three more, one after the other: the span grows with the machine's load as the water's
        # own pace would.
        later = [session.screenshot(rect, f"splash-still-later{number}.png")
                 for number in range(1, 4)]
        code = wait_exit(process, 60)
    finally:
        subprocess.run(["timeout", "60", "wine", "reg", "delete", key, "/v", "DisabledExtensions",
                        "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(code == 0, f"exit code {code}, expected 0")
    expect_lines(session.log_lines(),
                 START_LINES + [r"Param \[1\]: -t=8", r"Param \[2\]: -log", r"Param \[3\]: -nohidden",
                                r"SplashScrenn Background wird erstellt\.\.\.",
                                r"Registry wird gelesen\.\.\.",
                                r"Installierte Anwendung \[0\]: Keine installierten Anwendungen gefunden\.",
                                r"Installierte Anwendung \[1\]: Keine installierten Anwendungen gefunden\.",
                                r"OpenGL wird initialisiert\.\.\. \[O\.K\.\]",
                                r"GL_ARB_multitexture-Unterstützung wird überprüpft\.\.\. \[fehlgeschlagen\]",
                                r"\"Water\"-Animation wird nicht unterstützt\.\.\.",
                                r"\"Fester\" SplashScreen Background wird gesetzt\.\.\.",
                                r"Anwendung wird angezeigt \(onShow\)\.\.\."] + END_LINES)
    _, _, still = screenshot_ppm(first)
    check_picture_drawn(still, "still picture")
    for path in later:
        check(screenshot_ppm(path)[2] == still, "the still picture moved")


def scenario_help(session):
    """-log /?: the help box, exit code 1, no window; the log ends after the two parameters."""
    process = session.start("-log", "/?")
    code, output = session.remote("box", TITLE, "20000")
    check(code == 0, "the help box did not appear")
    lines = output.rstrip("\n").split("\n")
    check(lines[0] == "button: OK", f"help box button {lines[0]!r}")
    shown = "\n".join(lines[1:])
    check(shown == HELP_TEXT.replace("\r\n", "\n"), f"help text differs:\n{shown}")
    check(wait_exit(process, 30) == 1, "exit code is not 1 after the help box")
    expect_lines(session.log_lines(),
                 START_LINES + [r"Param \[1\]: -log", r"Param \[2\]: /\?", END_LINES[1]])
    check(not os.path.exists(os.path.join(session.work, "brevon.bmp")), "brevon.bmp was made")


def scenario_invalid_close_time(session):
    """-log -t=abc: the toolkit's error box, then the bare window, which Esc closes with 0."""
    process = session.start("-log", "-t=abc")
    code, output = session.remote("box", TITLE, "20000")
    check(code == 0, "the error box did not appear")
    check("'abc' ist kein gültiger Integerwert." in output, f"error box says {output!r}")
    rect = session.settled_rect()
    session.screenshot(rect, "splash-after-error.png")
    # No close time was set: the window must still be there after the 2 s it would have had.
    # (A span the program defines, not a guess at how long something takes.)
    time.sleep(2.5)
    check(session.remote("window", "TmForm", "100")[0] == 0, "the window closed on its own")
    check(session.remote("key", "TmForm", str(0x1B))[0] == 0, "could not send Esc")
    check(wait_exit(process, 30) == 0, "exit code is not 0 after Esc")
    expect_lines(session.log_lines(),
                 START_LINES + [r"Param \[1\]: -log", r"Param \[2\]: -t=abc",
                                r"Anwendung wird angezeigt \(onShow\)\.\.\."] + END_LINES)


def scenario_minimize_restore(session):
    """Minimising the application stops the animation, restoring starts it again."""
    watcher = session.watch("brevon.bmp")
    # Long enough for the remote calls below even where each Wine process starts slowly.
    process = session.start("-t=20", "-log")
    session.watched(watcher)
    # The animation runs once the panel's water moves (the log is only complete at the end; the
    # OpenGL panel itself is there before the animation starts).
    first_file = os.path.join(session.out, "minimize-frame1.png")
    first = poll(lambda: drawn_frame(first_file), 20, "no drawn frame of the water")
    poll(lambda: moved_frame(os.path.join(session.out, "minimize-frame2.png"), first), 20,
         "the water does not move before minimising")
    check(session.remote("syscommand", "TApplication", "minimize")[0] == 0, "minimise failed")
    poll(lambda: session.remote("window", "TmForm", "100")[0] != 0, 20,
         "the window stays visible while minimised")
    check(session.remote("syscommand", "TApplication", "restore")[0] == 0, "restore failed")
    check(session.remote("window", "TmForm", "5000")[0] == 0, "the window did not come back")
    check(wait_exit(process, 60) == 0, "exit code is not 0")
    lines = session.log_lines()
    tail = lines[-5:]
    expected = [r"Animation wird gestartet\.\.\.",
                r"Anwendung wird minimiert\.\.\. \[\S.*\]",
                r"Anwendung wird wieder hergestellt\.\.\. \[\S.*\]"] + END_LINES
    expect_lines(tail, expected)


def scenario_f1_still_picture(session):
    """F1 lays the still picture over the running water, once per press; without the background
    file it ends the program at once with exit code 1 and no message."""
    watcher = session.watch("brevon.bmp")
    process = session.start("-t=20", "-log", "-nohidden")
    session.watched(watcher)
    # F1 goes over running water: the animation starts on a timer after the window shows, and an
    # F1 before it would end the run before the animation's log line (the log is complete only at
    # the end, so the moving water tells that it runs).
    first_file = os.path.join(session.out, "f1-frame1.png")
    first = poll(lambda: drawn_frame(first_file), 20, "no drawn frame of the water")
    poll(lambda: moved_frame(os.path.join(session.out, "f1-frame2.png"), first), 20,
         "the water does not move before F1")
    for _ in range(2):
        check(session.remote("key", "TmForm", str(0x70))[0] == 0, "could not send F1")
    counted = []

    def two_pictures():
        code, output = session.remote("count", "TmForm", "TImage")
        counted.append(output.strip() if code == 0 else f"exit code {code}")
        return counted[-1] == "2"
    poll(two_pictures, 20, lambda: f"two still pictures after F1 twice (counted {counted})")

    os.remove(os.path.join(session.work, "brevon.bmp"))
    check(session.remote("key", "TmForm", str(0x70))[0] == 0, "could not send F1")
    check(wait_exit(process, 30) == 1, "exit code is not 1 after F1 without the background file")
    # An orderly end without a close: no "Programmende" line.
    expect_lines(session.log_lines()[-2:], [r"Animation wird gestartet\.\.\.", END_LINES[1]])


SCENARIOS = {
    "timed-run": scenario_timed_run,
    "still-picture": scenario_still_picture,
    "help": scenario_help,
    "invalid-close-time": scenario_invalid_close_time,
    "minimize-restore": scenario_minimize_restore,
    "f1-still-picture": scenario_f1_still_picture,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--splash", required=True)
    parser.add_argument("--remote", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--version", required=True, help="the version the setup writes")
    options = parser.parse_args()
    global PRODUCTS, ANIMATED_START
    PRODUCTS = [(root, key, text.replace("%s", options.version)) for root, key, text in PRODUCTS]
    ANIMATED_START = [line.replace("%s", re.escape(options.version)) for line in ANIMATED_START]
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        sys.exit("run the Wine tests inside scripts/wine/session.sh (no WINEPREFIX or DISPLAY)")
    try:
        SCENARIOS[options.scenario](Session(options, options.scenario))
    except Failure as failure:
        sys.exit(f"FAIL {options.scenario}: {failure}")
    print(f"ok {options.scenario}")


if __name__ == "__main__":
    main()
