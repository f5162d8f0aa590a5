#pragma once

#include "math/String.h"

#include <cstddef>
#include <iosfwd>

struct MeshData;

// Readers of the two mesh file formats, told apart by their first line: "OBS" anywhere in it
// selects the native format (which may name a texture image), otherwise "VRML" the VRML-like
// text with "point", "vector" and "coordIndex" blocks.
//
// Mesh files come from outside: a text that is damaged, truncated or absurd (a count larger
// than the text can hold, an index beyond the vertices, a coordinate that is not a finite
// number, a block that never closes) writes one "Error: " line naming source, leaves the
// stream failed and the mesh exactly as it was. Nothing is allocated beyond what the text holds.

// Reads line 1 and dispatches to readObsMesh or readVrmlMesh.
std::istream& readMesh(std::istream& in, MeshData& mesh, const String& source = "mesh");
// The body of an OBS file (after line 1); true when the mesh was replaced.
bool readObsMesh(MeshData& mesh, std::istream& in, const String& source = "mesh");
// A VRML-like text, searched from the start of the stream for each block; true when the mesh
// was replaced. Prints "creating normals", "creating triangles" and "creating edge" as it goes.
bool readVrmlMesh(MeshData& mesh, std::istream& in, const String& source = "mesh");
// Longest mesh file read: far more than any mesh the viewport can show.
constexpr std::size_t MaximumMeshFileSize = std::size_t(1) << 30;
// Reads a mesh file whole, then its text; a file that cannot be opened, that is not a regular
// file (a directory, a device, a FIFO: never waited on) or that is larger than the bound is
// reported like a damaged one.
bool readMeshFile(const String& path, MeshData& mesh);
