#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Helpers of the window's end-to-end test in a real X server:
#   cursor             prints a digest of the pointer's current cursor image (XFixes)
#   atspi-names        prints "role<TAB>name" of every object of the velquist
#                      application on the AT-SPI bus (a line break in a name
#                      as \n, a backslash as \\), or exits 3 if there is no bus;
#                      the role is the number of its AtspiRole value (43 for a
#                      push button), whose display name and enum nick differ
#                      between releases ("push button" in at-spi2-core 2.46 of
#                      Debian 12, "button" in 2.56 of Debian 13)
#   atspi-focused      prints "role<TAB>name" of the velquist objects whose state is
#                      focused (escaped as above)
#   atspi-focus-log F  appends "role<TAB>name" to F for each focus event of velquist
#                      (object:state-changed:focused gained) until it is killed
#   folder DIR N F     writes N small archives and one whose dex yields F findings
import ctypes
import hashlib
import os
import struct
import sys
import zipfile


def cursor():
    class Image(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                    ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                    ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                    ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    xfixes = ctypes.cdll.LoadLibrary("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(Image)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    image = xfixes.XFixesGetCursorImage(display).contents
    pixels = ctypes.string_at(image.pixels, image.width * image.height * ctypes.sizeof(ctypes.c_ulong))
    print(hashlib.sha1(pixels).hexdigest(), image.width, image.height)


def registry():
    try:
        import pyatspi
        return pyatspi, pyatspi.Registry.getDesktop(0)
    except Exception as e:  # no bus, no registry
        print(f"no AT-SPI bus: {e}", file=sys.stderr)
        sys.exit(3)


def described(node):
    name = node.name.replace("\\", "\\\\").replace("\n", "\\n")
    return f"{int(node.getRole())}\t{name}"


def atspi_names(only_focused=False):
    pyatspi, desktop = registry()

    def walk(node, depth=0):
        if node is None or depth > 12:
            return
        role = int(node.getRole())
        if not only_focused or node.getState().contains(pyatspi.STATE_FOCUSED):
            print(described(node))
        # The folder dialog's file views fill in while they are read; their
        # cells are not needed.
        if role in (int(pyatspi.ROLE_TABLE), int(pyatspi.ROLE_TREE_TABLE),
                    int(pyatspi.ROLE_TREE), int(pyatspi.ROLE_LIST)):
            return
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1)

    try:
        for app in desktop:
            if app is not None and app.name == "velquist":
                walk(app)
                return
    except Exception as e:  # a node went away or the bus timed out while walking
        sys.exit(f"AT-SPI walk failed: {e!r}")
    sys.exit("velquist is not on the AT-SPI bus")


def atspi_focus_log(path):
    pyatspi, _ = registry()
    out = open(path, "a", encoding="utf-8", buffering=1)

    def on_focus(event):
        try:
            if event.detail1 == 1 and event.source.getApplication().name == "velquist":
                out.write(described(event.source) + "\n")
        except Exception:  # the object went away meanwhile
            pass

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    print("listening", flush=True)
    pyatspi.Registry.start()


def dex(strings):
    strings = sorted(strings)
    ids_off = 112
    data_off = ids_off + 4 * len(strings)
    ids, data = b"", b""
    for s in strings:
        ids += struct.pack("<I", data_off + len(data))
        raw = s.encode()
        data += bytes([len(raw)]) + raw + b"\0"  # lengths below 128
    header = bytearray(112)
    header[0:8] = b"dex\n035\0"
    header[56:64] = struct.pack("<II", len(strings), ids_off)
    return bytes(header) + ids + data


def folder(path, archives, findings):
    os.makedirs(path, exist_ok=True)
    for i in range(archives):
        with zipfile.ZipFile(os.path.join(path, f"app{i:03d}.zip"), "w") as z:
            z.writestr("assets/readme.txt", "plain")
    with zipfile.ZipFile(os.path.join(path, "big.apk"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("classes.dex", dex([f"Lcom/qyapp;{i:07d}" for i in range(findings)]))


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "cursor":
        cursor()
    elif command == "atspi-names":
        atspi_names()
    elif command == "atspi-focused":
        atspi_names(only_focused=True)
    elif command == "atspi-focus-log":
        atspi_focus_log(sys.argv[2])
    elif command == "folder":
        folder(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
