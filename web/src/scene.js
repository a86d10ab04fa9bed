// The 3-D view: every vessel of the stream with its meshes, their groups moved as the host
// moves them, a flame for every thruster that fires, a label to click over every vessel but the
// focus, the cratered ground under the focus vessel out to its horizon (and the body as a sphere
// from high up), the sky with its stars and the sun that lights it all, and a camera that orbits
// the focus vessel and follows it.
//
// The simulator's frames are left-handed (x right, y up, z forward); three.js's is
// right-handed. Everything is laid out in the simulator's numbers inside one group mirrored in
// x, so positions, rotations and group transforms are taken as they come. Positions are taken
// relative to the focus vessel before they reach the GPU, whose single precision would shake
// a vessel a body's radius from the origin.
import * as THREE from "three";
import { load_mesh } from "./gltf.js";
import {
  GROUND_TILE, SUN_AZIMUTH, SUN_ELEVATION, ground_cap, ground_textures, starfield, sun_disc,
} from "./surroundings.js";

const MESHVIS_EXTERNAL = 1;
// A flame at full thrust of FLAME_THRUST (N) is this long, m, and as wide as a pod's nozzle;
// one of another thrust keeps the shape and grows with the cube root of its thrust (its volume
// with the thrust). Every exhaust stream gets a full flame: the module sizes its streams, not
// the page. A thruster's own flame leaves the hull, not a nozzle, and is twice as wide.
const FLAME_LENGTH = 15;
const FLAME_RADIUS = 0.7;
const FLAME_THRUST = 2e6;
const HULL_FLAME_WIDTH = 2;
const GROUND_REACH = 30000;  // m of ground drawn about the point under the focus, at least
const SPHERE_FROM = 20000;  // m of altitude from which the body is drawn as a sphere too
const SKY = 2e7;  // m from the camera to the stars and the sun, inside the camera's far plane
const SUN_RADIUS = 0.035;  // of SKY: the sun's disc with its glare, some 4 degrees across
const LABEL_RISE = 1.2;  // m above a vessel's top at which its label points

// A flame: a cone with its base at the nozzle and its tip along -y at length 1, white-hot at
// the nozzle and fading to a dim red at the tip.
const flame_geometry = (() => {
  const g = new THREE.ConeGeometry(FLAME_RADIUS, 1, 16, 4, true).translate(0, 0.5, 0).rotateX(Math.PI);
  const y = g.attributes.position;
  const colours = [];
  for (let i = 0; i < y.count; ++i) {
    const along = -y.getY(i);  // 0 at the nozzle, 1 at the tip
    colours.push(1, 0.95 - 0.6 * along, 0.75 - 0.7 * along, 0.95 - 0.8 * along);
  }
  g.setAttribute("color", new THREE.Float32BufferAttribute(colours, 4));
  return g;
})();
const flame_material = new THREE.MeshBasicMaterial({
  color: 0xffc070, vertexColors: true, transparent: true, depthWrite: false, side: THREE.DoubleSide,
});
const DOWN = new THREE.Vector3(0, -1, 0);

/// The size of a thruster's flame against one of FLAME_THRUST, from its thrust at full level.
export function flame_size(max_thrust) {
  return Math.min(1, Math.max(0.03, Math.cbrt(Math.max(0, max_thrust) / FLAME_THRUST)));
}

// Where the exhaust of a thruster at `pos` pushing along `dir` (vessel frame) first leaves the
// solids, the hull's groups of the main mesh: a thruster inside the hull fires out of its skin.
// A face that the line against `dir` crosses the way its outside faces is a way out, unless a
// way in lies at the same place (two solids that touch); no solid there, and the flame starts
// at the thruster itself.
function nozzle({ meshes, outward }, pos, dir) {
  const from = new THREE.Vector3(...pos);
  const way = new THREE.Vector3(...dir).normalize().negate();
  if (!meshes.length || !(way.lengthSq() > 0)) return from;
  const hits = new THREE.Raycaster(from, way, 0, 200).intersectObjects(meshes, false);
  const leaving = (h) => outward * h.face.normal.dot(way) > 0;
  for (const hit of hits) {
    const joined = hits.some((h) => !leaving(h) && Math.abs(h.distance - hit.distance) < 0.01);
    if (leaving(hit) && !joined) return hit.point;
  }
  return from;
}

// The rows of a 3x3 matrix and a shift as a three.js 4x4 matrix.
function affine(R, t) {
  return new THREE.Matrix4().set(
    R[0], R[1], R[2], t[0],
    R[3], R[4], R[5], t[1],
    R[6], R[7], R[8], t[2],
    0, 0, 0, 1);
}

// The groups of a loaded main mesh that hold the hull, as solids that a ray meets from inside
// as well as from outside; a mesh with no group named "hull" (a crew member's figure) is all
// solid. The file's faces are wound for its mirrored root, so which way a face's outside lies
// is found once, from a ray that comes at the solids from far above: its first face is a way in.
function hull_solids(groups) {
  const nodes = [...groups.values()];
  const hull = nodes.filter((n) => n.userData.part === "hull");
  const meshes = [];
  for (const node of hull.length ? hull : nodes) {
    node.traverse((o) => {
      if (!o.isMesh) return;
      const solid = new THREE.Mesh(o.geometry, new THREE.MeshBasicMaterial({ side: THREE.DoubleSide }));
      solid.matrixAutoUpdate = false;
      solid.matrix.copy(o.matrix);  // identity: the groups' vertices are vessel-frame metres
      solid.matrixWorld.copy(o.matrix);
      meshes.push(solid);
    });
  }
  let outward = 1;
  if (meshes.length) {
    const box = new THREE.Box3();
    for (const m of meshes) box.expandByObject(m);
    const centre = box.getCenter(new THREE.Vector3());
    const down = new THREE.Vector3(0, -1, 0);
    const above = centre.clone().setY(box.max.y + 10);
    const first = new THREE.Raycaster(above, down).intersectObjects(meshes, false)[0];
    if (first) outward = first.face.normal.dot(down) < 0 ? 1 : -1;
  }
  return { meshes, outward };
}

// One vessel's objects: its meshes (loaded as the stream names them) and its flames.
class VesselView {
  constructor(parent, mesh_index) {
    this.mesh_index = mesh_index;
    this.object = new THREE.Group();
    this.object.matrixAutoUpdate = false;
    parent.add(this.object);
    this.meshes = [];  // per mesh entry: {name, root, groups: Map group -> node}
    this.flames = [];  // meshes, each with userData {thruster, length}
    this.radius = 10;  // m, from the loaded meshes' bounds
    this.top = 10;  // m, the highest point of the main mesh above the origin
    this.solids = { meshes: [], outward: 1 };  // the hull, where thrusters fire out of it
    this.nozzles = new Map();  // thruster index -> where its flame starts (vessel frame)
  }

  update(v, focus_pos) {
    const p = [v.pos[0] - focus_pos[0], v.pos[1] - focus_pos[1], v.pos[2] - focus_pos[2]];
    this.object.matrix.copy(affine(v.rot, p));
    this.object.matrixWorldNeedsUpdate = true;
    v.meshes.forEach((m, i) => this.update_mesh(i, m));
    while (this.meshes.length > v.meshes.length) {
      const gone = this.meshes.pop();
      if (gone.root) this.object.remove(gone.root);
    }
    for (const m of this.meshes) {
      if (!m.root) continue;
      m.root.matrix.copy(m.offset);
      for (const node of m.groups.values()) node.userData.moved = false;
    }
    for (const g of v.groups) {
      const m = this.meshes[g.mesh];
      if (!m || !m.root) continue;
      const node = g.group === null ? null : m.groups.get(g.group);
      if (g.group === null) {
        m.root.matrix.copy(affine(g.R, g.t)).multiply(m.offset);
      } else if (node) {
        node.matrix.copy(affine(g.R, g.t));
        node.userData.moved = true;
      }
    }
    for (const m of this.meshes) {
      if (!m.root) continue;
      for (const node of m.groups.values())
        if (!node.userData.moved) node.matrix.identity();
    }
    this.update_flames(v);
  }

  update_mesh(i, entry) {
    let m = this.meshes[i];
    if (!m || m.name !== entry.name) {
      if (m && m.root) this.object.remove(m.root);
      m = this.meshes[i] = { name: entry.name, root: null, groups: new Map(),
                             offset: new THREE.Matrix4() };
      const url = entry.name && this.mesh_index(entry.name);
      if (url) {
        load_mesh(url).then((scene) => {
          if (this.meshes[i] !== m) return;  // replaced while it loaded
          // The file's own root mirrors x for glTF; here the whole world is mirrored already.
          const root = scene.children[0] || scene;
          root.scale.set(1, 1, 1);
          root.matrixAutoUpdate = false;
          root.traverse((node) => {
            if (node.isMesh) node.castShadow = node.receiveShadow = true;
            if (node !== root && Number.isInteger(node.userData.group)) {
              node.matrixAutoUpdate = false;
              m.groups.set(node.userData.group, node);
            }
          });
          m.root = root;
          this.object.add(root);
          root.matrix.copy(m.offset);
          const box = new THREE.Box3().setFromObject(root);
          const sphere = box.getBoundingSphere(new THREE.Sphere());
          if (i === 0 && Number.isFinite(sphere.radius)) {
            this.radius = Math.max(2, sphere.radius);
            this.top = box.max.y;
            this.solids = hull_solids(m.groups);
            this.nozzles.clear();
          }
        }).catch((e) => console.warn(`mesh ${entry.name}: ${e.message}`));
      }
    }
    m.offset.makeTranslation(entry.offset[0], entry.offset[1], entry.offset[2]);
    if (m.root) m.root.visible = (entry.visibility & MESHVIS_EXTERNAL) !== 0;
  }

  // The flames: one at every exhaust stream, as long as its thruster's level, and one for
  // every thruster that has no stream, from where it fires out of the hull, sized by its
  // thrust. Each points against the thrust of its thruster.
  update_flames(v) {
    const specs = v.thruster_specs || [];
    const streamed = new Set();
    const sources = [];
    for (const e of v.exhausts || []) {
      if (e.thruster === null || e.dir === null) continue;
      streamed.add(e.thruster);
      sources.push({ thruster: e.thruster, pos: e.pos, dir: e.dir, size: 1, width: 1 });
    }
    specs.forEach((t, i) => {
      if (streamed.has(i)) return;
      if (!this.nozzles.has(i)) this.nozzles.set(i, nozzle(this.solids, t.pos, t.dir).toArray());
      const size = flame_size(t.max);
      sources.push({ thruster: i, pos: this.nozzles.get(i), dir: t.dir, size, width: size * HULL_FLAME_WIDTH });
    });
    while (this.flames.length < sources.length) {
      const flame = new THREE.Mesh(flame_geometry, flame_material);
      flame.renderOrder = 1;
      this.object.add(flame);
      this.flames.push(flame);
    }
    this.flames.forEach((flame, i) => {
      const source = sources[i];
      const level = source ? v.thrusters[source.thruster] || 0 : 0;
      flame.visible = level > 0.005;
      if (!flame.visible) return;
      // The flame leaves the nozzle against the direction of thrust.
      const thrust = new THREE.Vector3(...source.dir).normalize();
      flame.quaternion.setFromUnitVectors(DOWN, thrust.negate());
      flame.position.set(...source.pos);
      const length = FLAME_LENGTH * source.size * level;
      flame.scale.set(source.width, length, source.width);
      flame.userData = { thruster: source.thruster, length };
    });
  }

  dispose(parent) {
    parent.remove(this.object);
  }
}

// The local horizon at `pos` (relative to the body's centre, global axes, the simulator's own
// numbers): up, and east and north along the ground. The bodies turn about the global y axis, so
// north is the way toward +y along the ground, and east the way the longitude grows.
function horizon(pos) {
  const up = new THREE.Vector3(...pos).normalize();
  const east = new THREE.Vector3(-pos[2], 0, pos[0]);
  if (east.lengthSq() < 1e-12) east.set(1, 0, 0);  // over a pole: any way will do
  east.normalize();
  const north = new THREE.Vector3(0, 1, 0).addScaledVector(up, -up.y);
  if (north.lengthSq() < 1e-12) north.crossVectors(east, up);
  north.normalize();
  return { up, east, north };
}

export class CockpitScene {
  /// `container`: the element the view fills; `mesh_index`: a host mesh name to its URL;
  /// `on_pick`: called with a vessel's name when its label is clicked.
  constructor(container, mesh_index, on_pick = () => {}) {
    this.container = container;
    this.mesh_index = mesh_index;
    this.on_pick = on_pick;
    // A logarithmic depth buffer keeps the ground and the hulls apart from a metre to the
    // horizon; the drawing buffer is kept so that the view can be read back.
    this.renderer = new THREE.WebGLRenderer({
      antialias: true, preserveDrawingBuffer: true, logarithmicDepthBuffer: true,
    });
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
    // The sun's shadow on the ground shows where a vessel stands and how high it flies.
    this.renderer.shadowMap.enabled = true;
    container.prepend(this.renderer.domElement);
    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(0x000000);
    this.camera = new THREE.PerspectiveCamera(50, 1, 0.5, 5e7);
    // No air scatters light here: what is not in the sun is lit only by the ground's glow.
    this.scene.add(new THREE.HemisphereLight(0x9aa6c0, 0x4a453e, 0.55));
    this.sun = new THREE.DirectionalLight(0xfff6e8, 3.2);
    this.sun.castShadow = true;
    this.sun.shadow.mapSize.set(2048, 2048);
    this.sun.shadow.bias = -0.0005;
    this.scene.add(this.sun);
    this.scene.add(this.sun.target);
    this.sun_direction = new THREE.Vector3(0, 1, 0);  // toward the sun, three.js axes
    this.stars = starfield();
    this.stars.scale.setScalar(SKY);
    this.sun_disc = sun_disc();
    this.sun_disc.scale.setScalar(SKY * SUN_RADIUS * 2);
    this.scene.add(this.stars, this.sun_disc);

    this.world = new THREE.Group();
    this.world.scale.set(-1, 1, 1);
    this.scene.add(this.world);
    this.vessels = new Map();

    this.ground = new THREE.Group();
    this.ground.matrixAutoUpdate = false;
    this.ground_textures = ground_textures();
    const anisotropy = this.renderer.capabilities.getMaxAnisotropy();
    this.ground_textures.map.anisotropy = this.ground_textures.bump.anisotropy = anisotropy;
    this.ground_mesh = new THREE.Mesh(new THREE.BufferGeometry(), new THREE.MeshLambertMaterial({
      color: 0xffffff, map: this.ground_textures.map, bumpMap: this.ground_textures.bump,
      bumpScale: 4,
    }));
    this.ground_mesh.receiveShadow = true;
    this.ground_shape = { radius: 0, reach: 0 };  // what the ground's cap was made for
    this.ground.add(this.ground_mesh);
    this.world.add(this.ground);
    this.sphere = new THREE.Mesh(new THREE.SphereGeometry(1, 128, 64),
      new THREE.MeshLambertMaterial({ color: 0x77736c }));
    this.sphere.visible = false;
    this.world.add(this.sphere);

    // The vessels' labels, over the view: buttons that give the focus to their vessel.
    this.labels = new Map();  // vessel name -> button
    this.label_layer = container.querySelector("#labels") || container;

    // The camera orbits the focus vessel: azimuth about the local vertical from behind the
    // vessel (toward its left: negative is to its right), elevation above the horizon
    // (radians), distance in vessel radii.
    this.reset_camera();
    this.focus = null;
    this.resize();
    window.addEventListener("resize", () => this.resize());
    // The key map folds and unfolds beside the view, which then changes its size.
    if (window.ResizeObserver) new ResizeObserver(() => this.resize()).observe(container);
    this.mouse_controls(container);
  }

  resize() {
    const w = this.container.clientWidth || 800, h = this.container.clientHeight || 600;
    this.renderer.setSize(w, h);
    this.camera.aspect = w / h;
    this.camera.updateProjectionMatrix();
  }

  mouse_controls(element) {
    let drag = null;
    element.addEventListener("pointerdown", (e) => {
      if (e.target !== this.renderer.domElement) return;
      drag = { x: e.clientX, y: e.clientY };
      element.setPointerCapture(e.pointerId);
    });
    element.addEventListener("pointermove", (e) => {
      if (!drag) return;
      this.turn((e.clientX - drag.x) * -0.008, (e.clientY - drag.y) * 0.008);
      drag = { x: e.clientX, y: e.clientY };
    });
    element.addEventListener("pointerup", () => { drag = null; });
    element.addEventListener("wheel", (e) => {
      e.preventDefault();
      this.zoom(Math.exp(e.deltaY * 0.001));
    }, { passive: false });
  }

  /// Puts the camera back where it first looks from: ahead of the focus vessel and to its
  /// right, a little above it, so that the gear, the legs and the ramp, all at the front and
  /// underneath, are in sight.
  reset_camera() {
    this.orbit = { azimuth: -2.6, elevation: 0.15, distance: 2.25 };
  }

  /// Turns the camera about the focus vessel, radians.
  turn(d_azimuth, d_elevation) {
    this.orbit.azimuth += d_azimuth;
    this.orbit.elevation = Math.min(1.5, Math.max(-1.2, this.orbit.elevation + d_elevation));
  }

  /// Moves the camera nearer (factor below 1) or farther.
  zoom(factor) {
    this.orbit.distance = Math.min(5000, Math.max(1.2, this.orbit.distance * factor));
  }

  /// Takes one frame of the stream.
  update(frame) {
    const focus = frame.vessels.find((v) => v.name === frame.focus) || frame.vessels[0];
    this.focus = focus || null;
    const seen = new Set();
    for (const v of frame.vessels) {
      seen.add(v.name);
      let view = this.vessels.get(v.name);
      if (!view) {
        view = new VesselView(this.world, this.mesh_index);
        this.vessels.set(v.name, view);
      }
      view.update(v, focus ? focus.pos : [0, 0, 0]);
    }
    for (const [name, view] of this.vessels) {
      if (!seen.has(name)) {
        view.dispose(this.world);
        this.vessels.delete(name);
      }
    }
    if (focus) this.place_ground(focus);
    for (const [name, label] of this.labels) {
      if (seen.has(name)) continue;
      label.remove();
      this.labels.delete(name);
    }
  }

  // The ground's cap touches the body under the focus vessel, its x east and its z north, and
  // its texture is shifted by where on the body that point is, so that the craters stay where
  // they lie as the focus moves over them. It reaches past the horizon; the body's sphere is
  // drawn from high up, where the cap would have to reach too far.
  place_ground(focus) {
    const r = Math.hypot(...focus.pos);
    const radius = focus.body_radius || 0;
    this.ground.visible = radius > 0;
    if (!(r > 0) || !(radius > 0)) return;
    const height = Math.max(0, r - radius);
    const reach = Math.max(GROUND_REACH, 1.3 * Math.sqrt(2 * radius * height));
    const shape = this.ground_shape;
    if (shape.radius !== radius || reach > shape.reach || reach < shape.reach / 1.5) {
      this.ground_mesh.geometry.dispose();
      this.ground_mesh.geometry = ground_cap(radius, reach * 1.2);
      this.ground_shape = { radius, reach: reach * 1.2 };
    }
    const { up, east, north } = horizon(focus.pos);
    const at = up.clone().multiplyScalar(radius - r);
    this.ground.matrix.makeBasis(east, up, north).setPosition(at);
    this.ground.matrixWorldNeedsUpdate = true;
    const tile = (metres) => {
      const t = metres / GROUND_TILE;
      return t - Math.floor(t);
    };
    if (Number.isFinite(focus.lon) && Number.isFinite(focus.lat)) {
      const lon = (focus.lon * Math.PI) / 180, lat = (focus.lat * Math.PI) / 180;
      for (const t of [this.ground_textures.map, this.ground_textures.bump])
        t.offset.set(tile(radius * Math.cos(lat) * lon), tile(radius * lat));
    }
    this.sphere.visible = height > SPHERE_FROM;
    this.sphere.position.set(-focus.pos[0], -focus.pos[1], -focus.pos[2]);
    this.sphere.scale.setScalar(radius);
    // Toward the sun: fixed in the sky of the point under the focus.
    const c = Math.cos(SUN_ELEVATION);
    const sun = north.clone().multiplyScalar(c * Math.cos(SUN_AZIMUTH))
      .addScaledVector(east, c * Math.sin(SUN_AZIMUTH)).addScaledVector(up, Math.sin(SUN_ELEVATION));
    this.sun_direction.set(-sun.x, sun.y, sun.z);  // the world group mirrors x
  }

  /// Draws the view: the camera set from the orbit about the focus vessel, then the labels.
  render() {
    const f = this.focus;
    if (f) {
      const view = this.vessels.get(f.name);
      const radius = view ? view.radius : 10;
      // The local vertical and the vessel's forward, in three.js's (mirrored) axes.
      const r = Math.hypot(...f.pos) || 1;
      const up = new THREE.Vector3(-f.pos[0] / r, f.pos[1] / r, f.pos[2] / r);
      const forward = new THREE.Vector3(-f.rot[2], f.rot[5], f.rot[8]);
      forward.addScaledVector(up, -forward.dot(up));
      if (forward.lengthSq() < 1e-6) forward.set(1, 0, 0).addScaledVector(up, -up.x);
      forward.normalize();
      const side = new THREE.Vector3().crossVectors(up, forward);
      const { azimuth, elevation, distance } = this.orbit;
      const back = forward.clone().multiplyScalar(-Math.cos(azimuth))
        .addScaledVector(side, Math.sin(azimuth)).multiplyScalar(Math.cos(elevation))
        .addScaledVector(up, Math.sin(elevation));
      this.camera.position.copy(back.multiplyScalar(distance * radius));
      this.camera.up.copy(up);
      this.camera.lookAt(0, 0, 0);
      // The sun's light comes from its fixed place in the sky; its shadows cover the focus
      // vessel and what stands about it.
      const reach = Math.max(radius * 1.5, 20);
      this.sun.position.copy(this.sun_direction).multiplyScalar(reach * 3);
      const shadow = this.sun.shadow.camera;
      shadow.left = shadow.bottom = -reach;
      shadow.right = shadow.top = reach;
      shadow.near = 0.1;
      shadow.far = reach * 6;
      shadow.updateProjectionMatrix();
      this.camera.near = Math.max(0.1, distance * radius / 200);
      this.camera.updateProjectionMatrix();
    }
    this.stars.position.copy(this.camera.position);
    this.sun_disc.position.copy(this.camera.position).addScaledVector(this.sun_direction, SKY);
    this.renderer.render(this.scene, this.camera);
    this.place_labels();
  }

  // A label over every vessel but the focus, at its top, for as long as it is in sight: a
  // crew member outside is a figure of a person's size, hard to find in the view of a ship.
  place_labels() {
    const w = this.container.clientWidth, h = this.container.clientHeight;
    const focus = this.focus && this.focus.name;
    const point = new THREE.Vector3();
    for (const [name, view] of this.vessels) {
      let label = this.labels.get(name);
      if (name === focus) {
        if (label) label.hidden = true;
        continue;
      }
      if (!label) {
        label = document.createElement("button");
        label.type = "button";
        label.dataset.name = name;
        label.textContent = name;
        label.title = `Give ${name} the focus`;
        label.addEventListener("click", () => this.on_pick(name));
        this.label_layer.append(label);
        this.labels.set(name, label);
      }
      view.object.localToWorld(point.set(0, view.top + LABEL_RISE, 0));
      const ahead = point.clone().applyMatrix4(this.camera.matrixWorldInverse).z < 0;
      point.project(this.camera);
      const x = ((point.x + 1) / 2) * w, y = ((1 - point.y) / 2) * h;
      label.hidden = !(ahead && x >= 0 && x <= w && y >= 0 && y <= h);
      if (label.hidden) continue;
      label.style.left = `${x.toFixed(1)}px`;
      label.style.top = `${(y - 10).toFixed(1)}px`;
    }
  }

  /// A vessel's flames that show (for tests and tools): how many, the longest (m), and each
  /// one's thruster, length (m), start and the way it points (vessel frame).
  lit_flames(vessel) {
    const view = this.vessels.get(vessel);
    const lit = view ? view.flames.filter((f) => f.visible) : [];
    const flames = lit.map((f) => ({
      thruster: f.userData.thruster, length: f.userData.length, pos: f.position.toArray(),
      dir: DOWN.clone().applyQuaternion(f.quaternion).toArray(),
    }));
    return { count: lit.length, longest: Math.max(0, ...flames.map((f) => f.length)), flames };
  }

  /// The bounds of a vessel's mesh `mesh` as it stands now, in the vessel's frame (for tests
  /// and tools): {min, max}, m, or null before it has loaded.
  mesh_bounds(vessel, mesh = 0) {
    const view = this.vessels.get(vessel);
    const m = view && view.meshes[mesh];
    if (!m || !m.root) return null;
    m.root.updateMatrixWorld(true);
    const to_vessel = view.object.matrixWorld.clone().invert();
    const box = new THREE.Box3();
    m.root.traverse((o) => {
      if (!o.isMesh) return;
      if (!o.geometry.boundingBox) o.geometry.computeBoundingBox();
      box.union(o.geometry.boundingBox.clone().applyMatrix4(to_vessel.clone().multiply(o.matrixWorld)));
    });
    return { min: box.min.toArray(), max: box.max.toArray() };
  }

  /// The transforms of a vessel's mesh groups as the view holds them (for tests and tools):
  /// {group, part, matrix (16 numbers, column by column)} for every group node of mesh `mesh`.
  group_matrices(vessel, mesh = 0) {
    const view = this.vessels.get(vessel);
    const m = view && view.meshes[mesh];
    if (!m || !m.root) return null;
    return [...m.groups].map(([group, node]) => ({
      group, part: node.userData.part || null, matrix: [...node.matrix.elements],
    }));
  }
}
