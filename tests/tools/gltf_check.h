// A strict reader of the glTF 2.0 files the simulator ships: it checks what a browser's loader
// relies on (the asset version, indices in range, buffers as long as they say, accessors inside
// their views, POSITION bounds equal to the data, triangle lists) and the way a file carries the
// mesh groups (node N is "group N" with extras.group N, the last node the root holding them
// all), and gives the bounding box of every group that holds triangles.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/types.h"
#include "support/json_reader.h"

namespace vek2test {

/// An axis-aligned box, vessel frame, m.
struct Bounds {
    // Inverted on purpose: with lo above hi, the first point added replaces both, so adding (1, 2,
    // 3) alone gives lo = hi = (1, 2, 3). A box that was given no point keeps lo > hi.
    VECTOR3 lo = _V(1e300, 1e300, 1e300), hi = _V(-1e300, -1e300, -1e300);

    void add(const VECTOR3& p) {
        for (int i = 0; i < 3; ++i) {
            // fmin and fmax drop a NaN argument, so a NaN coordinate leaves the box as it was.
            lo.data[i] = std::fmin(lo.data[i], p.data[i]);
            hi.data[i] = std::fmax(hi.data[i], p.data[i]);
        }
    }
    /// The distance from the box to the point, 0 inside it.
    double distance(const VECTOR3& p) const {
        double s = 0;
        for (int i = 0; i < 3; ++i) {
            // How far the point lies outside the two faces of this axis. Between them both
            // differences are negative and 0 wins: for a side from 0 to 2, the coordinate 5 gives
            // max(-5, 3, 0) = 3.
            const double d =
                std::fmax(std::fmax(lo.data[i] - p.data[i], p.data[i] - hi.data[i]), 0.0);
            s += d * d;
        }
        return std::sqrt(s);
    }
    /// True when the line through `p` along `dir` passes through the box grown by `margin`.
    bool meets_line(const VECTOR3& p, const VECTOR3& dir, double margin) const {
        // The stretch of t for which p + t * dir lies between the faces of every axis handled so
        // far. It starts as the whole line, both ways from p, so `dir` needs no unit length and
        // its sign does not matter.
        double t0 = -1e300, t1 = 1e300;
        for (int i = 0; i < 3; ++i) {
            const double a = lo.data[i] - margin, b = hi.data[i] + margin;
            // A line parallel to these faces keeps its coordinate, so it either misses the box for
            // good or is not limited by this axis. Dividing by such a small component would be
            // meaningless.
            if (std::fabs(dir.data[i]) < 1e-12) {
                if (p.data[i] < a || p.data[i] > b) return false;
                continue;
            }
            double s0 = (a - p.data[i]) / dir.data[i], s1 = (b - p.data[i]) / dir.data[i];
            // A negative component of dir meets the upper face first, so the two are put in order
            // before the stretch is narrowed.
            if (s0 > s1) std::swap(s0, s1);
            t0 = std::fmax(t0, s0);
            t1 = std::fmin(t1, s1);
        }
        // The axes share some t when the latest entry is no later than the earliest exit. With x
        // from 1 to 3 and y from 2 to 4, a line from the origin along (1, 1, 0) has entry 2 and
        // exit 3, a hit.
        return t0 <= t1;
    }
    /// The eight corners.
    std::vector<VECTOR3> corners() const {
        std::vector<VECTOR3> c;
        // Each bit of i picks lo or hi for one axis: i = 5, binary 101, is (hi.x, lo.y, hi.z).
        for (int i = 0; i < 8; ++i)
            c.push_back(_V(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
        return c;
    }
};

/// What a glTF file came to: the first fault found (empty when none), and the bounds of every
/// group that holds triangles.
struct GltfMesh {
    std::string error;
    // Keyed by group number, which is the node's index and not the mesh's. It can be partly filled
    // when `error` is set, so check that first.
    std::map<UINT, Bounds> groups;
    // Counts the root as well, one more than there are groups; it stays 0 when a check before the
    // nodes fails.
    size_t node_count = 0;
};

namespace gltf_detail {

// Appends the decoded bytes to `out`, four characters to three bytes: "TWE=" gives "Ma". Line
// breaks and the URL alphabet are refused. On false, `out` may already hold the bytes of earlier
// quads.
inline bool decode_base64(const std::string& text, std::string& out) {
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    if (text.size() % 4) return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        int d[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding may only be the last one or two characters of the whole text. Once `pad` is
            // set, the test below also refuses a digit after it, as in "TQ=A".
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                d[k] = 0;
                ++pad;
            } else if ((d[k] = digit(c)) < 0 || pad) {
                return false;
            }
        }
        const std::uint32_t n = (d[0] << 18) | (d[1] << 12) | (d[2] << 6) | d[3];
        // n has 24 bits, so the top byte needs no mask. One '=' leaves two bytes to write, two
        // leave one.
        out += static_cast<char>(n >> 16);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xff);
        if (pad < 1) out += static_cast<char>(n & 0xff);
    }
    return true;
}

// True for a number without a fraction from lo to hi, both included. Passing the same value twice
// asks for exactly that value, as the node checks do.
inline bool whole(const Json& j, double lo, double hi) {
    return j.kind == Json::NUMBER && j.number == std::floor(j.number) && j.number >= lo &&
           j.number <= hi;
}

}  // namespace gltf_detail

/// Reads and checks one glTF file's text.
inline GltfMesh read_gltf(const std::string& text) {
    using namespace gltf_detail;
    GltfMesh out;
    // Keeps the first fault and returns a copy of the result so far, so every check can leave with
    // `return fail(...)`.
    auto fail = [&](const std::string& what) {
        if (out.error.empty()) out.error = what;
        return out;
    };
    Json g;
    size_t at = 0;
    if (!JsonReader::parse(text, g, at)) return fail("not JSON at byte " + std::to_string(at));
    if (g.kind != Json::OBJECT) return fail("not a JSON object");
    if (g["asset"]["version"].text != "2.0") return fail("asset.version is not 2.0");

    std::vector<std::string> buffers;
    for (const Json& b : g["buffers"].items) {
        const std::string prefix = "data:application/octet-stream;base64,";
        const std::string& uri = b["uri"].text;
        std::string bytes;
        if (uri.compare(0, prefix.size(), prefix) != 0 ||
            !decode_base64(uri.substr(prefix.size()), bytes))
            return fail("a buffer is not an embedded base64 data URI");
        // The lower limit of 1 also refuses an empty buffer.
        if (!whole(b["byteLength"], 1, 1e12) || bytes.size() != b["byteLength"].number)
            return fail("a buffer's byteLength is not the length of its data");
        buffers.push_back(bytes);
    }
    for (const Json& v : g["bufferViews"].items) {
        // Subtracting 1.0 keeps the limit in doubles: with no buffers it is -1 and nothing fits,
        // where size_t would wrap to a huge number. The same form guards the other index checks.
        if (!whole(v["buffer"], 0, buffers.size() - 1.0)) return fail("a view names no buffer");
        const double offset = v["byteOffset"].kind == Json::NUL ? 0 : v["byteOffset"].number;
        if (!whole(v["byteLength"], 1, 1e12) ||
            offset + v["byteLength"].number >
                buffers[static_cast<size_t>(v["buffer"].number)].size())
            return fail("a view reaches past its buffer");
    }
    // An accessor's data as doubles, checked against its view.
    auto read = [&](size_t index, const char* type, bool is_float, std::vector<double>& data) {
        const Json& a = g["accessors"][index];
        const int comps = std::strcmp(type, "VEC3") == 0 ? 3 : 1;
        if (a.kind != Json::OBJECT || a["type"].text != type) return false;
        const int ct = static_cast<int>(a["componentType"].number);
        // Bytes for each component by glTF's componentType: 4 for float (5126) and unsigned int
        // (5125), 2 for unsigned short, 1 for unsigned byte. Any other type gets 0 and is refused
        // below.
        const int size = ct == 5126 || ct == 5125 ? 4 : ct == 5123 ? 2 : ct == 5121 ? 1 : 0;
        if (size == 0 || (ct == 5126) != is_float || !whole(a["count"], 1, 1e9)) return false;
        if (!whole(a["bufferView"], 0, g["bufferViews"].size() - 1.0)) return false;
        const Json& v = g["bufferViews"][static_cast<size_t>(a["bufferView"].number)];
        // Counted from the start of the buffer, since `bytes` below is the whole buffer; an absent
        // offset is 0 in glTF.
        const size_t start =
            static_cast<size_t>((v["byteOffset"].kind == Json::NUL ? 0 : v["byteOffset"].number) +
                                (a["byteOffset"].kind == Json::NUL ? 0 : a["byteOffset"].number));
        const size_t n = static_cast<size_t>(a["count"].number) * comps;
        if (start % size || n * size > v["byteLength"].number) return false;
        const std::string& bytes = buffers[static_cast<size_t>(v["buffer"].number)];
        for (size_t i = 0; i < n; ++i) {
            // glTF data is little-endian, so the value is built byte by byte whatever the host's
            // order: 34 12 (hex) becomes 0x1234. The cast to unsigned char keeps bytes from 0x80
            // up from being sign-extended.
            std::uint32_t u = 0;
            for (int k = 0; k < size; ++k)
                u |= static_cast<std::uint32_t>(
                         static_cast<unsigned char>(bytes[start + i * size + k]))
                     << (8 * k);
            if (ct == 5126) {
                float f;
                // Takes the four bytes as a float's bit pattern. A double holds every float and
                // every 32-bit index exactly, so nothing is lost in `data`.
                std::memcpy(&f, &u, 4);
                data.push_back(f);
            } else {
                data.push_back(u);
            }
        }
        return true;
    };

    // The bounds of each mesh's triangles, checked on the way.
    std::vector<Bounds> mesh_bounds;
    for (const Json& m : g["meshes"].items) {
        Bounds box;
        if (m["primitives"].size() == 0) return fail("a mesh has no primitives");
        for (const Json& p : m["primitives"].items) {
            // An absent mode means 4, triangles, in glTF.
            if (p["mode"].kind != Json::NUL && p["mode"].number != 4) return fail("not triangles");
            std::vector<double> pos, nrm, idx;
            const Json& attributes = p["attributes"];
            if (!whole(attributes["POSITION"], 0, 1e9) ||
                !read(static_cast<size_t>(attributes["POSITION"].number), "VEC3", true, pos))
                return fail("a primitive's POSITION is not float VEC3 data");
            if (!whole(attributes["NORMAL"], 0, 1e9) ||
                !read(static_cast<size_t>(attributes["NORMAL"].number), "VEC3", true, nrm) ||
                nrm.size() != pos.size())
                return fail("a primitive's NORMAL does not match its POSITION");
            if (!whole(p["indices"], 0, 1e9) ||
                !read(static_cast<size_t>(p["indices"].number), "SCALAR", false, idx))
                return fail("a primitive's indices are not unsigned SCALAR data");
            if (idx.size() % 3) return fail("indices are not whole triangles");
            // Must come before the winding check, which looks up vertices by these indices. Three
            // doubles make a vertex, so 24 of them allow indices up to 7.
            for (double i : idx)
                if (i >= pos.size() / 3) return fail("an index is past the last vertex");
            auto at = [](const std::vector<double>& v, double i) {
                const size_t k = static_cast<size_t>(i) * 3;
                return _V(v[k], v[k + 1], v[k + 2]);
            };
            for (size_t i = 0; i < nrm.size(); i += 3) {
                const VECTOR3 n = at(nrm, static_cast<double>(i / 3));
                if (std::fabs(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) - 1) > 1e-5)
                    return fail("a NORMAL is not of unit length");
            }
            // Wound counter-clockwise seen from the side the normals point to (the mirroring
            // root makes that glTF's front face).
            for (size_t t = 0; t < idx.size(); t += 3) {
                const VECTOR3 a = at(pos, idx[t]), b = at(pos, idx[t + 1]), c = at(pos, idx[t + 2]);
                const VECTOR3 u = _V(b.x - a.x, b.y - a.y, b.z - a.z),
                              v = _V(c.x - a.x, c.y - a.y, c.z - a.z);
                // The cross product of two edges points to the side from which a, b, c run
                // counter-clockwise.
                const VECTOR3 face =
                    _V(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
                // Summed over the three corners, so smoothed normals may tilt as long as they
                // agree with the face on the whole. For (0,0,0), (1,0,0), (0,1,0) with normals
                // (0,0,1) the sum is 3; swapping two corners makes it -3.
                double facing = 0;
                for (size_t k = 0; k < 3; ++k) {
                    const VECTOR3 n = at(nrm, idx[t + k]);
                    facing += face.x * n.x + face.y * n.y + face.z * n.z;
                }
                // Written as "not greater" so that a triangle without area (0) and a NaN fail too.
                if (!(facing > 0)) return fail("a triangle is wound against its normals");
            }
            if (p["material"].kind != Json::NUL &&
                !whole(p["material"], 0, g["materials"].size() - 1.0))
                return fail("a primitive names no material");
            const Json& acc = g["accessors"][static_cast<size_t>(attributes["POSITION"].number)];
            // Kept apart from `box` because min and max belong to one primitive's accessor, while
            // `box` gathers the whole mesh.
            Bounds own;
            for (size_t i = 0; i < pos.size(); i += 3) own.add(_V(pos[i], pos[i + 1], pos[i + 2]));
            // The bounds of float data are single precision floats written in decimal.
            auto as_float = [](double v) { return static_cast<float>(v); };
            // Both sides are rounded to float first: 0.1 read from decimal and the float 0.1
            // widened to double differ, yet round to the same float.
            for (int k = 0; k < 3; ++k)
                if (as_float(acc["min"][k].number) != as_float(own.lo.data[k]) ||
                    as_float(acc["max"][k].number) != as_float(own.hi.data[k]))
                    return fail("POSITION min or max is not the data's");
            box.add(own.lo);
            box.add(own.hi);
        }
        mesh_bounds.push_back(box);
    }

    // The group nodes, then the root that holds them.
    const Json& nodes = g["nodes"];
    out.node_count = nodes.size();
    if (nodes.size() < 2) return fail("no group nodes and root");
    const size_t root = nodes.size() - 1;
    for (size_t n = 0; n < root; ++n) {
        const Json& node = nodes[n];
        // The animations name groups by number, so a node's place in the list has to be its group
        // number.
        if (node["name"].text != "group " + std::to_string(n) ||
            !whole(node["extras"]["group"], n, n))
            return fail("node " + std::to_string(n) + " is not group " + std::to_string(n));
        // The bounds come from untransformed vertices, so a transform here would put the drawn
        // part somewhere else than its box.
        if (node["matrix"].kind != Json::NUL || node["translation"].kind != Json::NUL ||
            node["rotation"].kind != Json::NUL || node["scale"].kind != Json::NUL)
            return fail("group node " + std::to_string(n) + " has a transform of its own");
        // A group without a mesh is valid and still counts as a node, but gets no entry in
        // `groups`.
        if (node["mesh"].kind == Json::NUL) continue;
        if (!whole(node["mesh"], 0, mesh_bounds.size() - 1.0)) return fail("a node names no mesh");
        out.groups[static_cast<UINT>(n)] = mesh_bounds[static_cast<size_t>(node["mesh"].number)];
    }
    const Json& children = nodes[root]["children"];
    if (children.size() != root) return fail("the root does not hold every group");
    for (size_t n = 0; n < root; ++n)
        if (!whole(children[n], n, n))
            return fail("the root's children are not the groups in order");
    const Json& scale = nodes[root]["scale"];
    // Mirrors x, which changes the handedness of the frame. The scale is checked but not applied,
    // so the bounds stay in the vessel frame.
    if (scale[0].number != -1 || scale[1].number != 1 || scale[2].number != 1)
        return fail("the root does not turn the vessel frame into glTF's");
    if (!whole(g["scene"], 0, 0) || g["scenes"][0]["nodes"].size() != 1 ||
        !whole(g["scenes"][0]["nodes"][0], root, root))
        return fail("the scene is not the root");
    return out;
}

}  // namespace vek2test
