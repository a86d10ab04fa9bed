// What lies around the vessels: the ground of the body under the focus vessel as a curved cap
// with craters, out past its horizon, and the sky, black with stars and the sun that lights the
// scene. Everything is made here from fixed seeds, so every page draws the same ground and sky.
import * as THREE from "three";

/// A small fast random generator (mulberry32): numbers in [0, 1) from a seed.
export function random_numbers(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// --- The ground ----------------------------------------------------------------------------

/// m of ground that one copy of the crater texture covers.
export const GROUND_TILE = 160;
const TEXTURE_SIZE = 512;  // px
const CRATERS = 320;

// The height of a tile of ground in [0, 1]: rolling ground of a few octaves of value noise with
// bowls and raised rims of craters, many small and a few large, all wrapping round the edges so
// that copies of the tile join without a seam.
function crater_heights(size, random) {
  const h = new Float32Array(size * size);
  for (let octave = 0; octave < 5; ++octave) {
    const cells = 4 << octave, amplitude = 0.18 * 0.55 ** octave;
    const lattice = Float32Array.from({ length: cells * cells }, () => random());
    const at = (i, j) => lattice[((j + cells) % cells) * cells + ((i + cells) % cells)];
    const smooth = (t) => t * t * (3 - 2 * t);
    for (let y = 0; y < size; ++y) {
      const fy = (y / size) * cells, j = Math.floor(fy), ty = smooth(fy - j);
      for (let x = 0; x < size; ++x) {
        const fx = (x / size) * cells, i = Math.floor(fx), tx = smooth(fx - i);
        const top = at(i, j) + (at(i + 1, j) - at(i, j)) * tx;
        const bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * tx;
        h[y * size + x] += amplitude * (top + (bottom - top) * ty - 0.5);
      }
    }
  }
  for (let c = 0; c < CRATERS; ++c) {
    const r = size * (0.006 + 0.11 * random() ** 4);
    const cx = random() * size, cy = random() * size, depth = 0.25 + 0.2 * random();
    const reach = Math.ceil(r * 1.7);
    for (let dy = -reach; dy <= reach; ++dy) {
      for (let dx = -reach; dx <= reach; ++dx) {
        const d = Math.hypot(dx, dy) / r;
        if (d > 1.7) continue;
        const x = (Math.floor(cx) + dx + size) % size, y = (Math.floor(cy) + dy + size) % size;
        const bowl = d < 1 ? -(1 - d * d) : 0;
        const rim = 0.45 * Math.exp(-(((d - 1) / 0.28) ** 2));
        h[y * size + x] += depth * (bowl + rim) * Math.min(1, r / 12);
      }
    }
  }
  let lo = Infinity, hi = -Infinity;
  for (const v of h) {
    lo = Math.min(lo, v);
    hi = Math.max(hi, v);
  }
  for (let i = 0; i < h.length; ++i) h[i] = (h[i] - lo) / (hi - lo || 1);
  return h;
}

function canvas_texture(size, fill) {
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = size;
  const g = canvas.getContext("2d");
  const image = g.createImageData(size, size);
  fill(image.data);
  g.putImageData(image, 0, 0);
  const texture = new THREE.CanvasTexture(canvas);
  texture.wrapS = texture.wrapT = THREE.RepeatWrapping;
  texture.repeat.set(1 / GROUND_TILE, 1 / GROUND_TILE);
  return texture;
}

/// The ground's textures: the colour of dusty grey rock, darker in the hollows, and the heights
/// as a bump map, so that the sun casts the craters' relief.
export function ground_textures() {
  const random = random_numbers(1969);
  const h = crater_heights(TEXTURE_SIZE, random);
  const map = canvas_texture(TEXTURE_SIZE, (px) => {
    for (let i = 0; i < h.length; ++i) {
      const grey = 96 + 70 * h[i] + 14 * (random() - 0.5);
      px[4 * i] = grey;
      px[4 * i + 1] = grey * 0.97;
      px[4 * i + 2] = grey * 0.92;
      px[4 * i + 3] = 255;
    }
  });
  map.colorSpace = THREE.SRGBColorSpace;
  const bump = canvas_texture(TEXTURE_SIZE, (px) => {
    for (let i = 0; i < h.length; ++i) {
      px[4 * i] = px[4 * i + 1] = px[4 * i + 2] = 255 * h[i];
      px[4 * i + 3] = 255;
    }
  });
  return { map, bump };
}

/// The ground as a cap of a sphere of `radius` (m) about the point under the focus, reaching
/// `reach` m along the surface: x east, y up, z north of that point, which lies at the origin.
/// Its rings grow apart with the distance, as the view sees the ground ever more slanted.
export function ground_cap(radius, reach) {
  const SEGMENTS = 96;
  const rings = [0];
  for (let r = 2; r < reach; r *= 1.12) rings.push(r);
  rings.push(reach);
  const positions = [], uvs = [], index = [];
  for (const r of rings) {
    // Down by the sphere's fall below its tangent plane at the distance r along it.
    const a = r / radius, fall = radius * (1 - Math.cos(a)), out = radius * Math.sin(a);
    for (let s = 0; s < SEGMENTS; ++s) {
      const angle = (s / SEGMENTS) * 2 * Math.PI;
      const x = out * Math.cos(angle), z = out * Math.sin(angle);
      positions.push(x, -fall, z);
      uvs.push(x, z);  // metres; the texture's repeat makes them tiles
    }
  }
  for (let k = 0; k + 1 < rings.length; ++k) {
    for (let s = 0; s < SEGMENTS; ++s) {
      const a = k * SEGMENTS + s, b = k * SEGMENTS + ((s + 1) % SEGMENTS);
      const c = a + SEGMENTS, d = b + SEGMENTS;
      index.push(a, b, c, b, d, c);  // wound to face up
    }
  }
  const g = new THREE.BufferGeometry();
  g.setAttribute("position", new THREE.Float32BufferAttribute(positions, 3));
  g.setAttribute("uv", new THREE.Float32BufferAttribute(uvs, 2));
  g.setIndex(index);
  g.computeVertexNormals();
  return g;
}

// --- The sky -------------------------------------------------------------------------------

/// The sun's place in the sky of the focus vessel, fixed: this far round from north toward
/// east and this high over the horizon, radians. Low in the south-south-west, so that the
/// craters and the vessels throw long shadows, and a vessel facing east, as the demo's does,
/// shows the first view a lit flank and its nose in the shade.
export const SUN_AZIMUTH = (200 * Math.PI) / 180;
export const SUN_ELEVATION = (30 * Math.PI) / 180;

const STARS = 2600;

/// The stars: points of light of a few brightnesses and tints on a sphere of radius 1, drawn
/// behind everything (the sky group is scaled out to its distance).
export function starfield() {
  const random = random_numbers(1610);
  const positions = [], colours = [];
  for (let i = 0; i < STARS; ++i) {
    const z = 2 * random() - 1, a = 2 * Math.PI * random(), s = Math.sqrt(1 - z * z);
    positions.push(s * Math.cos(a), z, s * Math.sin(a));
    const bright = 0.25 + 0.75 * random() ** 3, tint = random();
    colours.push(bright * (tint < 0.2 ? 0.8 : 1), bright * 0.95, bright * (tint > 0.8 ? 0.8 : 1));
  }
  const g = new THREE.BufferGeometry();
  g.setAttribute("position", new THREE.Float32BufferAttribute(positions, 3));
  g.setAttribute("color", new THREE.Float32BufferAttribute(colours, 3));
  const stars = new THREE.Points(g, new THREE.PointsMaterial({
    size: 1.8, sizeAttenuation: false, vertexColors: true, depthWrite: false,
  }));
  stars.renderOrder = -2;
  stars.frustumCulled = false;
  return stars;
}

/// The sun's disc with its glare, a sprite of radius 1 (scaled by where it is drawn).
export function sun_disc() {
  const size = 128;
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = size;
  const g = canvas.getContext("2d");
  const glow = g.createRadialGradient(size / 2, size / 2, 0, size / 2, size / 2, size / 2);
  glow.addColorStop(0, "rgba(255,255,255,1)");
  glow.addColorStop(0.16, "rgba(255,252,240,1)");
  glow.addColorStop(0.22, "rgba(255,236,190,0.55)");
  glow.addColorStop(1, "rgba(255,220,160,0)");
  g.fillStyle = glow;
  g.fillRect(0, 0, size, size);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  const sun = new THREE.Sprite(new THREE.SpriteMaterial({
    map: texture, depthWrite: false, transparent: true, blending: THREE.AdditiveBlending,
  }));
  sun.renderOrder = -1;
  sun.frustumCulled = false;
  return sun;
}
