#!/usr/bin/env python3
"""Fails when the source folders include each other in a cycle.

A folder depends on another when one of its files has an #include "OTHER/..."
line. Folders are the tree's top-level ones; with --graph the edges are
printed, one folder a line.

usage: folder_cycles.py ROOT [--graph]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/', re.M)
SOURCES = ('.c', '.cpp', '.h', '.hpp')


def folder_edges(root):
    folders = sorted(d for d in os.listdir(root)
                     if os.path.isdir(os.path.join(root, d)) and not d.startswith(('.', 'build')))
    edges = {}
    for folder in folders:
        for parent, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(parent, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for target in INCLUDE.findall(f.read()):
                        if target != folder and target in folders:
                            edges.setdefault(folder, {}).setdefault(target, os.path.relpath(path, root))
    return folders, edges


def find_cycle(folders, edges):
    """A list of folders that include each other in a ring, or None."""
    state = {}  # absent: not seen; 1: on the current path; 2: done
    path = []

    def visit(folder):
        state[folder] = 1
        path.append(folder)
        for target in sorted(edges.get(folder, {})):
            if state.get(target) == 1:
                return path[path.index(target):] + [target]
            if target not in state:
                ring = visit(target)
                if ring:
                    return ring
        path.pop()
        state[folder] = 2
        return None

    for folder in folders:
        if folder not in state:
            ring = visit(folder)
            if ring:
                return ring
    return None


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folders, edges = folder_edges(sys.argv[1])
    if '--graph' in sys.argv[2:]:
        for folder in folders:
            print(f"{folder} -> {' '.join(sorted(edges.get(folder, {}))) or '(nothing)'}")
    ring = find_cycle(folders, edges)
    if ring:
        print('folders that include each other:', ' -> '.join(ring))
        for a, b in zip(ring, ring[1:]):
            print(f'  {a} -> {b}: {edges[a][b]}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
