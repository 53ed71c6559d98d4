#!/usr/bin/env python3
# The folder-level include graph of src/ (the drawing of the tree): every
# arrow between folders, the circles (simple cycles), and the arrows that run
# up, against a given order of folders (lowest first, comma-separated) and
# against the best order there is. tests/layout/Layers_test.cpp enforces the
# layers; this shows a tree as it stands (an older checkout, say).
#   tools/layers/include_graph.py src [base,map,...]
import os, re, sys
src = sys.argv[1]
order = sys.argv[2].split(',') if len(sys.argv) > 2 else None
inc = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
edges = {}
folders = set()
for d, _, fs in os.walk(src):
    for f in fs:
        if not f.endswith(('.h', '.cpp')): continue
        rel = os.path.relpath(os.path.join(d, f), src)
        a = rel.split('/')[0]; folders.add(a)
        for line in open(os.path.join(d, f), errors='replace'):
            m = inc.match(line)
            if m and '/' in m.group(1):
                b = m.group(1).split('/')[0]
                if b != a: edges.setdefault((a, b), []).append(rel + ' -> ' + m.group(1))
folders = sorted(folders)
adj = {f: sorted({b for (a, b) in edges if a == f}) for f in folders}
# simple cycles
cycles = []
def dfs(start, v, path, seen):
    for w in adj[v]:
        if w == start: cycles.append(path[:])
        elif w > start and w not in seen:
            seen.add(w); path.append(w); dfs(start, w, path, seen); path.pop(); seen.remove(w)
for s in folders: dfs(s, s, [s], {s})
# best order (fewest up arrows), DP over subsets; index 0 = lowest
n = len(folders); idx = {f: i for i, f in enumerate(folders)}
w = [[len(edges.get((folders[i], folders[j]), [])) and 1 for j in range(n)] for i in range(n)]
INF = 10**9; best = [INF] * (1 << n); choice = [0] * (1 << n); best[0] = 0
for S in range(1 << n):
    if best[S] == INF: continue
    for j in range(n):
        if S >> j & 1: continue
        # j placed above everything in S: arrows from S to j run up
        c = sum(w[i][j] for i in range(n) if S >> i & 1)
        T = S | 1 << j
        if best[S] + c < best[T]: best[T] = best[S] + c; choice[T] = j
S = (1 << n) - 1; bo = []
while S: j = choice[S]; bo.append(folders[j]); S &= ~(1 << j)
bo.reverse()
def up(o):
    r = {f: i for i, f in enumerate(o)}
    return [(a, b) for (a, b) in edges if a in r and b in r and r[b] > r[a]]
print('folders:', len(folders), folders)
print('folder arrows:', len(edges))
print('circles (simple cycles):', len(cycles))
for c in cycles: print('   ', ' -> '.join(c + [c[0]]))
print('fewest possible up arrows (best order %s): %d' % (','.join(bo), best[(1 << n) - 1]))
for a, b in up(bo): print('    up:', a, '->', b, ':', edges[(a, b)][:3])
if order:
    u = up(order)
    print('up arrows against given order:', len(u))
    for a, b in u: print('    up:', a, '->', b, ':', edges[(a, b)][:3])
# strongly connected groups of more than one folder
index = {}; low = {}; st = []; on = set(); sccs = []; cnt = [0]
def sc(v):
    index[v] = low[v] = cnt[0]; cnt[0] += 1; st.append(v); on.add(v)
    for w_ in adj[v]:
        if w_ not in index: sc(w_); low[v] = min(low[v], low[w_])
        elif w_ in on: low[v] = min(low[v], index[w_])
    if low[v] == index[v]:
        comp = []
        while True:
            x = st.pop(); on.discard(x); comp.append(x)
            if x == v: break
        if len(comp) > 1: sccs.append(sorted(comp))
for v in folders:
    if v not in index: sc(v)
print('knots (strongly connected groups of >1 folder):', len(sccs), sccs)
