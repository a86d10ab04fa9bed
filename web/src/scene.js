// The 3-D view: every vessel of the stream with its meshes, their groups moved as the host
// moves them, its exhaust flames, the ground under the focus vessel (and the body as a sphere
// from high up), and a camera that orbits the focus vessel and follows it.
//
// The simulator's frames are left-handed (x right, y up, z forward); three.js's is
// right-handed. Everything is laid out in the simulator's numbers inside one group mirrored in
// x, so positions, rotations and group transforms are taken as they come. Positions are taken
// relative to the focus vessel before they reach the GPU, whose single precision would shake
// a vessel a body's radius from the origin.
import * as THREE from "three";
import { load_mesh } from "./gltf.js";

const MESHVIS_EXTERNAL = 1;
const FLAME_LENGTH = 15;  // m at full thrust
const FLAME_RADIUS = 0.7;  // m
const GROUND_RADIUS = 30000;  // m of ground plane drawn around the point under the focus
const SPHERE_FROM = 20000;  // m of altitude from which the body is drawn as a sphere too

const flame_geometry = new THREE.ConeGeometry(FLAME_RADIUS, 1, 16, 1, true)
  .translate(0, 0.5, 0).rotateX(Math.PI);  // base at the nozzle, the tip along -y at length 1
const flame_material = new THREE.MeshBasicMaterial({
  color: 0xffa040, transparent: true, opacity: 0.75, blending: THREE.AdditiveBlending,
  depthWrite: false, side: THREE.DoubleSide,
});
const DOWN = new THREE.Vector3(0, -1, 0);

// The rows of a 3x3 matrix and a shift as a three.js 4x4 matrix.
function affine(R, t) {
  return new THREE.Matrix4().set(
    R[0], R[1], R[2], t[0],
    R[3], R[4], R[5], t[1],
    R[6], R[7], R[8], t[2],
    0, 0, 0, 1);
}

// One vessel's objects: its meshes (loaded as the stream names them) and its flames.
class VesselView {
  constructor(parent, mesh_index) {
    this.mesh_index = mesh_index;
    this.object = new THREE.Group();
    this.object.matrixAutoUpdate = false;
    parent.add(this.object);
    this.meshes = [];  // per mesh entry: {name, root, groups: Map group -> node}
    this.flames = [];
    this.radius = 10;  // m, from the loaded meshes' bounds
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
          const sphere = new THREE.Box3().setFromObject(root).getBoundingSphere(new THREE.Sphere());
          if (i === 0 && Number.isFinite(sphere.radius)) this.radius = Math.max(2, sphere.radius);
        }).catch((e) => console.warn(`mesh ${entry.name}: ${e.message}`));
      }
    }
    m.offset.makeTranslation(entry.offset[0], entry.offset[1], entry.offset[2]);
    if (m.root) m.root.visible = (entry.visibility & MESHVIS_EXTERNAL) !== 0;
  }

  update_flames(v) {
    const exhausts = v.exhausts || [];
    while (this.flames.length < exhausts.length) {
      const flame = new THREE.Mesh(flame_geometry, flame_material);
      flame.renderOrder = 1;
      this.object.add(flame);
      this.flames.push(flame);
    }
    exhausts.forEach((e, i) => {
      const flame = this.flames[i];
      const level = e.thruster === null ? 0 : v.thrusters[e.thruster] || 0;
      flame.visible = level > 0.005 && e.dir !== null;
      if (!flame.visible) return;
      // The flame leaves the nozzle against the direction of thrust.
      const thrust = new THREE.Vector3(...e.dir).normalize();
      flame.quaternion.setFromUnitVectors(DOWN, thrust.negate());
      flame.position.set(...e.pos);
      flame.scale.set(1, FLAME_LENGTH * level, 1);
    });
  }

  dispose(parent) {
    parent.remove(this.object);
  }
}

export class CockpitScene {
  constructor(container, mesh_index) {
    this.container = container;
    this.mesh_index = mesh_index;
    // A logarithmic depth buffer keeps the ground, its grid and the hulls apart from a metre
    // to the horizon; the drawing buffer is kept so that the view can be read back.
    this.renderer = new THREE.WebGLRenderer({
      antialias: true, preserveDrawingBuffer: true, logarithmicDepthBuffer: true,
    });
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
    // The sun's shadow on the ground shows where a vessel stands and how high it flies.
    this.renderer.shadowMap.enabled = true;
    container.prepend(this.renderer.domElement);
    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(0x05070d);
    this.camera = new THREE.PerspectiveCamera(50, 1, 0.5, 5e7);
    this.scene.add(new THREE.HemisphereLight(0xc8d4ff, 0x302820, 1.2));
    this.sun = new THREE.DirectionalLight(0xffffff, 2.2);
    this.sun.castShadow = true;
    this.sun.shadow.mapSize.set(2048, 2048);
    this.scene.add(this.sun);
    this.scene.add(this.sun.target);

    this.world = new THREE.Group();
    this.world.scale.set(-1, 1, 1);
    this.scene.add(this.world);
    this.vessels = new Map();

    this.ground = new THREE.Group();
    this.ground.matrixAutoUpdate = false;
    const plane = new THREE.Mesh(new THREE.CircleGeometry(GROUND_RADIUS, 96).rotateX(-Math.PI / 2),
      new THREE.MeshLambertMaterial({ color: 0x6b6760 }));
    plane.receiveShadow = true;
    const grid = new THREE.GridHelper(2000, 100, 0x4a4844, 0x57544f);
    grid.position.y = 0.05;
    this.ground.add(plane, grid);
    this.world.add(this.ground);
    this.sphere = new THREE.Mesh(new THREE.SphereGeometry(1, 128, 64),
      new THREE.MeshLambertMaterial({ color: 0x77736c }));
    this.sphere.visible = false;
    this.world.add(this.sphere);

    // The camera orbits the focus vessel: azimuth about the local vertical from behind the
    // vessel, elevation above the horizon (radians), distance in vessel radii.
    this.reset_camera();
    this.focus = null;
    this.resize();
    window.addEventListener("resize", () => this.resize());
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

  /// Puts the camera back behind the focus vessel, a little to its right and above it.
  reset_camera() {
    this.orbit = { azimuth: 0.6, elevation: 0.35, distance: 2.6 };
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
  }

  // The ground plane touches the body under the focus vessel; the body's sphere is drawn
  // from high up, where the plane no longer reaches the horizon.
  place_ground(focus) {
    const r = Math.hypot(...focus.pos);
    const radius = focus.body_radius || 0;
    this.ground.visible = radius > 0;
    if (!(r > 0) || !(radius > 0)) return;
    const up = new THREE.Vector3(...focus.pos).divideScalar(r);
    const at = up.clone().multiplyScalar(radius - r);
    const q = new THREE.Quaternion().setFromUnitVectors(new THREE.Vector3(0, 1, 0), up);
    this.ground.matrix.compose(at, q, new THREE.Vector3(1, 1, 1));
    this.ground.matrixWorldNeedsUpdate = true;
    this.sphere.visible = r - radius > SPHERE_FROM;
    this.sphere.position.set(-focus.pos[0], -focus.pos[1], -focus.pos[2]);
    this.sphere.scale.setScalar(radius);
  }

  /// Draws the view: the camera set from the orbit about the focus vessel.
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
      // The sun stands high, a little to one side, wherever the vessel is.
      const reach = Math.max(radius * 1.5, 20);
      this.sun.position.copy(up).multiplyScalar(2).addScaledVector(side, 1.2).addScaledVector(forward, 0.6)
        .normalize().multiplyScalar(reach * 3);
      const shadow = this.sun.shadow.camera;
      shadow.left = shadow.bottom = -reach;
      shadow.right = shadow.top = reach;
      shadow.near = 0.1;
      shadow.far = reach * 6;
      shadow.updateProjectionMatrix();
      this.camera.near = Math.max(0.1, distance * radius / 200);
      this.camera.updateProjectionMatrix();
    }
    this.renderer.render(this.scene, this.camera);
  }

  /// How many of a vessel's exhaust flames show, and the longest, m (for tests and tools).
  lit_flames(vessel) {
    const view = this.vessels.get(vessel);
    const lit = view ? view.flames.filter((f) => f.visible) : [];
    return { count: lit.length, longest: Math.max(0, ...lit.map((f) => f.scale.y)) };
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
