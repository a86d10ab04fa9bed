// Plots of the focus vessel's altitude, vertical speed and propellant over simulation time.
import uPlot from "uplot";

const KEEP = 1200;  // samples kept per plot (at 4 a second, five minutes)
const EVERY = 0.25;  // s of simulation time between samples

const PLOTS = [
  { field: "alt", label: "altitude", unit: "m", color: "#6cf" },
  { field: "vs", label: "vertical speed", unit: "m/s", color: "#fc6" },
  { field: "prop", label: "propellant", unit: "kg", color: "#8e8" },
];

function padded(min, max) {
  if (min === null || max === null) return [0, 1];
  const span = Math.max(max - min, 1, 0.02 * Math.max(Math.abs(min), Math.abs(max)));
  const middle = (min + max) / 2;
  return [middle - span * 0.6, middle + span * 0.6];
}

export class Plots {
  constructor(container) {
    this.container = container;
    this.vessel = null;
    this.last_t = -Infinity;
    this.t = [];
    this.values = PLOTS.map(() => []);
    const width = Math.max(200, container.clientWidth || 300);
    this.plots = PLOTS.map((p, i) => new uPlot({
      width, height: 110,
      legend: { show: true, live: false },
      cursor: { show: false },
      // A flat line stays flat: the range spans at least 1 unit or 2 % of the value, so a
      // change of a gram in 60 t of propellant does not fill the plot.
      scales: { x: { time: false }, y: { range: (u, min, max) => padded(min, max) } },
      axes: [
        { stroke: "#999", grid: { stroke: "#333" }, size: 28 },
        { stroke: "#999", grid: { stroke: "#333" }, size: 64 },
      ],
      series: [
        { label: "t (s)" },
        { label: `${p.label} (${p.unit})`, stroke: p.color, width: 1.5 },
      ],
    }, [this.t, this.values[i]], container));
  }

  /// Takes a frame: samples the focus vessel, starting afresh when the focus changes or time
  /// goes back (a new run).
  update(frame) {
    const v = frame.vessels.find((x) => x.name === frame.focus);
    if (!v) return;
    if (v.name !== this.vessel || frame.t < this.last_t) {
      this.vessel = v.name;
      this.t.length = 0;
      this.values.forEach((a) => { a.length = 0; });
      this.last_t = -Infinity;
    }
    if (frame.t - this.last_t < EVERY) return;
    this.last_t = frame.t;
    this.t.push(frame.t);
    PLOTS.forEach((p, i) => this.values[i].push(v.figures[p.field]));
    if (this.t.length > KEEP) {
      this.t.shift();
      this.values.forEach((a) => a.shift());
    }
    this.plots.forEach((plot, i) => plot.setData([this.t, this.values[i]]));
  }
}
