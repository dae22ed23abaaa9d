#!/usr/bin/env python3
"""Helpers for the ZUNT test fixtures (python3 standard library only).

Sub-commands:
  scan FILE            print what a video elementary stream contains
  psplits FILE         print how many picture start codes of a system/program
                       stream are split across two packets
  fieldpics RAW W H N OUT [MODEL]
                       write an MPEG-2 field-picture stream from N yuv420p
                       frames (see fieldpics()); MODEL gets the frames a
                       decoder must output (exact, DC-only coding)
  demux FILE VOUT AOUT write the 0xE0 / 0xC0 payloads of a system/program stream
  cutgop IN OUT N      copy an elementary stream starting at its N-th sequence
                       header (0-based), used to make a stream that begins with
                       an open GOP whose leading B-pictures lack their reference
  alternate OUT A B    write the sequence units (sequence header up to the next
                       one) of A and B alternately, unit k from A when k is even
                       and from B when odd; one end code at the end if A has one
  setheight IN OUT H   copy a video elementary stream with vertical_size H in
                       every sequence header (the coded picture stays as it is)
  parts FILE           print the parts of a video elementary stream and the
                       flags of its frames in display order
  pulldown FILE        check that FILE carries 3:2 pulldown flags: progressive
                       frames in a progressive_sequence 0 sequence,
                       repeat_first_field on every other frame, top_field_first
                       following the cadence; exit status 1 if not
  tsdamage IN OUT MODE copy a transport stream with one video packet lost
                       (MODE lose), with a wrong continuity counter (MODE cc),
                       or with packets of two reference pictures after the
                       first GOP lost (MODE refs)
  restream IN OUT A B  copy a system stream with stream id A renamed B (hex)
  setfield IN OUT K=S...
                       copy a video elementary stream with the
                       picture_structure of picture K (coding order,
                       0-based) set to S (1 top, 2 bottom, 3 frame)
  describe DIR FILE... print the expected.txt line of each FILE (FFmpeg's and
                       ffprobe's view beside our own parse)

The expected.txt keys are described in tests/fixtures/README.md.
"""

import bisect
import hashlib
import os
import subprocess
import sys
import tempfile

PICTYPE = {1: "I", 2: "P", 3: "B", 4: "D"}


# --------------------------------------------------------------------------
# Elementary video stream scan
# --------------------------------------------------------------------------

def start_codes(data):
    """Yield (position, code) for every 00 00 01 xx in data."""
    i = 0
    n = len(data)
    while True:
        j = data.find(b"\x00\x00\x01", i)
        if j < 0 or j + 3 >= n:
            return
        yield j, data[j + 3]
        i = j + 3


def be(data, pos, nbytes):
    chunk = data[pos:pos + nbytes]
    chunk = chunk + b"\x00" * (nbytes - len(chunk))
    return int.from_bytes(chunk, "big")


def scan_es_pictures(data):
    """The picture headers in a piece of a video elementary stream."""
    return sum(1 for _, code in start_codes(data) if code == 0x00)


def scan_es(data):
    """Parse the headers of an MPEG-1/MPEG-2 video elementary stream."""
    info = {
        "mpeg": 1,
        "seqhdrs": 0,
        "seqends": 0,
        "gops": 0,
        "closedgops": 0,
        "brokenlinks": 0,
        "pichdrs": 0,
        "fields": 0,
        "frames": [],        # coded order, one entry per frame: type letter
        "sizes": [],         # distinct consecutive (w, h) of sequences
        "chroma": 420,
        "progressive_seq": None,
        "colour": None,      # (primaries, transfer, matrix) if present
        "display": None,     # (h, v) from sequence display extension
        "tff": 0,            # pictures with top_field_first set
        "rff": 0,
        "altscan": 0,
        "structs": set(),
        "ends_with_seqend": data[-4:] == b"\x00\x00\x01\xb7",
        "first_gop_closed": None,
        "temporal_refs": [],
        "oneparity": [],     # frames (coding order) whose two fields share a parity
    }
    last = None            # code of the last header seen (for extensions)
    cur_size = None
    pending_field = None   # a first field waiting for its pair
    pics = []              # list of dicts per picture header
    for pos, code in start_codes(data):
        p = pos + 4
        if code == 0xB3:
            info["seqhdrs"] += 1
            w = (data[p] << 4) | (data[p + 1] >> 4)
            h = ((data[p + 1] & 15) << 8) | data[p + 2]
            cur_size = [w, h]
            info["_pending_size"] = cur_size
            last = code
        elif code == 0xB5:
            ext = data[p] >> 4
            if ext == 1 and last == 0xB3:
                info["mpeg"] = 2
                v = be(data, p, 4)
                info["progressive_seq"] = (v >> 19) & 1
                cf = (v >> 17) & 3
                info["chroma"] = {1: 420, 2: 422, 3: 444}.get(cf, 0)
                hext = (v >> 15) & 3
                vext = (v >> 13) & 3
                cur_size[0] |= hext << 12
                cur_size[1] |= vext << 12
            elif ext == 2:
                v = be(data, p, 8)  # 64 bits
                colour_desc = (v >> 56) & 1
                if colour_desc:
                    prim = (v >> 48) & 255
                    trc = (v >> 40) & 255
                    mat = (v >> 32) & 255
                    info["colour"] = (prim, trc, mat)
                    rest = (v >> 0) & ((1 << 32) - 1)
                    dh = (rest >> 18) & 0x3FFF
                    dv = (rest >> 3) & 0x3FFF
                else:
                    rest = (v >> 24) & ((1 << 32) - 1)
                    dh = (rest >> 18) & 0x3FFF
                    dv = (rest >> 3) & 0x3FFF
                info["display"] = (dh, dv)
            elif ext == 8 and last == 0x00 and pics:
                v = be(data, p, 5)  # 40 bits
                st = (v >> 16) & 3
                tff = (v >> 15) & 1
                alt = (v >> 10) & 1
                rff = (v >> 9) & 1
                pics[-1]["struct"] = st
                if info.get("first_struct") is None:
                    info["first_struct"] = st
                info["structs"].add(st)
                info["tff"] += tff
                info["rff"] += rff
                info["altscan"] += alt
        elif code == 0xB8:
            info["gops"] += 1
            v = be(data, p, 4)
            closed = (v >> 6) & 1
            broken = (v >> 5) & 1
            info["closedgops"] += closed
            info["brokenlinks"] += broken
            if info["first_gop_closed"] is None:
                info["first_gop_closed"] = closed
            last = code
        elif code == 0x00:
            info["pichdrs"] += 1
            tr = (data[p] << 2) | (data[p + 1] >> 6)
            pt = (data[p + 1] >> 3) & 7
            info["temporal_refs"].append(tr)
            pics.append({"type": PICTYPE.get(pt, "?"), "struct": 3})
            last = code
        elif code == 0xB7:
            info["seqends"] += 1
            last = code
        elif 0x01 <= code <= 0xAF:
            pass  # slice
        else:
            last = code
        # record size after the sequence extension (if any) has been applied
        if code in (0x00, 0xB8) and "_pending_size" in info:
            sz = tuple(info.pop("_pending_size"))
            if not info["sizes"] or info["sizes"][-1] != sz:
                info["sizes"].append(sz)
    if "_pending_size" in info:
        sz = tuple(info.pop("_pending_size"))
        if not info["sizes"] or info["sizes"][-1] != sz:
            info["sizes"].append(sz)
    for pic in pics:
        if pic["struct"] == 3:
            if pending_field is not None:
                raise ValueError("unpaired field picture")
            info["frames"].append(pic["type"])
        else:
            # A decoder pairs a field with the field after it, whatever
            # the parities; a pair of one parity leaves half its frame
            # undecoded.
            info["fields"] += 1
            if pending_field is None:
                pending_field = pic
            else:
                if pending_field["struct"] == pic["struct"]:
                    info["oneparity"].append(len(info["frames"]))
                info["frames"].append(pending_field["type"])
                pending_field = None
    if pending_field is not None:
        raise ValueError("stream ends with a lone field picture")
    return info


def one_parity_frames(info):
    """The frames (first, last) that field pairs of one parity may spoil:
    from the first such pair to the frame before the next I-frame after the
    last one (coding order: these streams have no B-frames)."""
    frames, pairs = info["frames"], info["oneparity"]
    if "B" in frames:
        raise ValueError("field pairs of one parity in a stream with B-frames")
    last = pairs[-1] + 1
    while last < len(frames) and frames[last] != "I":
        last += 1
    return pairs[0], last - 1


def set_field(data, changes):
    """A copy of a video elementary stream with the picture_structure of
    some pictures changed: changes maps a picture's number (coding order)
    to its new structure."""
    out = bytearray(data)
    picture = -1
    for pos, code in start_codes(data):
        if code == 0x00:
            picture += 1
        elif code == 0xB5 and data[pos + 4] >> 4 == 8 and picture in changes:
            out[pos + 6] = (out[pos + 6] & 0xFC) | changes.pop(picture)
    if changes:
        raise ValueError("no picture coding extension for pictures %s" % sorted(changes))
    return bytes(out)


def sequence_parts(data):
    """Split a video elementary stream into the parts a decoder must treat
    apart: a new part starts after each sequence end code and at a sequence
    header whose MPEG version, chroma format or picture size differs from
    the part before. Returns a list of dicts, one per part:
      offset    byte offset of the part in data
      mpeg      1 or 2 (2 when a sequence extension follows the header)
      chroma    420, 422 or 444
      size      (width, height)
      colour    matrix_coefficients of the part's first colour description,
                or None
      coded     the frames in coding order, (type letter, progressive)
                where progressive is what the frame's chroma and hand-out
                follow: MPEG-1, progressive_sequence 1, or progressive_frame
                1 of a frame picture (a field pair counts as interlaced)
      display   the same frames in display order (references held back
                until the next reference)
      tff, rff  per frame in display order (MPEG-2), from the picture
                coding extension
    """
    parts = []
    seq = None          # the sequence header being read: its facts so far
    cur = None          # the part being filled
    pending_field = None
    pic = None          # the picture whose extensions are being read
    last = None

    def finish_picture():
        nonlocal pic, pending_field
        if pic is None:
            return
        if pic["struct"] == 3:
            cur["coded"].append(pic)
        elif pending_field is None:
            pending_field = pic
        else:
            cur["coded"].append(dict(pending_field, progressive=False))
            pending_field = None
        pic = None

    def open_part(offset, facts):
        nonlocal cur
        cur = dict(offset=offset, coded=[], colour=None, **facts)
        parts.append(cur)

    def facts_of(s):
        return dict(mpeg=s["mpeg"], chroma=s["chroma"], size=tuple(s["size"]),
                    progseq=s["progseq"])

    for pos, code in start_codes(data):
        p = pos + 4
        if code != 0xB5 and seq is not None and code != 0xB3:
            # the sequence header's extensions are complete
            f = facts_of(seq)
            if cur is None or cur.get("closed") or any(
                    cur[k] != f[k] for k in ("mpeg", "chroma", "size")):
                open_part(seq["offset"], f)
            cur["progseq"] = f["progseq"]
            if seq["colour"] is not None and cur["colour"] is None:
                cur["colour"] = seq["colour"]
            seq = None
        if code == 0xB3:
            finish_picture()
            w = (data[p] << 4) | (data[p + 1] >> 4)
            h = ((data[p + 1] & 15) << 8) | data[p + 2]
            seq = dict(offset=pos, mpeg=1, chroma=420, size=[w, h],
                       progseq=1, colour=None)
            last = code
        elif code == 0xB5:
            ext = data[p] >> 4
            if ext == 1 and last == 0xB3 and seq is not None:
                v = be(data, p, 4)
                seq["mpeg"] = 2
                seq["progseq"] = (v >> 19) & 1
                seq["chroma"] = {1: 420, 2: 422, 3: 444}.get((v >> 17) & 3, 0)
                seq["size"][0] |= ((v >> 15) & 3) << 12
                seq["size"][1] |= ((v >> 13) & 3) << 12
            elif ext == 2 and seq is not None:
                v = be(data, p, 5)
                if (v >> 32) & 1:
                    seq["colour"] = (v >> 8) & 255
            elif ext == 8 and last == 0x00 and pic is not None:
                v = be(data, p, 5)
                pic["struct"] = (v >> 16) & 3
                pic["tff"] = (v >> 15) & 1
                pic["rff"] = (v >> 9) & 1
                pic["pf"] = (v >> 7) & 1
                pic["progressive"] = bool(cur["progseq"] or
                                          (pic["pf"] and pic["struct"] == 3))
        elif code == 0x00:
            finish_picture()
            pt = (data[p + 1] >> 3) & 7
            pic = dict(type=PICTYPE.get(pt, "?"), struct=3, tff=0, rff=0,
                       pf=1, progressive=True)
            last = code
        elif code == 0xB7:
            finish_picture()
            if cur is not None:
                cur["closed"] = True
            last = code
        elif 0x01 <= code <= 0xAF:
            pass
        else:
            finish_picture() if code == 0xB8 else None
            last = code
    finish_picture()
    if pending_field is not None:
        raise ValueError("stream ends with a lone field picture")
    for part in parts:
        part.pop("closed", None)
        shown, held = [], None
        for f in part["coded"]:
            if f["type"] == "B":
                shown.append(f)
            else:
                if held is not None:
                    shown.append(held)
                held = f
        if held is not None:
            shown.append(held)
        part["display"] = shown
    return parts


SEQUENCE_END = b"\x00\x00\x01\xb7"


def sequence_units(data):
    """The stream cut before every sequence header, without end codes."""
    heads = [p for p, c in start_codes(data) if c == 0xB3]
    units = []
    for i, p in enumerate(heads):
        unit = data[p:heads[i + 1] if i + 1 < len(heads) else len(data)]
        if unit.endswith(SEQUENCE_END):
            unit = unit[:-4]
        units.append(unit)
    return units


def pulldown_problems(data):
    """What keeps data from being a 3:2 pulldown stream (empty when it is)."""
    problems = []
    for i, part in enumerate(sequence_parts(data)):
        shown = part["display"]
        if part["mpeg"] != 2 or part["progseq"] != 0:
            problems.append("part %d is not progressive_sequence 0" % i)
        if not all(f["progressive"] for f in shown):
            problems.append("part %d has interlaced frames" % i)
        for k in range(1, len(shown)):
            a, b = shown[k - 1], shown[k]
            if a["rff"] == b["rff"]:
                problems.append("frames %d and %d both have repeat_first_field %d"
                                % (k - 1, k, a["rff"]))
            if b["tff"] != a["tff"] ^ a["rff"]:
                problems.append("frame %d: top_field_first %d breaks the cadence"
                                % (k, b["tff"]))
    return problems


def matrix_per_part(parts):
    """The colour matrix each part is converted with: 5 for MPEG-1, else the
    last colour description of an MPEG-2 part, 0 before any (a fresh
    process)."""
    current, out = 0, []
    for part in parts:
        if part["mpeg"] == 1:
            out.append(5)
            continue
        if part["colour"] is not None:
            current = part["colour"]
        out.append(current)
    return out


# --------------------------------------------------------------------------
# System / program stream demultiplexing
# --------------------------------------------------------------------------

def demux(data):
    """Split an MPEG-1 system or MPEG-2 program stream into its payloads.

    Returns a dict with the video (0xE0) and audio (0xC0) payloads, the
    payload start offsets of each video packet, packet sizes and other facts.
    """
    out = {
        "video": bytearray(),
        "audio": bytearray(),
        "vbounds": [],        # offsets in video payload where a packet starts
        "packs": 0,
        "mpeg2packs": 0,
        "maxpacket": 0,       # largest PES packet (start code .. end), bytes
        "maxvpayload": 0,
        "streams": set(),
        "junk": 0,            # bytes skipped between structures (e.g. zeros)
        "zerojunk": True,
        "ends_with_end": data[-4:] == b"\x00\x00\x01\xb9",
        "end_codes": 0,
        "errors": [],
    }
    i = 0
    n = len(data)
    while i < n:
        j = data.find(b"\x00\x00\x01", i)
        if j < 0:
            out["junk"] += n - i
            if data[i:].strip(b"\x00"):
                out["zerojunk"] = False
            break
        if j > i:
            out["junk"] += j - i
            if data[i:j].strip(b"\x00"):
                out["zerojunk"] = False
        if j + 3 >= n:
            break
        code = data[j + 3]
        if code == 0xBA:
            out["packs"] += 1
            if (data[j + 4] >> 6) == 1:
                out["mpeg2packs"] += 1
                stuff = data[j + 13] & 7
                i = j + 14 + stuff
            else:
                i = j + 12
        elif code == 0xB9:
            out["end_codes"] += 1
            i = j + 4
        elif code >= 0xBB:
            length = be(data, j + 4, 2)
            body = data[j + 6:j + 6 + length]
            i = j + 6 + length
            out["streams"].add(code)
            out["maxpacket"] = max(out["maxpacket"], 6 + length)
            if 0xC0 <= code <= 0xEF:
                k = payload_offset(body)
                if k is None:
                    out["errors"].append("bad packet header at %d" % j)
                    continue
                payload = body[k:]
                if code == 0xE0:
                    out["vbounds"].append(len(out["video"]))
                    out["video"] += payload
                    out["maxvpayload"] = max(out["maxvpayload"], len(payload))
                elif code == 0xC0:
                    out["audio"] += payload
        else:
            out["errors"].append("unexpected start code %02X at %d" % (code, j))
            i = j + 4
    return out


def payload_offset(body):
    """Offset of the payload inside a packet body (after the length field)."""
    if not body:
        return 0
    if (body[0] >> 6) == 2:             # MPEG-2 PES header
        if len(body) < 3:
            return None
        return 3 + body[2]
    k = 0                               # MPEG-1 packet header
    while k < len(body) and body[k] == 0xFF:
        k += 1
    if k < len(body) and (body[k] >> 6) == 1:
        k += 2
    if k >= len(body):
        return None
    t = body[k] >> 4
    if t == 2:
        return k + 5
    if t == 3:
        return k + 10
    if body[k] == 0x0F:
        return k + 1
    return None


def split_start_codes(video, bounds):
    """Start codes in the video payload whose 4 bytes span a packet boundary.

    Returns a list of (payload offset, code, bytes before the boundary)."""
    res = []
    for pos, code in start_codes(bytes(video)):
        k = bisect.bisect_right(bounds, pos)
        if k < len(bounds) and bounds[k] <= pos + 3:
            res.append((pos, code, bounds[k] - pos))
    return res


# --------------------------------------------------------------------------
# FFmpeg reference
# --------------------------------------------------------------------------

def run(cmd):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE).stdout


def video_stream(data):
    """FFmpeg's stream specifier of the video the program reads: the first
    video stream, or in a transport stream the video PID of the program it
    reads (ts_program), which need not be FFmpeg's first video stream."""
    if not ts_packet_size(data):
        return "v:0"
    return "i:0x%x" % [pid for t, pid in ts_program(data) if t in (1, 2)][0]


def ffprobe_frames(path, video="v:0"):
    """FFmpeg's frames in output (display) order, as dicts of the fields."""
    txt = run(["ffprobe", "-v", "error", "-threads", "1",
               "-select_streams", video, "-show_entries",
               "frame=pict_type,width,height,interlaced_frame,top_field_first,"
               "repeat_pict", "-of", "compact=p=0", path])
    frames = []
    for line in txt.decode().splitlines():
        f = dict(kv.split("=", 1) for kv in line.split("|") if "=" in kv)
        if "pict_type" in f:
            frames.append(f)
    return frames


def ffmpeg_frame_count(path, video="v:0"):
    """How many frames FFmpeg outputs decoding the whole file."""
    txt = run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
               "-threads", "1", "-i", path, "-map", "0:" + video,
               "-fps_mode", "passthrough", "-f", "framemd5", "-"])
    return sum(1 for line in txt.decode().splitlines()
               if line and not line.startswith("#"))


def ffmpeg_copy(path, stream, fmt):
    """FFmpeg's copy of one stream (a stream specifier: "v:0", "a:0")."""
    return run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                "-i", path, "-map", "0:" + stream, "-c", "copy",
                "-f", fmt, "-"])


# --------------------------------------------------------------------------
# Transport streams and the audio streams of every container
# --------------------------------------------------------------------------

def ts_packet_size(data):
    """188 or 192 when the sync byte repeats at that distance, else 0."""
    for size, sync in ((188, 0), (192, 4)):
        n = min(8, len(data) // size)
        if n >= 2 and all(data[k * size + sync] == 0x47 for k in range(n)):
            return size
    return 0


def first_packet_or_pack(data):
    """Offset of the first transport packet from which the sync byte
    repeats, or else of the first pack start code (0 when neither)."""
    for q in range(min(len(data), 1 << 20)):
        for size, sync in ((188, 0), (192, 4)):
            if q >= sync and data[q] == 0x47 and ts_packet_size(data[q - sync:]) == size:
                return q - sync
    at = data.find(b"\x00\x00\x01\xba")
    return max(at, 0)


def ts_packets(data):
    """Yield (offset of the sync byte, pid, unit start, error, cc, payload
    offset, payload) for each packet."""
    size = ts_packet_size(data)
    sync = size - 188
    for p in range(0, len(data) - size + 1, size):
        q = p + sync
        if data[q] != 0x47:
            continue
        pid = ((data[q + 1] & 0x1F) << 8) | data[q + 2]
        afc = (data[q + 3] >> 4) & 3
        k = 4
        if afc & 2:
            k += 1 + data[q + 4]
        if not afc & 1 or k > 188:
            continue
        yield (q, pid, bool(data[q + 1] & 0x40), bool(data[q + 1] & 0x80),
               data[q + 3] & 15, q + k, data[q + k:q + 188])


def ts_section(payload):
    return payload[1 + payload[0]:]


def ts_program(data):
    """The elementary streams [(stream_type, pid)] of the first program, in
    the order of the first PAT, whose PMT lists MPEG-1/2 video; of its first
    program when none does."""
    pmts = None  # PMT PIDs in PAT order
    tables = {}
    for _, pid, pusi, _, _, _, pl in ts_packets(data):
        if pid == 0 and pusi and pmts is None:
            sec = ts_section(pl)
            pmts = [be(sec, i + 2, 2) & 0x1FFF
                    for i in range(8, 3 + (be(sec, 1, 2) & 0xFFF) - 4, 4)
                    if be(sec, i, 2) != 0]
        elif pmts and pid in pmts and pusi and pid not in tables:
            sec = ts_section(pl)
            end = 3 + (be(sec, 1, 2) & 0xFFF) - 4
            i = 12 + (be(sec, 10, 2) & 0xFFF)
            streams = []
            while i + 5 <= end:
                streams.append((sec[i], be(sec, i + 1, 2) & 0x1FFF))
                i += 5 + (be(sec, i + 3, 2) & 0xFFF)
            tables[pid] = streams
            if len(tables) == len(pmts):
                break
    if not pmts:
        return []
    for pmt in pmts:
        if any(t in (1, 2) for t, _ in tables.get(pmt, [])):
            return tables[pmt]
    return tables.get(pmts[0], [])


def ts_pes(data, want):
    """The concatenated PES payloads of PID want. A packet whose continuity
    counter is out of step, or that is flagged as damaged, loses the rest of
    its PES packet. Also returns the payload offsets where packets start."""
    out = bytearray()
    bounds = []
    losses = []
    cc = None
    ok = False
    for _, pid, pusi, err, c, _, pl in ts_packets(data):
        if pid != want:
            continue
        if err:
            ok, cc = False, None
            losses.append(len(out))
            continue
        if cc is not None and c != (cc + 1) & 15:
            ok = False
            losses.append(len(out))
        cc = c
        if pusi:
            ok = True
            pl = pl[9 + pl[8]:]
        if ok:
            bounds.append(len(out))
            out += pl
    return out, bounds, losses


def damaged_frames(video, losses):
    """Frames (display order, first-last) that a loss at these video payload
    offsets may spoil: from the start of the damaged group of pictures to the
    leading B-pictures of the next one."""
    pics = [p for p, c in start_codes(video) if c == 0x00]
    gops = [sum(1 for q in pics if q < p) for p, c in start_codes(video)
            if c == 0xB8]
    lo, hi = len(pics), -1
    for loss in losses:
        c = max(0, sum(1 for q in pics if q < loss) - 1)
        g = max([x for x in gops if x <= c] or [0])
        nxt = min([x for x in gops if x > c] or [len(pics)])
        lo, hi = min(lo, g), max(hi, min(len(pics) - 1, nxt + 2))
    return lo, hi


def ts_lose_in_references(data, size, video):
    """Two video packets dropped: one in the middle of the first P-picture
    after the second I-picture (some of its slices lost), and the one after
    the first packet of the third I-picture (all of its slices lost). The
    PES packets are told by the type of the picture they begin with."""
    pes = []  # [first packet, type, [packets]]
    for q, pid, pusi, _, _, _, pl in ts_packets(data):
        if pid != video:
            continue
        if pusi:
            body = pl[9 + pl[8]:]
            k = body.find(b"\x00\x00\x01\x00")
            ptype = (body[k + 5] >> 3) & 7 if k >= 0 and k + 5 < len(body) else 0
            pes.append([q, ptype, []])
        elif pes:
            pes[-1][2].append(q)
    intra = [i for i, p in enumerate(pes) if p[1] == 1]
    p_after = [i for i, p in enumerate(pes) if p[1] == 2 and i > intra[1]][0]
    lost = {pes[p_after][2][len(pes[p_after][2]) // 2], pes[intra[2]][2][0]}
    sync = size - 188
    out = bytearray()
    at = 0
    for q in sorted(lost):
        out += data[at:q - sync]
        at = q - sync + size
    return bytes(out + data[at:])


def ts_damage(data, mode):
    """One packet of the video PID, in the middle of a PES packet a third of
    the way in, dropped (lose) or given a wrong continuity counter (cc); or
    packets of reference pictures after the first GOP dropped (refs)."""
    video = [t[1] for t in ts_program(data) if t[0] in (1, 2)][0]
    size = ts_packet_size(data)
    if mode == "refs":
        return ts_lose_in_references(data, size, video)
    sync = size - 188
    cands = [q for q, pid, pusi, _, _, _, _ in ts_packets(data)
             if pid == video and not pusi]
    q = cands[len(cands) // 3]
    p = q - sync
    if mode == "lose":
        return data[:p] + data[p + size:]
    out = bytearray(data)
    out[q + 3] = (out[q + 3] & 0xF0) | ((out[q + 3] + 5) & 15)
    return bytes(out)


def restream(data, old, new):
    """A system stream with the packets of stream id old renamed new (the
    system header's entries too)."""
    out = bytearray(data)
    i = 0
    while True:
        j = out.find(b"\x00\x00\x01", i)
        if j < 0 or j + 4 > len(out):
            return bytes(out)
        code = out[j + 3]
        if code == 0xBA:
            i = j + 12
        elif code == 0xBB:
            length = be(out, j + 4, 2)
            for k in range(j + 12, j + 6 + length, 3):
                if out[k] == old:
                    out[k] = new
            i = j + 6 + length
        elif code > 0xBB:
            if code == old:
                out[j + 3] = new
            i = j + 6 + be(out, j + 4, 2)
        else:
            i = j + 4


AUDIO_EXT = {"mp2": "mp2", "mp3": "mp3", "ac3": "ac3", "dts": "dts",
             "aac": "aac", "pcm_dvd": "wav", "pcm_bluray": "wav", "eac3": "eac3", "truehd": "thd"}


def ffprobe_audio(path):
    """(id, codec) of each audio stream in FFmpeg's order; the id is the
    stream id, sub-stream id or PID."""
    txt = run(["ffprobe", "-v", "error", "-select_streams", "a",
               "-show_entries", "stream=id,codec_name", "-of", "csv=p=0",
               path]).decode()
    res = []
    for line in txt.splitlines():
        if "," not in line:
            continue
        codec, sid = line.split(",")[:2]
        # A transport stream's streams are listed under its program too.
        if (int(sid, 16), codec) not in res:
            res.append((int(sid, 16), codec))
    return res


def ffmpeg_audio(path, k, codec):
    """Audio stream k as FFmpeg copies it; DVD and Blu-ray LPCM cannot be
    copied into a WAV file, so it is converted (16-bit samples, losslessly)
    instead."""
    if codec in ("pcm_dvd", "pcm_bluray"):
        # Into a file: on a pipe the WAV muxer cannot go back to write the
        # sizes into the header.
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "a.wav")
            run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                 "-i", path, "-map", "0:a:%d" % k, "-c:a", "pcm_s16le",
                 "-fflags", "+bitexact", "-flags:a", "+bitexact", out])
            return open(out, "rb").read()
    fmt = {"aac": "adts"}.get(codec, codec)
    return run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                "-i", path, "-map", "0:a:%d" % k, "-c", "copy", "-f", fmt,
                "-"])


def audio_keys(path, kind, pids=None):
    """expected.txt keys aK=ID.EXT:MD5 for the split of every audio stream
    (ID the PID, stream id or sub-stream id in hex); of a transport stream,
    those whose PIDs are in pids (the program's)."""
    kv = []
    for k, (sid, codec) in enumerate(ffprobe_audio(path)):
        if kind == "ps":
            sid &= 0xFF  # FFmpeg names stream 0xC1 0x1c1
        if pids is not None and sid not in pids:
            continue
        # FFmpeg lists a TrueHD PID twice, the second time as its AC-3
        # core; the split writes the PID once, as FFmpeg copies the first.
        if any(key.startswith("%x." % sid) for _, key in kv):
            continue
        ext = AUDIO_EXT.get(codec, codec)
        kv.append(("a%d" % len(kv), "%x.%s:%s" % (sid, ext,
                                                  md5(ffmpeg_audio(path, k, codec)))))
    return kv



def md5(b):
    return hashlib.md5(bytes(b)).hexdigest()


def describe(outdir, path, log):
    name = os.path.basename(path)
    base = os.path.splitext(name)[0]
    data = open(path, "rb").read()
    # A file cut at any byte is described from its first packet or pack.
    if not ts_packet_size(data) and data[:3] != b"\x00\x00\x01":
        data = data[first_packet_or_pack(data):]
    kind = "ps" if data[:4] == b"\x00\x00\x01\xba" else "es"
    if ts_packet_size(data):
        kind = "ts"
    kv = [("kind", kind)]
    vspec = video_stream(data)
    notes = []
    dm = None
    if kind == "ts":
        prog = ts_program(data)
        vpid = [pid for t, pid in prog if t in (1, 2)][0]
        video, vbounds, losses = ts_pes(data, vpid)
        video = bytes(video)
    elif kind == "ps":
        dm = demux(data)
        video = bytes(dm["video"])
        audio = bytes(dm["audio"])
        if dm["errors"]:
            notes.append("demux errors: %s" % dm["errors"][:3])
    else:
        video = data
        audio = b""
    # The program lists what a decoder can show from the file's start: from
    # the first sequence header, the first I-picture after it, without the
    # B-pictures that follow it in coding order but are shown before it.
    seq_at = max(video.find(b"\x00\x00\x01\xb3"), 0)
    before = scan_es_pictures(video[:seq_at]) if seq_at else 0
    video = video[seq_at:]
    info = scan_es(video)
    coded = info["frames"]
    first_i = coded.index("I") if "I" in coded else 0
    leading = 0
    if "I" in coded:
        while first_i + 1 + leading < len(coded) and coded[first_i + 1 + leading] == "B":
            leading += 1
    lead = first_i + leading  # frames of the first part not listed
    info["frames"] = coded[first_i:first_i + 1] + coded[first_i + 1 + leading:]
    if before + lead:
        kv.append(("skipped", "%d,%d" % (before + first_i, leading)))
    w, h = info["sizes"][0]
    kv += [("mpeg", info["mpeg"]), ("width", w), ("height", h),
           ("chroma", info["chroma"])]
    if len(info["sizes"]) > 1:
        kv.append(("sizes", ",".join("%dx%d" % s for s in info["sizes"])))
    frames = info["frames"]
    kv += [("pics", len(frames)), ("I", frames.count("I")),
           ("P", frames.count("P")), ("B", frames.count("B"))]
    if info["fields"]:
        kv.append(("fields", info["fields"]))
    kv += [("gops", info["gops"]), ("closed", info["closedgops"]),
           ("seqhdrs", info["seqhdrs"]), ("seqends", info["seqends"]),
           ("vend", 1 if info["ends_with_seqend"] else 0)]
    if info["mpeg"] == 2:
        kv.append(("progseq", info["progressive_seq"]))
        st = info["structs"]
        kv.append(("struct", "field" if st and 3 not in st else
                   ("mixed" if len(st) > 1 else "frame")))
        kv.append(("tff", info["tff"]))
        kv.append(("altscan", info["altscan"]))
        kv.append(("rff", info["rff"]))
        if st and 3 not in st:
            kv.append(("firstfield",
                       "top" if info["first_struct"] == 1 else "bottom"))
        if info["colour"]:
            kv.append(("colour", "%d,%d,%d" % info["colour"]))
        if info["display"]:
            kv.append(("display", "%dx%d" % info["display"]))
    if kind == "ts":
        # The program's audio as FFmpeg sees it (stream type 0x06 carries
        # MPEG audio in FFmpeg's .m2ts, AC-3 is 0x81).
        akv = audio_keys(path, kind, {pid for _, pid in prog})
        kv.append(("audio", 1 if akv else 0))
        kv.append(("pid", "%x" % vpid))
        kv.append(("pktsize", ts_packet_size(data)))
        splits = split_start_codes(video, vbounds)
        kv.append(("splits", len(splits)))
        kv.append(("psplits", sum(1 for s in splits if s[1] == 0x00)))
        vfmt = "mpeg2video" if info["mpeg"] == 2 else "mpeg1video"
        fv = ffmpeg_copy(path, vspec, vfmt)
        kv.append(("vmd5", md5(fv)))
        kv.append(("pesmd5", md5(video)))
        if md5(fv) != md5(video):
            notes.append("ffmpeg video copy differs from the PES payloads: "
                         "%d vs %d bytes" % (len(fv), len(video)))
        if losses:
            kv.append(("damaged", "%d-%d" % damaged_frames(video, losses)))
        kv += akv
    elif kind == "ps":
        kv.append(("audio", 1 if any(0xC0 <= c <= 0xDF or c == 0xBD
                                     for c in dm["streams"]) else 0))
        kv.append(("maxpkt", dm["maxpacket"]))
        kv.append(("packs", dm["packs"]))
        kv.append(("psend", 1 if dm["ends_with_end"] else 0))
        kv.append(("zeropad", dm["junk"] if dm["zerojunk"] else -1))
        splits = split_start_codes(video, dm["vbounds"])
        kv.append(("splits", len(splits)))
        kv.append(("psplits", sum(1 for s in splits if s[1] == 0x00)))
        vm, am = md5(video), md5(audio)
        vfmt = "mpeg2video" if info["mpeg"] == 2 else "mpeg1video"
        fv = ffmpeg_copy(path, vspec, vfmt)
        agree = md5(fv) == vm
        if 0xC0 in dm["streams"]:
            fa = ffmpeg_copy(path, "a:0", "mp2")
            agree = agree and md5(fa) == am
            if md5(fa) != am:
                notes.append("ffmpeg audio copy differs: %d vs %d bytes"
                             % (len(fa), len(audio)))
        if md5(fv) != vm:
            notes.append("ffmpeg video copy differs: %d vs %d bytes"
                         % (len(fv), len(video)))
        kv.append(("vmd5", vm))
        if 0xC0 in dm["streams"]:
            kv.append(("amd5", am))
        kv.append(("ffagree", 1 if agree else 0))
        if any(c != 0xC0 and (0xC0 <= c <= 0xDF or c == 0xBD)
               for c in dm["streams"]):
            kv += audio_keys(path, kind)
        for s in splits:
            if s[1] == 0x00:
                notes.append("picture start code split at video payload "
                             "offset %d after %d byte(s)" % (s[0], s[2]))
    else:
        kv.append(("audio", 0))
        kv.append(("md5", md5(data)))
        if info["oneparity"]:
            kv.append(("damaged", "%d-%d" % one_parity_frames(info)))
    # Parts a decoder treats apart, and FFmpeg's decode of each on its own
    # (a whole-file decode loses frames where the size changes).
    parts = sequence_parts(video)
    for part in parts:
        part["offset"] += seq_at
    # MPEG version and chroma format of the first part, as width and height
    kv = [(k, parts[0][k] if k in ("mpeg", "chroma") else v) for k, v in kv]
    if kind != "es" and len(parts) > 1:
        raise ValueError("%s: a program stream of several parts" % name)
    whole = ffmpeg_frame_count(path, vspec)
    probe, listed, counts = [], [], []
    for i, (part, matrix) in enumerate(zip(parts, matrix_per_part(parts))):
        if len(parts) == 1:
            pprobe = ffprobe_frames(path, vspec)
        else:
            end = parts[i + 1]["offset"] if i + 1 < len(parts) else len(data)
            tmp = os.path.join(outdir, ".part.tmp")
            try:
                with open(tmp, "wb") as f:
                    f.write(data[part["offset"]:end])
                pprobe = ffprobe_frames(tmp)
            finally:
                os.remove(tmp)
        shown = part["display"][lead:] if i == 0 else part["display"]
        drop = len(shown) - len(pprobe)
        kept = shown[drop:] if drop >= 0 else []
        if [t for t in ("".join(f["type"] for f in kept))] != [
                f["pict_type"] for f in pprobe]:
            notes.append("part %d: ffprobe's types %s differ from ours %s"
                         % (i, "".join(f["pict_type"] for f in pprobe),
                            "".join(f["type"] for f in shown)))
        elif drop:
            notes.append("part %d: FFmpeg drops the first %d of %d frames"
                         % (i, drop, len(shown)))
        for k, (ours, theirs) in enumerate(zip(kept, pprobe)):
            if (not ours["progressive"]) != (theirs["interlaced_frame"] == "1"):
                notes.append("part %d frame %d: progressive %d, ffprobe's "
                             "interlaced_frame %s" % (i, drop + k, ours["progressive"],
                                                      theirs["interlaced_frame"]))
        for f in pprobe:
            if (int(f["width"]), int(f["height"])) != part["size"]:
                notes.append("part %d: ffprobe's size %sx%s" % (i, f["width"], f["height"]))
                break
        probe += pprobe
        counts.append(len(pprobe))
        listed.append("%d/%d/%d/%d/%dx%d/%d/%d" % (
            part["offset"] if kind == "es" else 0, part["mpeg"], part["chroma"],
            matrix, part["size"][0], part["size"][1], len(shown), drop))
    nframes = sum(counts)
    if whole != nframes:
        notes.append("whole-file decode gives %d frames, the parts %d"
                     % (whole, nframes))
        kv.append(("ffframes", whole))
    kv.append(("frames", nframes))
    ptypes = [f["pict_type"] for f in probe]
    if nframes != len(frames):
        notes.append("ffmpeg decodes %d frames, stream has %d"
                     % (nframes, len(frames)))
    for t in "IPB":
        if ptypes.count(t) != frames.count(t):
            notes.append("ffprobe %s count %d vs scan %d"
                         % (t, ptypes.count(t), frames.count(t)))
    kv.append(("ffprobe", "".join(ptypes)))
    shown = [f for part in parts for f in part["display"]][lead:]
    kv.append(("types", "".join(f["type"] for f in shown)))
    kv.append(("pf", "".join("p" if f["progressive"] else "i" for f in shown)))
    kv.append(("parts", ",".join(listed)))
    line = name + " " + " ".join("%s=%s" % (k, v) for k, v in kv)
    for n in notes:
        log.write("%s: %s\n" % (name, n))
    return line

# --------------------------------------------------------------------------
# Field-picture stream writer (mpeg2enc's per-field mode crashes here)
# --------------------------------------------------------------------------

class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def put_str(self, s):
        self.bits.extend(1 if c == "1" else 0 for c in s)

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def start(self, code):
        self.align()
        self.put(0x000001, 24)
        self.put(code, 8)

    def data(self):
        self.align()
        out = bytearray()
        b = self.bits
        for i in range(0, len(b), 8):
            v = 0
            for x in b[i:i + 8]:
                v = (v << 1) | x
            out.append(v)
        return bytes(out)


DC_LUMA = ["100", "00", "01", "101", "110", "1110", "11110", "111110",
           "1111110", "11111110", "111111110", "111111111"]
DC_CHROMA = ["00", "01", "10", "110", "1110", "11110", "111110", "1111110",
             "11111110", "111111110", "1111111110", "1111111111"]


def put_dc(bw, diff, table):
    size = abs(diff).bit_length()
    bw.put_str(table[size])
    if size:
        bw.put(diff if diff > 0 else diff + (1 << size) - 1, size)
    bw.put_str("10")  # end of block (intra_vlc_format 0)


def field_plane(plane, w, h, parity):
    return b"".join(plane[y * w:(y + 1) * w] for y in range(parity, h, 2))


def fieldpics(raw, w, h, nframes, gop=12):
    """Write an MPEG-2 stream of field pictures (4:2:0, top field first).

    Each frame: a top field and a bottom field picture. The top field is an
    I-picture at the start of each GOP, otherwise a P-picture; the bottom
    field is always a P-picture. In P fields, alternate macroblock rows
    (which ones changes every frame) are intra coded (DC only) and the
    others are "motion compensated, not coded" with a zero vector from
    field 0 (the top field): for the top field that is the previous frame's
    top field, for the bottom field it is the top field of the same frame.
    Intra blocks carry only their DC, i.e. the 8x8 block mean of the source
    field. Returns (stream bytes, list of decoded frames predicted by this
    model as yuv420p bytes)."""
    assert w % 16 == 0 and h % 32 == 0
    cw, ch = w // 2, h // 2
    fh = h // 2
    mbw, mbh = w // 16, fh // 16
    fsize = w * h + 2 * cw * ch
    bw = BitWriter()
    # sequence header + sequence extension
    bw.start(0xB3)
    bw.put(w, 12); bw.put(h, 12); bw.put(1, 4); bw.put(3, 4)
    bw.put(5000, 18); bw.put(1, 1); bw.put(112, 10); bw.put(0, 1)
    bw.put(0, 1); bw.put(0, 1)
    bw.start(0xB5)
    bw.put(1, 4); bw.put(0x48, 8); bw.put(0, 1); bw.put(1, 2)
    bw.put(0, 2); bw.put(0, 2); bw.put(0, 12); bw.put(1, 1); bw.put(0, 8)
    bw.put(1, 1); bw.put(0, 2); bw.put(0, 5)
    model = []
    prev_top = None  # model of the previous frame's top field (3 planes)
    for k in range(nframes):
        frame = raw[k * fsize:(k + 1) * fsize]
        planes = [frame[:w * h], frame[w * h:w * h + cw * ch],
                  frame[w * h + cw * ch:]]
        if k % gop == 0:
            bw.start(0xB8)
            secs, pics = divmod(k, 25)
            bw.put(0, 1); bw.put(0, 5); bw.put(0, 6); bw.put(1, 1)
            bw.put(secs, 6); bw.put(pics, 6); bw.put(1, 1); bw.put(0, 1)
        dec_fields = []
        for parity in (0, 1):
            src = [field_plane(planes[0], w, h, parity),
                   field_plane(planes[1], cw, ch, parity),
                   field_plane(planes[2], cw, ch, parity)]
            intra_pic = parity == 0 and k % gop == 0
            ref = None
            if not intra_pic:
                ref = dec_fields[0] if parity == 1 else prev_top
            bw.start(0x00)
            bw.put(k % gop, 10); bw.put(1 if intra_pic else 2, 3)
            bw.put(0xFFFF, 16)
            if not intra_pic:
                bw.put(0, 1); bw.put(7, 3)
            bw.put(0, 1)
            bw.start(0xB5)
            bw.put(8, 4)
            bw.put(0xFFFF if intra_pic else 0x11FF, 16)
            bw.put(0, 2); bw.put(1 + parity, 2)
            bw.put(0, 10)
            out = [bytearray(len(p)) for p in src]
            for row in range(mbh):
                mc_row = (not intra_pic) and (row + k) % 2 == 1
                bw.start(row + 1)
                bw.put(8, 5); bw.put(0, 1)
                pred = [128, 128, 128]
                for col in range(mbw):
                    bw.put_str("1")
                    if mc_row:
                        bw.put_str("001")   # MC, not coded
                        bw.put_str("01")    # field prediction
                        bw.put(0, 1)        # reference: top field
                        bw.put_str("11")    # zero vector
                        for pi, (pw, bs) in enumerate(((w, 16), (cw, 8),
                                                       (cw, 8))):
                            for y in range(row * bs, row * bs + bs):
                                a = y * pw + col * bs
                                out[pi][a:a + bs] = ref[pi][a:a + bs]
                        continue
                    bw.put_str("1" if intra_pic else "00011")
                    blocks = [(0, col * 16, row * 16), (0, col * 16 + 8, row * 16),
                              (0, col * 16, row * 16 + 8),
                              (0, col * 16 + 8, row * 16 + 8),
                              (1, col * 8, row * 8), (2, col * 8, row * 8)]
                    for pi, x0, y0 in blocks:
                        pw = w if pi == 0 else cw
                        s_ = 0
                        for y in range(y0, y0 + 8):
                            s_ += sum(src[pi][y * pw + x0:y * pw + x0 + 8])
                        dc = (s_ + 32) // 64
                        pk = 0 if pi == 0 else pi
                        put_dc(bw, dc - pred[pk],
                               DC_LUMA if pi == 0 else DC_CHROMA)
                        pred[pk] = dc
                        for y in range(y0, y0 + 8):
                            out[pi][y * pw + x0:y * pw + x0 + 8] = bytes([dc]) * 8
            dec_fields.append(out)
        prev_top = dec_fields[0]
        # weave the two decoded fields into a frame
        fr = bytearray()
        for pi, (pw, ph) in enumerate(((w, h), (cw, ch), (cw, ch))):
            plane = bytearray(pw * ph)
            for y in range(ph):
                f = dec_fields[y % 2][pi]
                plane[y * pw:(y + 1) * pw] = f[(y // 2) * pw:(y // 2 + 1) * pw]
            fr += plane
        model.append(bytes(fr))
    bw.start(0xB7)
    return bw.data(), model



def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    cmd = argv[1]
    if cmd == "scan":
        data = open(argv[2], "rb").read()
        if data[:4] == b"\x00\x00\x01\xba":
            dm = demux(data)
            data = bytes(dm["video"])
            print("demux:", {k: v for k, v in dm.items()
                             if k not in ("video", "audio", "vbounds")})
            print("splits:", split_start_codes(data, dm["vbounds"])[:20])
        info = scan_es(data)
        for k, v in info.items():
            if k == "frames":
                v = "".join(v)
            print("%s: %s" % (k, v))
    elif cmd == "fieldpics":
        w, h, n = int(argv[3]), int(argv[4]), int(argv[5])
        raw = open(argv[2], "rb").read()
        stream, model = fieldpics(raw, w, h, n)
        open(argv[6], "wb").write(stream)
        if len(argv) > 7:
            open(argv[7], "wb").write(b"".join(model))
    elif cmd == "psplits":
        dm = demux(open(argv[2], "rb").read())
        sp = split_start_codes(bytes(dm["video"]), dm["vbounds"])
        print(sum(1 for x in sp if x[1] == 0x00))
    elif cmd == "demux":
        dm = demux(open(argv[2], "rb").read())
        open(argv[3], "wb").write(dm["video"])
        open(argv[4], "wb").write(dm["audio"])
    elif cmd == "cutgop":
        data = open(argv[2], "rb").read()
        n = int(argv[4])
        seqs = [p for p, c in start_codes(data) if c == 0xB3]
        open(argv[3], "wb").write(data[seqs[n]:])
    elif cmd == "alternate":
        a, b = (open(x, "rb").read() for x in argv[3:5])
        ua, ub = sequence_units(a), sequence_units(b)
        out = b"".join((ua if k % 2 == 0 else ub)[k]
                       for k in range(min(len(ua), len(ub))))
        if a.endswith(SEQUENCE_END):
            out += SEQUENCE_END
        open(argv[2], "wb").write(out)
    elif cmd == "setheight":
        data = bytearray(open(argv[2], "rb").read())
        h = int(argv[4])
        for pos, code in start_codes(bytes(data)):
            if code == 0xB3:
                data[pos + 5] = (data[pos + 5] & 0xF0) | (h >> 8 & 15)
                data[pos + 6] = h & 255
        open(argv[3], "wb").write(bytes(data))
    elif cmd == "parts":
        for part in sequence_parts(open(argv[2], "rb").read()):
            shown = part["display"]
            print("offset %d mpeg %d chroma %d size %dx%d progseq %d colour %s"
                  % (part["offset"], part["mpeg"], part["chroma"],
                     part["size"][0], part["size"][1], part["progseq"],
                     part["colour"]))
            print("  types     " + "".join(f["type"] for f in shown))
            print("  prog      " + "".join("p" if f["progressive"] else "i"
                                           for f in shown))
            print("  tff       " + "".join(str(f["tff"]) for f in shown))
            print("  rff       " + "".join(str(f["rff"]) for f in shown))
    elif cmd == "pulldown":
        problems = pulldown_problems(open(argv[2], "rb").read())
        for p in problems:
            print("%s: %s" % (argv[2], p), file=sys.stderr)
        return 1 if problems else 0
    elif cmd == "tsdamage":
        data = open(argv[2], "rb").read()
        open(argv[3], "wb").write(ts_damage(data, argv[4]))
    elif cmd == "setfield":
        data = open(argv[2], "rb").read()
        changes = dict(tuple(int(x) for x in a.split("=")) for a in argv[4:])
        open(argv[3], "wb").write(set_field(data, changes))
    elif cmd == "restream":
        data = open(argv[2], "rb").read()
        open(argv[3], "wb").write(restream(data, int(argv[4], 16),
                                           int(argv[5], 16)))
    elif cmd == "describe":
        outdir = argv[2]
        for path in argv[3:]:
            print(describe(outdir, path, sys.stderr))
            sys.stdout.flush()
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
