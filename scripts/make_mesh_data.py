#!/usr/bin/env python3
"""Writes the default mesh files of data/: a cigarette (a closed, capped cylinder along z with
texture coordinates wrapped around it) and an obstacle (a closed icosphere), in the OBS text
format. Run from the repository root: python3 scripts/make_mesh_data.py"""
import math

def fmt(x):
    return "%.6g" % (0.0 if abs(x) < 1e-12 else x)

def write_obs(path, name, vertices, normals, triangles, texture=None):
    with open(path, "w") as f:
        f.write("OBS mesh %s\n" % name)
        f.write("vertex count\n%d\n" % len(vertices))
        for v in vertices:
            f.write(" ".join(fmt(c) for c in v) + "\n")
        f.write("vertex normal count\n%d\n" % len(normals))
        for n in normals:
            f.write(" ".join(fmt(c) for c in n) + "\n")
        f.write("triangle index count\n%d\n" % (3 * len(triangles)))
        for t in triangles:
            f.write("%d %d %d\n" % t)
        if texture is None:
            f.write("end mesh\n")
            return
        image, coords, corners = texture
        f.write("texture material\nimage %s\n" % image)
        f.write("texture coordinates\n%d\n" % len(coords))
        for uv in coords:
            f.write("%s %s\n" % (fmt(uv[0]), fmt(uv[1])))
        f.write("texture index count\n%d\n" % (3 * len(corners)))
        for t in corners:
            f.write("%d %d %d\n" % t)
        f.write("end mesh\n")

def cigarette(segments=16, radius=0.04, length=0.8):
    vertices, normals, triangles, coords, corners = [], [], [], [], []
    for ring in (0, 1):  # ring r: vertices r*segments .. r*segments + segments - 1
        for i in range(segments):
            a = 2 * math.pi * i / segments
            vertices.append((radius * math.cos(a), radius * math.sin(a), length * ring))
            normals.append((math.cos(a), math.sin(a), 0.0))
    bottom, top = len(vertices), len(vertices) + 1
    vertices += [(0.0, 0.0, 0.0), (0.0, 0.0, length)]
    normals += [(0.0, 0.0, -1.0), (0.0, 0.0, 1.0)]
    # texture: a column of coordinates per segment edge (the seam repeats u = 0 as u = 1)
    for ring in (0, 1):
        for i in range(segments + 1):
            coords.append((i / segments, float(ring)))
    cap = len(coords)
    coords.append((0.5, 0.5))
    def uv(ring, i):
        return ring * (segments + 1) + i
    for i in range(segments):
        j = (i + 1) % segments
        a, b, c, d = i, j, segments + j, segments + i
        triangles += [(a, b, c), (a, c, d)]
        corners += [(uv(0, i), uv(0, i + 1), uv(1, i + 1)), (uv(0, i), uv(1, i + 1), uv(1, i))]
        triangles += [(bottom, b, a), (top, segments + i, segments + j)]
        corners += [(cap, uv(0, i + 1), uv(0, i)), (cap, uv(1, i), uv(1, i + 1))]
    return vertices, normals, triangles, ("./cigaretteTexMedium.jpg", coords, corners)

def icosphere(radius=1.0, splits=0):
    """The icosahedron, each face split into four splits times, its corners on the sphere.
    The default obstacle is the plain icosahedron: the size of its boundary matrix file grows
    with the square of the surface samples, 4 MB for it, 67 MB after one split."""
    t = (1 + math.sqrt(5)) / 2
    points = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
              (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4),
             (11, 10, 2), (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8),
             (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    units = [tuple(c / math.sqrt(sum(x * x for x in p)) for c in p) for p in points]
    for _ in range(splits):
        middle = {}
        def mid(a, b):
            key = (min(a, b), max(a, b))
            if key not in middle:
                m = [(units[a][k] + units[b][k]) / 2 for k in range(3)]
                l = math.sqrt(sum(x * x for x in m))
                units.append(tuple(x / l for x in m))
                middle[key] = len(units) - 1
            return middle[key]
        split = []
        for a, b, c in faces:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            split += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = split
    vertices = [tuple(radius * x for x in u) for u in units]
    return vertices, units, faces

if __name__ == "__main__":
    v, n, t, tex = cigarette()
    write_obs("data/cigarette.obs", "cigarette", v, n, t, tex)
    v, n, t = icosphere()
    write_obs("data/obstacle.obs", "obstacle", v, n, t)
