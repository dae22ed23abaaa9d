#!/usr/bin/env python3
"""What GLib's bookmark reader (the one GTK's recent files are read with)
reads from an XBEL file: one line per bookmark, "URI<TAB>MIME<TAB>ADDED<TAB>
MODIFIED<TAB>VISITED", times in microseconds since 1970, then one line per
application, "<TAB>NAME<TAB>EXEC<TAB>COUNT<TAB>TIME". Exits 1 with GLib's
message when it does not read the file. GLib is called through ctypes: it is
there wherever Qt is, and needs no bindings.

usage: read_xbel.py FILE
"""
import ctypes
import sys


class GError(ctypes.Structure):
    _fields_ = [("domain", ctypes.c_uint32), ("code", ctypes.c_int), ("message", ctypes.c_char_p)]


glib = ctypes.CDLL("libglib-2.0.so.0")
P, S, E = ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.POINTER(GError))
for name, result, args in (
        ("g_bookmark_file_new", P, []),
        ("g_bookmark_file_load_from_file", ctypes.c_int, [P, S, E]),
        ("g_bookmark_file_get_uris", ctypes.POINTER(S), [P, P]),
        ("g_bookmark_file_get_mime_type", S, [P, S, E]),
        ("g_bookmark_file_get_added_date_time", P, [P, S, E]),
        ("g_bookmark_file_get_modified_date_time", P, [P, S, E]),
        ("g_bookmark_file_get_visited_date_time", P, [P, S, E]),
        ("g_bookmark_file_get_applications", ctypes.POINTER(S), [P, S, P, E]),
        ("g_bookmark_file_get_application_info", ctypes.c_int,
         [P, S, S, ctypes.POINTER(S), ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(P), E]),
        ("g_date_time_to_unix", ctypes.c_int64, [P]),
        ("g_date_time_get_microsecond", ctypes.c_int, [P])):
    f = getattr(glib, name)
    f.restype, f.argtypes = result, args


def strings(array):
    out, i = [], 0
    while array and array[i] is not None:
        out.append(array[i])
        i += 1
    return out


def micros(date):
    return str(glib.g_date_time_to_unix(date) * 1000000 + glib.g_date_time_get_microsecond(date)) if date else "-"


def text(b):
    return b.decode("utf-8", "replace") if b is not None else "-"


bookmarks = glib.g_bookmark_file_new()
error = ctypes.POINTER(GError)()
if not glib.g_bookmark_file_load_from_file(bookmarks, sys.argv[1].encode(), ctypes.byref(error)):
    print(text(error.contents.message))
    sys.exit(1)
for uri in strings(glib.g_bookmark_file_get_uris(bookmarks, None)):
    fields = [text(uri), text(glib.g_bookmark_file_get_mime_type(bookmarks, uri, None))]
    for when in ("added", "modified", "visited"):
        fields.append(micros(getattr(glib, f"g_bookmark_file_get_{when}_date_time")(bookmarks, uri, None)))
    print("\t".join(fields))
    for name in strings(glib.g_bookmark_file_get_applications(bookmarks, uri, None, None)):
        exec_, count, stamp = S(), ctypes.c_uint(), P()
        glib.g_bookmark_file_get_application_info(bookmarks, uri, name, ctypes.byref(exec_), ctypes.byref(count),
                                                  ctypes.byref(stamp), None)
        print("\t" + "\t".join([text(name), text(exec_.value), str(count.value), micros(stamp)]))
