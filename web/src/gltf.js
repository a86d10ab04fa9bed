// Loads the simulator's glTF meshes. Their buffers are embedded as data: URIs, which the
// server's content policy (connect-src 'self') does not let the page fetch; so the file is
// read as JSON, its one buffer decoded here, and the pair handed to GLTFLoader as a GLB.
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";

const GLB_MAGIC = 0x46546c67;  // "glTF"
const CHUNK_JSON = 0x4e4f534a;  // "JSON"
const CHUNK_BIN = 0x004e4942;  // "BIN\0"

function decode_data_uri(uri) {
  const comma = uri.indexOf(",");
  if (!uri.startsWith("data:") || comma < 0 || !uri.slice(0, comma).endsWith(";base64"))
    throw new Error("a buffer that is not an embedded base64 data URI");
  const text = atob(uri.slice(comma + 1));
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

const pad4 = (n) => (n + 3) & ~3;

// The GLB of a glTF document whose buffers are data URIs (at most one buffer, as ours are).
export function glb_of(gltf) {
  const doc = structuredClone(gltf);
  let bin = new Uint8Array(0);
  if (doc.buffers && doc.buffers.length > 1) throw new Error("more than one buffer");
  if (doc.buffers && doc.buffers.length === 1) {
    bin = decode_data_uri(doc.buffers[0].uri);
    doc.buffers[0] = { byteLength: bin.length };
  }
  const json = new TextEncoder().encode(JSON.stringify(doc));
  const json_length = pad4(json.length);
  const bin_length = bin.length ? pad4(bin.length) : 0;
  const total = 12 + 8 + json_length + (bin_length ? 8 + bin_length : 0);
  const out = new Uint8Array(total);
  const view = new DataView(out.buffer);
  view.setUint32(0, GLB_MAGIC, true);
  view.setUint32(4, 2, true);
  view.setUint32(8, total, true);
  view.setUint32(12, json_length, true);
  view.setUint32(16, CHUNK_JSON, true);
  out.set(json, 20);
  out.fill(0x20, 20 + json.length, 20 + json_length);  // JSON is padded with blanks
  if (bin_length) {
    const at = 20 + json_length;
    view.setUint32(at, bin_length, true);
    view.setUint32(at + 4, CHUNK_BIN, true);
    out.set(bin, at + 8);
  }
  return out.buffer;
}

const loader = new GLTFLoader();
const cache = new Map();

// The scene of the mesh file at `url`, loaded once; every call gets its own copy.
export function load_mesh(url) {
  if (!cache.has(url)) {
    cache.set(url, fetch(url)
      .then((r) => {
        if (!r.ok) throw new Error(`${url}: ${r.status}`);
        return r.json();
      })
      .then((doc) => loader.parseAsync(glb_of(doc), ""))
      .then((gltf) => gltf.scene));
  }
  return cache.get(url).then((scene) => scene.clone(true));
}
