// The solids, and the glTF writer: JSON text with fixed number formats and one binary buffer.
#include "tools/meshes/gltf.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/core/vecmath.h"

namespace meshes {
namespace {

using vek2sim::add;
using vek2sim::cross;
using vek2sim::dot;
using vek2sim::length;
using vek2sim::scale;
using vek2sim::sub;

// The vector must not be zero, so the solids built on this need two distinct end points.
VECTOR3 unit(const VECTOR3& v) {
    return scale(v, 1.0 / length(v));
}

// Two unit vectors at right angles to the unit vector `u` and to each other. The first is the
// x axis made square to u where u is not along x, so that beams in the y-z plane lie flat.
void square_to(const VECTOR3& u, VECTOR3& v, VECTOR3& w) {
    const VECTOR3 x = _V(1, 0, 0);
    // The seed must not be nearly parallel to u, or almost nothing is left once its share along u
    // is removed. Below 0.9 the x axis keeps at least 0.43 of its length; otherwise u is mostly x
    // and the y axis keeps at least 0.9.
    const VECTOR3 seed = std::fabs(dot(u, x)) < 0.9 ? x : _V(0, 1, 0);
    v = unit(sub(seed, scale(u, dot(seed, u))));
    w = cross(u, v);
}

// Cosines of k * 30 degrees, k = 0 to 11, written out so that every build makes the same bytes
// (a library's cos may differ in the last bit); the sine of k * 30 is the cosine of (k - 3) * 30.
constexpr int SIDES = 12;
const double HALF_ROOT3 = std::sqrt(3.0) / 2;
double cos30(int k) {
    const double c[SIDES] = {1,  HALF_ROOT3,  0.5,  0, -0.5, -HALF_ROOT3,
                             -1, -HALF_ROOT3, -0.5, 0, 0.5,  HALF_ROOT3};
    // The second modulo folds negative steps: k = -3 gives -3, then 9 after adding 12, and c[9] is
    // 0. Step 12 folds to 0, the very same value as the start.
    return c[((k % SIDES) + SIDES) % SIDES];
}
double sin30(int k) {
    return cos30(k - 3);
}

}  // namespace

// --- Solids ------------------------------------------------------------------------------------

void Part::add_vertex(const VECTOR3& p, const VECTOR3& n) {
    // Positions and normals grow together, three floats each per vertex, so one index serves both
    // arrays.
    for (double c : {p.x, p.y, p.z}) positions.push_back(static_cast<float>(c));
    for (double c : {n.x, n.y, n.z}) normals.push_back(static_cast<float>(c));
}

// The triangle is wound counter-clockwise seen from the side its normals point to.
void Part::add_triangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& na,
                        const VECTOR3& nb, const VECTOR3& nc) {
    // The winding's own normal is tested against the sum of the three given ones; if they oppose,
    // b and c change places together with their normals. Callers can therefore pass corners in
    // either order.
    const bool turned = dot(cross(sub(b, a), sub(c, a)), add(add(na, nb), nc)) < 0;
    // Taken before the vertices are added: with 24 floats stored, the new triangle gets indices 8,
    // 9 and 10. Vertices are not shared between triangles, so each corner can keep its own normal.
    const auto first = static_cast<std::uint32_t>(positions.size() / 3);
    add_vertex(a, na);
    add_vertex(turned ? c : b, turned ? nc : nb);
    add_vertex(turned ? b : c, turned ? nb : nc);
    for (std::uint32_t i = 0; i < 3; ++i) indices.push_back(first + i);
}

// Takes the two faces across each axis in turn, spanned by the other two axes (for f = 2 these are
// 0 and 1), and splits each into two triangles: 12 triangles, 36 vertices. The axes must be unit
// vectors at right angles, and the half extents must not be negative, or the faces would swap
// sides while their normals stayed.
void Part::add_box(const VECTOR3& centre, const VECTOR3 (&axis)[3], const double (&half)[3]) {
    for (int f = 0; f < 3; ++f) {
        const int g = (f + 1) % 3, h = (f + 2) % 3;
        const VECTOR3 du = scale(axis[g], half[g]), dv = scale(axis[h], half[h]);
        for (double side : {-1.0, 1.0}) {
            const VECTOR3 n = scale(axis[f], side);
            const VECTOR3 c = add(centre, scale(axis[f], side * half[f]));
            const VECTOR3 p00 = sub(sub(c, du), dv), p10 = sub(add(c, du), dv);
            const VECTOR3 p11 = add(add(c, du), dv), p01 = add(sub(c, du), dv);
            add_triangle(p00, p10, p11, n, n, n);
            add_triangle(p00, p11, p01, n, n, n);
        }
    }
}

void Part::box(const VECTOR3& lo, const VECTOR3& hi) {
    box_about(scale(add(lo, hi), 0.5), scale(sub(hi, lo), 0.5));
}

void Part::box_about(const VECTOR3& centre, const VECTOR3& half) {
    const VECTOR3 axis[3] = {_V(1, 0, 0), _V(0, 1, 0), _V(0, 0, 1)};
    // Makes the order of box's corners irrelevant: x from 2 to 0 gives a half extent of -1, used
    // here as 1.
    const double h[3] = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    add_box(centre, axis, h);
}

void Part::beam(const VECTOR3& a, const VECTOR3& b, double width) {
    const VECTOR3 u = unit(sub(b, a));
    VECTOR3 v, w;
    square_to(u, v, w);
    plate(a, b, v, width, width);
}

void Part::plate(const VECTOR3& a, const VECTOR3& b, const VECTOR3& across, double width,
                 double thickness) {
    const VECTOR3 u = unit(sub(b, a));
    // across may lean along the plate but must not be parallel to it, or nothing is left to
    // normalise.
    const VECTOR3 v = unit(sub(across, scale(u, dot(across, u))));  // square to the length
    const VECTOR3 axis[3] = {u, v, cross(u, v)};
    const double half[3] = {length(sub(b, a)) / 2, width / 2, thickness / 2};
    add_box(scale(add(a, b), 0.5), axis, half);
}

void Part::cylinder(const VECTOR3& a, const VECTOR3& b, double radius) {
    const VECTOR3 u = unit(sub(b, a));
    VECTOR3 v, w;
    square_to(u, v, w);
    auto radial = [&](int k) { return add(scale(v, cos30(k)), scale(w, sin30(k))); };
    // Each turn adds one facet: two triangles for the side and one for each end, 48 in all. The
    // last facet's k + 1 is 12, which folds back to exactly the first edge, so the side closes
    // without a gap.
    for (int k = 0; k < SIDES; ++k) {
        const VECTOR3 n0 = radial(k), n1 = radial(k + 1);
        const VECTOR3 a0 = add(a, scale(n0, radius)), a1 = add(a, scale(n1, radius));
        const VECTOR3 b0 = add(b, scale(n0, radius)), b1 = add(b, scale(n1, radius));
        // Side vertices carry the radial direction as their normal, so neighbouring facets agree
        // along their common edge and shade as one round surface. The ends use the axis instead,
        // which keeps their rims sharp.
        add_triangle(a0, a1, b1, n0, n1, n1);
        add_triangle(a0, b1, b0, n0, n1, n0);
        const VECTOR3 down = scale(u, -1);
        add_triangle(a, a1, a0, down, down, down);
        add_triangle(b, b0, b1, u, u, u);
    }
}

Part& Mesh::group(UINT number, const std::string& part_name, int look) {
    // Asking again for the same number keeps the triangles already there but replaces name and
    // look. The reference stays valid while other groups are added, because a std::map does not
    // move its elements.
    Part& p = groups[number];
    p.name = part_name;
    p.material = look;
    return p;
}

int Mesh::material(const Material& m) {
    // Looks are matched by name alone, so the first colour given under a name stays. The returned
    // position is also the glTF material number, since the list is written in this order.
    for (std::size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == m.name) return static_cast<int>(i);
    materials.push_back(m);
    return static_cast<int>(materials.size() - 1);
}

std::string mesh_file(const std::string& name) {
    std::string file = "meshes/" + name + ".gltf";
    for (char& c : file)
        if (c == '\\') c = '/';
    return file;
}

// --- glTF --------------------------------------------------------------------------------------

namespace {

// The codes that glTF takes from OpenGL for component types and buffer targets.
constexpr int FLOAT = 5126, UNSIGNED_SHORT = 5123, UNSIGNED_INT = 5125;
constexpr int ARRAY_BUFFER = 34962, ELEMENT_ARRAY_BUFFER = 34963;

// A float as JSON: the shortest form that reads back as the same float.
std::string number(float f) {
    char text[32];
    // Nine significant digits bring back every finite float, so the loop ends on an exact text:
    // 0.62f fails as 0.6 and stops at 0.62. The value must be finite, as JSON has no infinity or
    // NaN.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(text, nullptr) == f) break;
    }
    return text;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Only quotes and backslashes are escaped, so names must not hold control characters.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string base64(const std::string& bytes) {
    static const char* const DIGITS =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char matters where char is signed: a byte of 0x80 or more would
        // otherwise spread its sign over the higher bits.
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += DIGITS[(n >> 18) & 63];
        out += DIGITS[(n >> 12) & 63];
        // Missing bytes at the end become padding: the single byte "M" (77) gives the digits 19
        // and 16, hence "TQ==".
        out += i + 1 < bytes.size() ? DIGITS[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? DIGITS[n & 63] : '=';
    }
    return out;
}

// Little-endian bytes, as glTF's buffers hold them.
void put(std::string& buffer, std::uint32_t value, int bytes) {
    // Bits above the requested bytes are dropped, so the caller must choose a width that holds the
    // value. 0x0102 in two bytes is written as 02 01.
    for (int i = 0; i < bytes; ++i) buffer += static_cast<char>((value >> (8 * i)) & 0xff);
}
void put(std::string& buffer, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put(buffer, bits, 4);
}

// Joins JSON items, one a line.
std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += i ? ",\n  " : "\n  ";
        out += items[i];
    }
    return out + "\n]";
}

std::string vec(const float* v, int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        out += number(v[i]);
    }
    return out + "]";
}

}  // namespace

std::string to_gltf(const Mesh& mesh) {
    std::string buffer;
    std::vector<std::string> nodes, meshes_json, accessors, views, materials;

    // One buffer view per accessor, each starting on a 4-byte boundary.
    auto view = [&](std::size_t start, int target) {
        while (buffer.size() % 4) buffer += '\0';
        // The padding is already in the buffer, so it counts in this view's length: three 2-byte
        // indices take 6 bytes and give a view of 8. Readers go by the accessor's count and ignore
        // the rest.
        views.push_back("{\"buffer\":0,\"byteOffset\":" + std::to_string(start) +
                        ",\"byteLength\":" + std::to_string(buffer.size() - start) +
                        ",\"target\":" + std::to_string(target) + "}");
        return views.size() - 1;
    };
    // Writes one VEC3 array and returns its accessor's number. The data must hold at least one
    // vertex, because the bounds start from the first; the group loop passes over empty parts
    // before it gets here.
    auto floats = [&](const std::vector<float>& data, bool bounds) {
        const std::size_t start = buffer.size();
        float lo[3] = {data[0], data[1], data[2]}, hi[3] = {data[0], data[1], data[2]};
        for (std::size_t i = 0; i < data.size(); ++i) {
            put(buffer, data[i]);
            lo[i % 3] = std::fmin(lo[i % 3], data[i]);
            hi[i % 3] = std::fmax(hi[i % 3], data[i]);
        }
        // The view is closed only now, after all the data is in the buffer, because its length is
        // measured from the buffer's end.
        std::string a = "{\"bufferView\":" + std::to_string(view(start, ARRAY_BUFFER)) +
                        ",\"componentType\":" + std::to_string(FLOAT) +
                        ",\"count\":" + std::to_string(data.size() / 3) + ",\"type\":\"VEC3\"";
        // glTF requires bounds on positions. They come from the stored floats and are printed so
        // that they read back exactly, so they match the data.
        if (bounds) a += ",\"min\":" + vec(lo, 3) + ",\"max\":" + vec(hi, 3);
        accessors.push_back(a + "}");
        return accessors.size() - 1;
    };

    // The map is sorted, so its last key is the highest group number. Groups 0 and 3 alone still
    // give four nodes.
    const UINT group_count = mesh.groups.empty() ? 0 : mesh.groups.rbegin()->first + 1;
    for (UINT g = 0; g < group_count; ++g) {
        const std::string name = quoted("group " + std::to_string(g));
        auto it = mesh.groups.find(g);
        // A group that was named but never given a solid counts as empty too. Its node is still
        // written, so node g stays group g.
        if (it == mesh.groups.end() || it->second.empty()) {
            nodes.push_back("{\"name\":" + name + ",\"extras\":{\"group\":" + std::to_string(g) +
                            "}}");
            continue;
        }
        const Part& part = it->second;
        const std::size_t pos = floats(part.positions, true);
        const std::size_t nrm = floats(part.normals, false);
        // 65535 vertices have 65534 as their highest index and still fit 16 bits; from 65536 on,
        // the index 65535 would occur, which glTF does not allow in 16-bit indices.
        const bool wide = part.positions.size() / 3 > 0xffff;
        const std::size_t start = buffer.size();
        for (std::uint32_t i : part.indices) put(buffer, i, wide ? 4 : 2);
        accessors.push_back(
            "{\"bufferView\":" + std::to_string(view(start, ELEMENT_ARRAY_BUFFER)) +
            ",\"componentType\":" + std::to_string(wide ? UNSIGNED_INT : UNSIGNED_SHORT) +
            ",\"count\":" + std::to_string(part.indices.size()) + ",\"type\":\"SCALAR\"}");
        meshes_json.push_back("{\"name\":" + name +
                              ",\"primitives\":[{\"attributes\":{\"POSITION\":" +
                              std::to_string(pos) + ",\"NORMAL\":" + std::to_string(nrm) +
                              "},\"indices\":" + std::to_string(accessors.size() - 1) +
                              ",\"material\":" + std::to_string(part.material) + "}]}");
        // Mesh numbers count only the groups that hold something, unlike node numbers: if group 1
        // is empty, group 2 has mesh 1.
        nodes.push_back("{\"name\":" + name +
                        ",\"mesh\":" + std::to_string(meshes_json.size() - 1) +
                        ",\"extras\":{\"group\":" + std::to_string(g) +
                        ",\"part\":" + quoted(part.name) + "}}");
    }
    std::string children;
    for (UINT g = 0; g < group_count; ++g) {
        if (g) children += ',';
        children += std::to_string(g);
    }
    // Each turn of the group loop added exactly one node, so the root lands at index group_count,
    // the number the scene refers to.
    nodes.push_back("{\"name\":" + quoted(mesh.name) + ",\"scale\":[-1,1,1],\"children\":[" +
                    children + "]}");

    for (const Material& m : mesh.materials)
        materials.push_back(
            "{\"name\":" + quoted(m.name) +
            ",\"pbrMetallicRoughness\":{\"baseColorFactor\":" + vec(m.color.data(), 4) +
            ",\"metallicFactor\":0.1,\"roughnessFactor\":0.8},\"emissiveFactor\":" +
            vec(m.emissive.data(), 3) + "}");

    // The text is put together last because the buffer must be complete: its byteLength is the
    // size of the raw bytes, not of their longer base64 form.
    return "{\n\"asset\":{\"version\":\"2.0\",\"generator\":\"VEK2 tools/meshes\"},\n"
           "\"scene\":0,\n"
           "\"scenes\":[{\"name\":" +
           quoted(mesh.name) + ",\"nodes\":[" + std::to_string(group_count) +
           "]}],\n"
           "\"nodes\":" +
           list(nodes) +
           ",\n"
           "\"meshes\":" +
           list(meshes_json) +
           ",\n"
           "\"materials\":" +
           list(materials) +
           ",\n"
           "\"accessors\":" +
           list(accessors) +
           ",\n"
           "\"bufferViews\":" +
           list(views) +
           ",\n"
           "\"buffers\":[{\"byteLength\":" +
           std::to_string(buffer.size()) + ",\"uri\":\"data:application/octet-stream;base64," +
           base64(buffer) + "\"}]\n}\n";
}

}  // namespace meshes
