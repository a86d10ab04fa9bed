// Meshes made of simple solids, one part per mesh group, and their glTF 2.0 form.
//
// How a file carries the groups: node N of the file is mesh group N, named "group N" with
// extras {"group": N, "part": what it is}; a group that holds nothing is a node without a mesh,
// so the numbering never shifts. Every group node has no transform of its own and its vertices
// are vessel-frame coordinates in metres, so the transform that the host gives a group is the
// node's matrix as it stands. The last node is the root, named after the mesh, with every group
// as its child; it carries scale (-1, 1, 1), which turns the vessel frame (left-handed: x right,
// y up, z forward) into glTF's right-handed one with the model's right side on the right. Its
// determinant is negative, so the triangles are wound counter-clockwise in the vessel frame.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/types.h"

namespace meshes {

/// A surface look: linear RGBA base colour, and the light it gives off (black for none).
struct Material {
    std::string name;
    std::array<float, 4> color;
    std::array<float, 3> emissive = {0, 0, 0};
};

/// The solids of one mesh group, as flat-shaded triangles.
struct Part {
    std::string name;              ///< what the part is ("pod P3", "gear A hinge 2")
    int material = 0;              ///< index into the mesh's materials
    std::vector<float> positions;  ///< x, y, z per vertex, vessel frame, m
    std::vector<float> normals;    ///< unit outward normal per vertex
    std::vector<std::uint32_t> indices;

    /// A box with faces at right angles to the vessel axes, between two corners (m).
    void box(const VECTOR3& lo, const VECTOR3& hi);
    /// An axis-aligned box of half extents `half` about `centre` (m).
    void box_about(const VECTOR3& centre, const VECTOR3& half);
    /// A beam from `a` to `b` with a square cross-section `width` wide (m), its sides square to
    /// the vessel's x axis where it can be, so that beams in the y-z plane lie flat.
    void beam(const VECTOR3& a, const VECTOR3& b, double width);
    /// A plate from `a` to `b`, `width` wide along `across` (made square to
    /// b - a) and `thickness` thick (m).
    void plate(const VECTOR3& a, const VECTOR3& b, const VECTOR3& across, double width,
               double thickness);
    /// A twelve-sided cylinder from `a` to `b` of radius `radius` (m), with both ends closed.
    void cylinder(const VECTOR3& a, const VECTOR3& b, double radius);

    bool empty() const { return indices.empty(); }

private:
    void add_box(const VECTOR3& centre, const VECTOR3 (&axis)[3], const double (&half)[3]);
    void add_triangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& na,
                      const VECTOR3& nb, const VECTOR3& nc);
    void add_vertex(const VECTOR3& p, const VECTOR3& n);
};

/// A mesh: its groups by number (numbers without a part are empty groups) and its looks.
struct Mesh {
    std::string name;  ///< the host's name of the mesh ("VEK2E", "ummu/ummu")
    std::vector<Material> materials;
    std::map<UINT, Part> groups;

    /// The part of group `group`, made empty on first use, with `name` and `material`.
    Part& group(UINT group, const std::string& name, int material);
    /// The number of a look, added on first use.
    int material(const Material& m);
};

/// The mesh as a glTF 2.0 file: JSON with its one buffer embedded as a base64 data URI.
/// The same mesh always gives the same bytes.
std::string to_gltf(const Mesh& mesh);

/// The file, relative to the simulator folder, that holds the host's mesh `name`:
/// "meshes/NAME.gltf", with backslashes as slashes.
std::string mesh_file(const std::string& name);

}  // namespace meshes
