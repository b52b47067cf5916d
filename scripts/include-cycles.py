#!/usr/bin/env python3
"""Reports include circles between the files under src/.

A header and the source of the same name in one folder count as one unit
(what a reader opens together); a circle is a set of units that include each
other, directly or through others. Prints each circle and exits 1 when there
is one, else prints nothing and exits 0.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def units(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(('.h', '.cpp')):
                path = os.path.join(folder, name)
                found.setdefault(os.path.splitext(path)[0], []).append(path)
    return found


def edges(root, found):
    graph = {unit: set() for unit in found}
    for unit, paths in found.items():
        for path in paths:
            with open(path, encoding='utf-8') as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    # Beside the file first, then from src/ as the layers include.
                    for candidate in (os.path.join(os.path.dirname(path), match.group(1)),
                                      os.path.join(root, match.group(1))):
                        if os.path.isfile(candidate):
                            target = os.path.splitext(os.path.normpath(candidate))[0]
                            if target != unit:
                                graph[unit].add(target)
                            break
    return graph


def circles(graph):
    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, targets = work[-1]
            advanced = False
            for target in targets:
                if target not in index:
                    index[target] = low[target] = counter
                    counter += 1
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(graph[target]))))
                    advanced = True
                    break
                if target in on_stack:
                    low[unit] = min(low[unit], index[target])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[unit])
            if low[unit] == index[unit]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == unit:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else 'src'
    found = circles(edges(root, units(root)))
    for circle in found:
        print('include circle among: ' + ', '.join(circle))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
