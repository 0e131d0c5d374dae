// The key editor's page: a tracker grid of the show's tracks, one line per
// row (or per 2 to 16 rows zoomed out) beside the soundtrack's waveform,
// whose cursor row is the player's playhead, and the curves of the selected
// tracks below it. Every edit goes to the player's API (docs/editor.md),
// which writes the tracks' text; the page shows the text as the player
// reads it back.
"use strict";

(function () {
  const INTERPOLATIONS = ["hold", "linear", "smoothstep", "quadratic"];
  const SHORT = { hold: "hold", linear: "lin", smoothstep: "smooth", quadratic: "quad" };
  const BEATS_PER_BAR = 4;
  const ZOOMS = [1, 2, 4, 8, 16];
  const CURVE_COLOURS = ["#4fc3f7", "#ffb74d", "#81c784", "#f06292", "#ba68c8", "#fff176"];

  const token = new URLSearchParams(location.search).get("token") || "";
  const $ = (id) => document.getElementById(id);

  // What the player said last (GET /api/show), and the page's own state.
  let show = null;
  let seekInFlight = false;
  let lastMove = 0; // when the page last moved the cursor itself (ms)
  let columns = []; // {kind: "track", name, group, entity, field, track, bound, pending} or {kind: "fold", group, entity, count}
  const folded = new Set(); // "group" or "group\nentity"
  const pending = []; // tracks added here that the text does not have yet
  let cursorRow = 0;
  let cursorColumn = 0;
  let typing = null; // the number being typed at the cursor
  let seconds = 0;
  let playing = false;
  let zoom = 1; // rows per line
  let anchor = null; // the selection's other corner {row, column}, or null
  let clip = null; // what Ctrl+C took: {rows, tracks: [{name, keys}]}
  let wave = null; // the waveform at this zoom: {key, peak, rms, onsets (a Set)}
  let waveWanted = "";
  let dragging = null; // a key dragged in the curves

  // ---- the API -------------------------------------------------------------

  async function call(method, path, body) {
    const options = { method: method, headers: { Authorization: "Bearer " + token } };
    if (body !== undefined) {
      options.headers["Content-Type"] = "application/json";
      options.body = JSON.stringify(body);
    }
    const response = await fetch(path, options);
    let answer = {};
    try {
      answer = await response.json();
    } catch (e) {
      answer = {};
    }
    return { status: response.status, body: answer };
  }

  async function load() {
    const answer = await call("GET", "/api/show");
    if (answer.status !== 200) {
      notice(answer.body.error || "the player did not answer (" + answer.status + ")", true);
      return;
    }
    show = answer.body;
    seconds = show.seconds;
    playing = show.playing;
    for (let i = pending.length - 1; i >= 0; --i)
      if (show.tracks.some((t) => t.name === pending[i])) pending.splice(i, 1);
    followPlayhead();
    layOut();
    render();
    loadWave();
  }

  // The waveform of the whole soundtrack at this zoom, once per zoom and tempo.
  async function loadWave() {
    const key = [zoom, show.tempo, show.lengthSeconds].join("|");
    if ((wave && wave.key === key) || waveWanted === key) return;
    waveWanted = key;
    const answer = await call("GET", "/api/waveform?from=0&to=" + (lastRow() + 1) + "&rowsPerLine=" + zoom);
    if (waveWanted !== key) return;
    waveWanted = "";
    if (answer.status === 503) {
      // Still being measured: ask again in a moment.
      setTimeout(loadWave, 300);
      return;
    }
    if (answer.status !== 200) return;
    wave = { key: key, peak: answer.body.peak, rms: answer.body.rms, onsets: new Set(answer.body.onsets) };
    bodyKey = "";
    render();
  }

  // The cursor row is the playhead: it follows the music wherever it was
  // moved (playing, the player's window, a script), but not while the page's
  // own seeks are on their way (the music then lags the cursor).
  function followPlayhead() {
    if (seekInFlight || Date.now() - lastMove < 400) return;
    const row = Math.min(playheadRow(), lastRow());
    if (row !== cursorRow) {
      cursorRow = row;
      typing = null;
    }
  }

  // An edit: on success the page loads the new text; on 409 (the text changed
  // since, in another editor) it loads the text as it now stands.
  async function edit(method, path, body, done) {
    const answer = await call(method, path, body);
    if (answer.status === 200) {
      notice(done || "", false);
      await load();
      speak();
    } else if (answer.status === 409) {
      notice(answer.body.error + " — reloaded the text as it stands now", true);
      await load();
    } else {
      notice(answer.body.error || "refused (" + answer.status + ")", true);
    }
    return answer.status;
  }

  function notice(text, error) {
    const element = $("notice");
    element.textContent = text;
    element.className = error ? "error" : "";
  }

  // ---- music and rows ------------------------------------------------------

  function rowsPerSecond() {
    const tempo = show && show.tempo > 0 ? show.tempo : 60;
    return (tempo / 60) * show.rowsPerBeat;
  }

  function rowsPerBar() {
    return show.rowsPerBeat * BEATS_PER_BAR;
  }

  function lastRow() {
    if (show.lengthSeconds > 0) return Math.ceil(show.lengthSeconds * rowsPerSecond());
    return rowsPerBar() * 64;
  }

  function playheadRow() {
    return Math.max(0, Math.floor(seconds * rowsPerSecond() + 1e-6));
  }

  // The first row of the line that holds a row.
  function lineStart(row) {
    return Math.floor(row / zoom) * zoom;
  }

  // bar.beat, both from 1, as the player's overlay writes them.
  function barBeat(row) {
    const beats = Math.floor(row / show.rowsPerBeat);
    return Math.floor(beats / BEATS_PER_BAR) + 1 + "." + ((beats % BEATS_PER_BAR) + 1);
  }

  function clock(time) {
    const minutes = Math.floor(time / 60);
    const rest = time - minutes * 60;
    return minutes + ":" + (rest < 10 ? "0" : "") + rest.toFixed(2);
  }

  // The shortest text that reads back as the same 32-bit float.
  function formatValue(value) {
    const single = Math.fround(value);
    for (let digits = 1; digits <= 9; ++digits) {
      const text = Number(single.toPrecision(digits));
      if (Math.fround(text) === single) return String(text);
    }
    return String(single);
  }

  function formatFaint(value) {
    return String(Number(value.toFixed(3)));
  }

  // The value the player computes at a fractional row (the same rules).
  function evaluate(keys, row) {
    if (keys.length === 0) return 0;
    const whole = Math.floor(row);
    let k = -1;
    for (let i = 0; i < keys.length && keys[i].row <= whole; ++i) k = i;
    if (k < 0) return keys[0].value;
    if (k + 1 === keys.length) return keys[k].value;
    const a = keys[k];
    const b = keys[k + 1];
    const t = (row - a.row) / (b.row - a.row);
    const d = Math.fround(b.value - a.value);
    switch (a.interpolation) {
      case "hold": return a.value;
      case "linear": return a.value + t * d;
      case "smoothstep": return a.value + d * (t * t * (3 - 2 * t));
      case "quadratic": return a.value + d * t * t;
      default: return 0;
    }
  }

  // ---- columns -------------------------------------------------------------

  function splitName(name) {
    const match = /^\[([^\]]*)\]\s*(.*)$/.exec(name);
    const group = match ? match[1] : "";
    const rest = match ? match[2] : name;
    const dot = rest.lastIndexOf(".");
    return {
      group: group,
      entity: dot > 0 ? rest.slice(0, dot) : "",
      field: dot > 0 ? rest.slice(dot + 1) : rest || name,
    };
  }

  // Tracks grouped by scene (the bracket) and entity, in the order the text
  // has them; a folded group or entity is one narrow column.
  function layOut() {
    const tracks = show.tracks.map((t) => ({ name: t.name, keys: t.keys, bound: t.bound, pending: false }));
    for (const name of pending) tracks.push({ name: name, keys: [], bound: true, pending: true });
    const order = [];
    const byGroup = new Map();
    for (const track of tracks) {
      const parts = splitName(track.name);
      if (!byGroup.has(parts.group)) {
        byGroup.set(parts.group, new Map());
        order.push(parts.group);
      }
      const entities = byGroup.get(parts.group);
      if (!entities.has(parts.entity)) entities.set(parts.entity, []);
      entities.get(parts.entity).push(Object.assign({ kind: "track", track: track }, parts));
    }
    const current = columns[cursorColumn];
    columns = [];
    for (const group of order) {
      const entities = byGroup.get(group);
      if (folded.has(group)) {
        let count = 0;
        entities.forEach((list) => (count += list.length));
        columns.push({ kind: "fold", group: group, entity: null, count: count });
        continue;
      }
      entities.forEach((list, entity) => {
        if (entity && folded.has(group + "\n" + entity))
          columns.push({ kind: "fold", group: group, entity: entity, count: list.length });
        else for (const column of list) columns.push(column);
      });
    }
    if (current) {
      const same = columns.findIndex((c) => current.track
        ? c.track !== undefined && c.track.name === current.track.name
        : c.kind === "fold" && c.group === current.group && c.entity === current.entity);
      if (same >= 0) cursorColumn = same;
    }
    cursorColumn = Math.max(0, Math.min(cursorColumn, columns.length - 1));
    fillBindable();
  }

  function fillBindable() {
    const select = $("bindable");
    const names = show.bindable.filter((n) => pending.indexOf(n) < 0);
    select.textContent = "";
    for (const name of names) {
      const option = document.createElement("option");
      option.value = name;
      option.textContent = name;
      select.appendChild(option);
    }
    select.disabled = names.length === 0 || show.version === null;
    $("add").disabled = select.disabled;
    if (names.length === 0) {
      const option = document.createElement("option");
      option.textContent = "every bound track has one";
      select.appendChild(option);
    }
  }

  // ---- drawing -------------------------------------------------------------

  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  function foldButton(label, key, title) {
    const button = element("button", "", label);
    button.type = "button";
    button.title = title;
    button.setAttribute("aria-expanded", folded.has(key) ? "false" : "true");
    button.addEventListener("click", () => {
      if (folded.has(key)) folded.delete(key);
      else folded.add(key);
      layOut();
      render();
    });
    return button;
  }

  // Column widths in em, as the style sheet gives them to the cells.
  const WIDTH = { label: 7.5, wave: 6, track: 8.5, folded: 7.5 };
  function columnWidth(column) {
    return column.kind === "fold" ? WIDTH.folded : WIDTH.track;
  }

  // The header is built anew only when the columns or the cursor's column
  // change (a fold button must stay under the mouse while the music plays);
  // the values at the playhead are written into it every time.
  let headKey = "";
  let valueCells = [];

  // Writes a text only when it changes: every write of the grid's header
  // lays the whole table out again, and this runs every frame.
  function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
  }

  function renderValues() {
    const row = seconds * rowsPerSecond();
    columns.forEach((column, index) => {
      if (column.kind === "track" && valueCells[index])
        setText(valueCells[index], formatFaint(evaluate(column.track.keys, row)));
    });
  }

  function renderHead() {
    const key = JSON.stringify([columns.map((c) => c.kind === "track" ? [c.track.name, c.track.bound, c.track.pending]
      : [c.group, c.entity, c.count]), cursorColumn, show.version]);
    if (key === headKey) {
      renderValues();
      return;
    }
    headKey = key;
    valueCells = [];
    // Widths fixed by the columns, not by the values they happen to show.
    $("grid").style.width = columns.reduce((sum, column) => sum + columnWidth(column), WIDTH.label + WIDTH.wave) + "em";
    const head = $("grid-head");
    head.textContent = "";
    const groups = element("tr", "groups");
    const names = element("tr", "names");
    const values = element("tr", "values");
    for (const row of [groups, names, values]) row.setAttribute("role", "row");
    groups.appendChild(element("th", "row-label", "scene"));
    names.appendChild(element("th", "row-label", "track"));
    values.appendChild(element("th", "row-label", "value"));
    groups.appendChild(element("th", "wave", ""));
    names.appendChild(element("th", "wave", "music"));
    values.appendChild(element("th", "wave", ""));
    let i = 0;
    while (i < columns.length) {
      const group = columns[i].group;
      let span = 0;
      while (i + span < columns.length && columns[i + span].group === group) ++span;
      const cell = element("th", columns[i].kind === "fold" && columns[i].entity === null ? "folded" : "");
      const width = columns.slice(i, i + span).reduce((sum, column) => sum + columnWidth(column), 0) + "em";
      cell.style.width = cell.style.maxWidth = width;
      cell.setAttribute("role", "columnheader");
      cell.setAttribute("aria-colspan", span);
      const label = group ? "[" + group + "]" : "(no scene)";
      cell.appendChild(foldButton((folded.has(group) ? "▸ " : "▾ ") + label, group,
        (folded.has(group) ? "Unfold " : "Fold ") + label));
      groups.appendChild(cell);
      i += span;
    }
    columns.forEach((column, index) => {
      const name = element("th", "", "");
      const value = element("th", "", "");
      name.setAttribute("role", "columnheader");
      if (column.kind === "fold") {
        name.className = value.className = "folded";
        if (column.entity !== null)
          name.appendChild(foldButton("▸ " + column.entity, column.group + "\n" + column.entity,
            "Unfold " + column.entity + " (" + column.count + " tracks)"));
        else name.textContent = column.count + (column.count === 1 ? " track" : " tracks");
      } else {
        const track = column.track;
        const label = column.entity ? column.entity + "." + column.field : column.field;
        if (column.entity) {
          const key = column.group + "\n" + column.entity;
          const button = foldButton(label, key, "Fold " + column.entity);
          name.appendChild(button);
        } else name.textContent = label;
        name.title = track.name + (track.bound ? "" : " — the show binds no track of this name: it does nothing");
        if (!track.bound) {
          name.className = "unbound";
          name.appendChild(element("span", "", " (unbound)"));
        }
        if (track.pending) name.className += " pending";
        value.title = track.name + " at the playhead";
      }
      if (index === cursorColumn) name.setAttribute("aria-selected", "true");
      names.appendChild(name);
      values.appendChild(value);
      valueCells.push(value);
    });
    head.appendChild(groups);
    head.appendChild(names);
    head.appendChild(values);
    renderValues();
  }

  // The sizes a frame's drawing depends on, read once before it writes
  // anything: a read after a write makes the browser lay the page out again.
  let frameSizes = null;
  function gridHeight() {
    return frameSizes ? frameSizes.grid : $("grid-wrap").clientHeight;
  }
  function curvesWidth() {
    return frameSizes ? frameSizes.curves : $("curves-wrap").clientWidth;
  }

  // A line's height in pixels, as the style sheet gives it.
  const LINE = 19;

  function visibleLines() {
    return Math.max(8, Math.floor((gridHeight() - 3 * LINE - 16) / LINE));
  }

  function keyAt(track, row) {
    for (const key of track.keys) if (key.row === row) return key;
    return null;
  }

  // The keys of a track on the line that starts at row.
  function keysOnLine(track, row) {
    return track.keys.filter((key) => key.row >= row && key.row < row + zoom);
  }

  // The first line in view, so that the cursor's line stays in the middle.
  function firstLine(count) {
    // While the mouse button is down the lines stay where they are, so that
    // the cell under the pointer is the one pressed or dragged over.
    if (frozenFirst !== null) return frozenFirst;
    const cursorLine = Math.floor(cursorRow / zoom);
    const lastLine = Math.floor(lastRow() / zoom);
    return Math.max(0, Math.min(cursorLine - Math.floor(count / 2), lastLine - count + 1));
  }

  // The rows in view: [from, to).
  function rowsInView() {
    const count = visibleLines();
    const from = firstLine(count) * zoom;
    return { from: from, to: Math.min(lastRow() + 1, from + count * zoom) };
  }

  // The selected block: rows [from, to) and columns [left, right], or null.
  function selection() {
    if (!anchor) return null;
    const top = Math.min(lineStart(anchor.row), lineStart(cursorRow));
    const bottom = Math.max(lineStart(anchor.row), lineStart(cursorRow)) + zoom;
    return {
      from: top,
      to: Math.min(bottom, lastRow() + 1),
      left: Math.min(anchor.column, cursorColumn),
      right: Math.max(anchor.column, cursorColumn),
    };
  }

  function selected(row, column) {
    const block = selection();
    return block !== null && row >= block.from && row < block.to && column >= block.left && column <= block.right;
  }

  // The body's lines are made once for a number of lines and columns, and a
  // line is filled anew only when what it shows changes: while the music
  // plays the grid scrolls a line a frame, and the line that leaves the top
  // is filled with the one that comes in at the bottom.
  let lines = [];
  let linesKey = "";

  function makeLines(count) {
    const key = count + "|" + columns.length;
    if (key === linesKey) return;
    linesKey = key;
    const body = $("grid-body");
    body.textContent = "";
    lines = [];
    for (let i = 0; i < count; ++i) {
      const tr = element("tr", "");
      tr.setAttribute("role", "row");
      const label = element("td", "row-label");
      label.setAttribute("role", "rowheader");
      const wave = element("td", "wave");
      tr.appendChild(label);
      tr.appendChild(wave);
      const cells = columns.map((_, index) => {
        const cell = element("td", "");
        cell.setAttribute("role", "gridcell");
        cell.dataset.column = index;
        tr.appendChild(cell);
        return cell;
      });
      body.appendChild(tr);
      lines.push({ tr: tr, label: label, wave: wave, cells: cells, line: -1, filled: "" });
    }
  }

  // Everything a line's look depends on besides its own number.
  function lineState(row, cursorLine) {
    const block = selection();
    const inBlock = block !== null && row >= block.from && row < block.to;
    return [show.version, zoom, wave ? wave.key : "", headKey, row === cursorLine ? cursorColumn + "|" + typing : "",
      inBlock ? block.left + "-" + block.right : ""].join("|");
  }

  function fillWave(made, line, row) {
    const cell = made.wave;
    cell.className = "wave";
    cell.removeAttribute("title");
    delete cell.dataset.onset;
    const known = wave && line < wave.peak.length;
    // The level as the cell's background: no boxes inside it to lay out.
    const peak = known ? (100 * wave.peak[line]).toFixed(1) + "%" : "0%";
    const rms = known ? (100 * wave.rms[line]).toFixed(1) + "%" : "0%";
    cell.style.backgroundImage = "linear-gradient(to right, var(--rms) " + rms + ", var(--peak) " + rms + ", var(--peak) " +
      peak + ", transparent " + peak + ")";
    if (!known) return;
    cell.dataset.peak = wave.peak[line];
    // An attack on this line: keys put here land on the music's hit.
    for (let r = row; r < row + zoom; ++r)
      if (wave.onsets.has(r)) {
        cell.classList.add("onset");
        cell.dataset.onset = r;
        cell.title = "a hit at row " + r;
        break;
      }
  }

  function fillCell(cell, column, index, row, cursorLine) {
    cell.textContent = "";
    cell.className = "";
    cell.removeAttribute("aria-label");
    cell.removeAttribute("aria-selected");
    cell.dataset.row = row;
    if (column.kind === "fold") cell.className = "folded";
    else {
      const keys = keysOnLine(column.track, row);
      if (row === cursorLine && index === cursorColumn && typing !== null) {
        cell.className = "typing";
        cell.textContent = typing + "▌";
      } else if (keys.length > 0) {
        const key = keys[0];
        cell.className = "key";
        cell.textContent = formatValue(key.value);
        const interpolation = element("span", "interpolation", SHORT[key.interpolation] || key.interpolation);
        interpolation.title = key.interpolation;
        cell.appendChild(interpolation);
        if (keys.length > 1) cell.appendChild(element("span", "more", "+" + (keys.length - 1)));
        cell.setAttribute("aria-label", column.track.name + " row " + key.row + ": key " +
          formatValue(key.value) + " " + key.interpolation + (keys.length > 1 ? ", and " +
          (keys.length - 1) + " more on this line" : ""));
      } else if (column.track.keys.length > 0) {
        cell.className = "between";
        cell.textContent = formatFaint(evaluate(column.track.keys, row));
      }
    }
    if (selected(row, index)) cell.className += " selected";
    if (row === cursorLine && index === cursorColumn) {
      cell.className += " current";
      cell.setAttribute("aria-selected", "true");
    }
  }

  function renderBody() {
    const count = visibleLines();
    const first = firstLine(count);
    const shown = Math.max(0, Math.min(count, Math.floor(lastRow() / zoom) + 1 - first));
    makeLines(count);
    const cursorLine = lineStart(cursorRow);
    // Lines still in view keep their rows; the others take the lines that came in.
    const byLine = new Map();
    const free = [];
    for (const made of lines) {
      if (made.line >= first && made.line < first + shown && !byLine.has(made.line)) byLine.set(made.line, made);
      else free.push(made);
    }
    const ordered = [];
    for (let line = first; line < first + count; ++line) ordered.push(byLine.get(line) || free.pop());
    // Only the lines that take a new place move: they leave first, so that
    // the lines that stay keep their order and are not moved around them. A
    // line moved is laid out and painted anew, and while the music plays one
    // line a frame comes in.
    const body = $("grid-body");
    const stays = new Set(byLine.values());
    ordered.forEach((made, i) => {
      if (!stays.has(made) && body.children[i] !== made.tr) made.tr.remove();
    });
    ordered.forEach((made, i) => {
      if (body.children[i] !== made.tr) body.insertBefore(made.tr, body.children[i] || null);
      const line = first + i;
      const row = line * zoom;
      made.tr.style.top = line * LINE + "px";
      made.tr.hidden = i >= shown;
      if (i >= shown) {
        made.line = -1;
        return;
      }
      const state = lineState(row, cursorLine);
      if (made.line === line && made.filled === state) return;
      made.line = line;
      made.filled = state;
      made.tr.dataset.row = row;
      let className = row % rowsPerBar() === 0 ? "bar" : row % show.rowsPerBeat === 0 ? "beat" : "";
      if (row === cursorLine) className += " cursor";
      made.tr.className = className;
      made.label.textContent = (row % show.rowsPerBeat === 0 ? barBeat(row) + "  " : "") + row;
      fillWave(made, line, row);
      columns.forEach((column, index) => fillCell(made.cells[index], column, index, row, cursorLine));
    });
    lines = ordered;
    // Room below the last line, so that the frame can scroll any line to the top.
    const height = (Math.floor(lastRow() / zoom) + 1 + count) * LINE + "px";
    if (body.style.height !== height) body.style.height = height;
    $("grid-wrap").scrollTop = first * LINE;
  }

  // ---- the curves ----------------------------------------------------------

  // The tracks the curves show: the selection's, or the cursor's.
  function curveTracks() {
    const block = selection();
    const picked = [];
    const left = block ? block.left : cursorColumn;
    const right = block ? block.right : cursorColumn;
    for (let i = left; i <= right; ++i) if (columns[i] && columns[i].kind === "track") picked.push(columns[i].track);
    return picked.slice(0, CURVE_COLOURS.length);
  }

  // Each track's own value range (its keys), so that a camera's x and an
  // alpha both fill the height.
  function valueRange(track) {
    let low = Infinity;
    let high = -Infinity;
    for (const key of track.keys) {
      low = Math.min(low, key.value);
      high = Math.max(high, key.value);
    }
    if (!isFinite(low)) low = high = 0;
    if (high - low < 1e-6) {
      low -= 1;
      high += 1;
    }
    return { low: low, high: high };
  }

  const PLOT = { left: 8, right: 8, top: 10, bottom: 10 };

  function renderCurves() {
    const canvas = $("curves");
    const width = Math.max(100, curvesWidth());
    const height = 160;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const context = canvas.getContext("2d");
    context.fillStyle = "#101216";
    context.fillRect(0, 0, width, height);
    const view = rowsInView();
    const span = Math.max(1, view.to - view.from);
    const plotWidth = width - PLOT.left - PLOT.right;
    const plotHeight = height - PLOT.top - PLOT.bottom;
    const x = (row) => PLOT.left + ((row - view.from) / span) * plotWidth;
    // Beats and bars.
    for (let row = Math.ceil(view.from / show.rowsPerBeat) * show.rowsPerBeat; row < view.to; row += show.rowsPerBeat) {
      context.fillStyle = row % rowsPerBar() === 0 ? "#3a4152" : "#23272f";
      context.fillRect(Math.round(x(row)), 0, 1, height);
    }
    const tracks = curveTracks();
    const described = [];
    const labels = [];
    tracks.forEach((track, index) => {
      const colour = CURVE_COLOURS[index];
      const keys = dragging && dragging.track === track.name ? dragging.keys : track.keys;
      const range = dragging && dragging.track === track.name ? dragging.range : valueRange(track);
      const y = (value) => PLOT.top + (1 - (value - range.low) / (range.high - range.low)) * plotHeight;
      context.strokeStyle = colour;
      context.lineWidth = 1;
      context.beginPath();
      for (let px = 0; px <= plotWidth; ++px) {
        const row = view.from + (px / plotWidth) * span;
        const value = Math.fround(evaluate(keys, row));
        if (px === 0) context.moveTo(PLOT.left + px + 0.5, y(value));
        else context.lineTo(PLOT.left + px + 0.5, y(value));
      }
      context.stroke();
      context.fillStyle = colour;
      for (const key of keys) {
        if (key.row < view.from || key.row >= view.to) continue;
        context.beginPath();
        context.arc(x(key.row), y(key.value), 4, 0, 2 * Math.PI);
        context.fill();
      }
      described.push({ name: track.name, low: range.low, high: range.high, colour: colour });
      labels.push(track.name + "  " + formatFaint(range.low) + " … " + formatFaint(range.high) + "  at the playhead " +
        formatFaint(evaluate(track.keys, seconds * rowsPerSecond())));
    });
    // Each track's range and value at the playhead, written again only when they change.
    const list = $("curve-labels");
    if (list.children.length !== labels.length) {
      list.textContent = "";
      labels.forEach((_, index) => {
        const label = element("span", "");
        label.style.color = CURVE_COLOURS[index];
        list.appendChild(label);
      });
    }
    labels.forEach((text, index) => setText(list.children[index], text));
    // The playhead.
    const head = seconds * rowsPerSecond();
    if (head >= view.from && head < view.to) {
      context.fillStyle = "#ffffff";
      context.fillRect(Math.round(x(head)), 0, 1, height);
    }
    // How rows and values map to pixels, for scripts that read the picture.
    canvas.dataset.view = JSON.stringify({ from: view.from, to: view.to, plot: PLOT, tracks: described });
  }

  // The key of a drawn track under the mouse, or null.
  function keyUnder(canvasX, canvasY) {
    const canvas = $("curves");
    const view = rowsInView();
    const span = Math.max(1, view.to - view.from);
    const plotWidth = canvas.width - PLOT.left - PLOT.right;
    const plotHeight = canvas.height - PLOT.top - PLOT.bottom;
    let best = null;
    curveTracks().forEach((track) => {
      const range = valueRange(track);
      for (const key of track.keys) {
        const kx = PLOT.left + ((key.row - view.from) / span) * plotWidth;
        const ky = PLOT.top + (1 - (key.value - range.low) / (range.high - range.low)) * plotHeight;
        const distance = Math.hypot(kx - canvasX, ky - canvasY);
        if (distance <= 7 && (!best || distance < best.distance))
          best = { track: track, key: key, range: range, distance: distance };
      }
    });
    return best;
  }

  // Dragging a key: in time (to rows; with Shift, to beats) and in value.
  function onCurvePress(event) {
    if (!show || event.button !== 0) return;
    const found = keyUnder(event.offsetX, event.offsetY);
    if (!found) return;
    event.preventDefault();
    dragging = {
      track: found.track.name,
      from: found.key,
      to: Object.assign({}, found.key),
      range: found.range,
      keys: found.track.keys.slice(),
    };
  }

  function onCurveMove(event) {
    if (!dragging) return;
    const canvas = $("curves");
    const rect = canvas.getBoundingClientRect();
    const view = rowsInView();
    const span = Math.max(1, view.to - view.from);
    const plotWidth = canvas.width - PLOT.left - PLOT.right;
    const plotHeight = canvas.height - PLOT.top - PLOT.bottom;
    let row = view.from + ((event.clientX - rect.left - PLOT.left) / plotWidth) * span;
    row = event.shiftKey ? Math.round(row / show.rowsPerBeat) * show.rowsPerBeat : Math.round(row);
    row = Math.max(0, Math.min(lastRow(), row));
    const fraction = 1 - (event.clientY - rect.top - PLOT.top) / plotHeight;
    const range = dragging.range;
    const value = Number((range.low + fraction * (range.high - range.low)).toPrecision(4));
    dragging.to = { row: row, value: value, interpolation: dragging.from.interpolation };
    const others = (curveTracks().find((t) => t.name === dragging.track) || { keys: [] }).keys
      .filter((key) => key.row !== dragging.from.row && key.row !== row);
    dragging.keys = others.concat([dragging.to]).sort((a, b) => a.row - b.row);
    renderCurves();
  }

  async function onCurveRelease() {
    if (!dragging) return;
    const drag = dragging;
    dragging = null;
    if (drag.to.row === drag.from.row && drag.to.value === drag.from.value) {
      renderCurves();
      return;
    }
    const changes = [];
    if (drag.to.row !== drag.from.row) changes.push({ track: drag.track, row: drag.from.row, remove: true });
    changes.push({ track: drag.track, row: drag.to.row, value: drag.to.value, interpolation: drag.to.interpolation });
    await edit("POST", "/api/edit", { version: show.version, changes: changes },
      "moved the key of " + drag.track + " to row " + drag.to.row + ", value " + formatValue(drag.to.value));
  }

  let shownFindings = "";
  function renderStatus() {
    setText($("play"), playing ? "Pause" : "Play");
    setText($("position"), show ? clock(seconds) + "  bar " + barBeat(playheadRow()) + "  row " + cursorRow : "--");
    setText($("file"), show && show.tracksText ? show.tracksText + " · version " + show.version : "");
    $("undo").disabled = !show || !show.undo;
    $("redo").disabled = !show || !show.redo;
    $("create").hidden = !show || show.tracksText !== null;
    const findings = show ? JSON.stringify(show.findings) : "";
    if (findings !== shownFindings) {
      shownFindings = findings;
      const list = $("findings");
      list.textContent = "";
      if (show) for (const finding of show.findings) list.appendChild(element("li", "", finding));
    }
    const block = selection();
    // Kept in place while hidden: the grid must not move when a selection starts.
    $("block-tools").classList.toggle("idle", !block);
    if (block) {
      const tracks = blockTracks(block).length;
      setText($("block-size"), "selected: rows " + block.from + " to " + (block.to - 1) + " of " + tracks +
        (tracks === 1 ? " track" : " tracks"));
    }
    if ($("zoom").value !== String(zoom)) $("zoom").value = String(zoom);
  }

  let drawing = false;
  let bodyKey = "";
  let shownColumn = -1;
  function render() {
    if (drawing || !show) return;
    drawing = true;
    requestAnimationFrame(() => {
      drawing = false;
      frameSizes = { grid: $("grid-wrap").clientHeight, curves: $("curves-wrap").clientWidth };
      try {
        renderFrame();
      } finally {
        frameSizes = null;
      }
    });
  }

  function renderFrame() {
    renderStatus();
    renderHead();
    renderCurves();
    // The rows are drawn anew only when they change (the music moves by
    // about 16 rows a second; the position arrives 25 times a second).
    const block = selection();
    const key = [lineStart(cursorRow), cursorColumn, typing, show.version, headKey, visibleLines(), lastRow(), zoom,
      block ? [block.from, block.to, block.left, block.right].join(",") : "", wave ? wave.key : ""].join("|");
    if (key === bodyKey) return;
    bodyKey = key;
    renderBody();
    // Sideways only: the rows never scroll, they are filled anew.
    if (cursorColumn !== shownColumn) {
      shownColumn = cursorColumn;
      const current = document.querySelector("#grid td.current");
      if (current) current.scrollIntoView({ block: "nearest", inline: "nearest" });
    }
  }

  function speak() {
    const column = columns[cursorColumn];
    let text = "row " + cursorRow + ", bar " + barBeat(cursorRow);
    if (column && column.kind === "track") {
      const key = keyAt(column.track, cursorRow);
      text += ", " + column.track.name + (key ? ": key " + formatValue(key.value) + " " + key.interpolation
        : ": no key, " + formatFaint(evaluate(column.track.keys, cursorRow)));
    }
    $("spoken").textContent = text;
  }

  // ---- moving and seeking --------------------------------------------------

  // Seeks are sent one at a time, the latest position winning.
  let seekWanted = null;
  async function seek(row) {
    seekWanted = row / rowsPerSecond();
    if (seekInFlight) return;
    seekInFlight = true;
    while (seekWanted !== null) {
      const target = seekWanted;
      seekWanted = null;
      seconds = target;
      await call("POST", "/api/transport", { seconds: target });
    }
    seekInFlight = false;
    lastMove = Date.now();
  }

  // extend: the move widens the selection (from where the cursor was), else it ends it.
  function moveTo(row, column, extend) {
    if (!show) return;
    typing = null;
    if (extend && !anchor) anchor = { row: cursorRow, column: cursorColumn };
    else if (!extend) anchor = null;
    const newRow = Math.max(0, Math.min(lastRow(), row));
    cursorColumn = Math.max(0, Math.min(columns.length - 1, column));
    if (newRow !== cursorRow) {
      cursorRow = newRow;
      lastMove = Date.now();
      seek(cursorRow);
    }
    render();
    speak();
  }

  // ---- edits ---------------------------------------------------------------

  function currentTrack() {
    const column = columns[cursorColumn];
    return column && column.kind === "track" ? column.track : null;
  }

  // The key on the cursor's line (zoomed out, the first of them).
  function keyAtCursor(track) {
    const keys = track ? keysOnLine(track, lineStart(cursorRow)) : [];
    return keys.length > 0 ? keys[0] : null;
  }

  async function setKey(value, interpolation) {
    const track = currentTrack();
    if (!track) return;
    const key = keyAtCursor(track);
    const row = key ? key.row : lineStart(cursorRow);
    const body = { version: show.version, track: track.name, row: row, value: value };
    if (interpolation) body.interpolation = interpolation;
    await edit("PUT", "/api/keys", body);
  }

  async function commitTyping() {
    const text = typing;
    typing = null;
    if (text === null || text === "") {
      render();
      return;
    }
    const value = Number(text);
    if (!/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(text) || !isFinite(value)) {
      notice("\"" + text + "\" is not a number: write it like 1.5, -2 or 1e3" +
        (text.indexOf(",") >= 0 ? " (the decimal point is \".\")" : ""), true);
      render();
      return;
    }
    await setKey(value);
  }

  async function removeKey() {
    const track = currentTrack();
    const key = keyAtCursor(track);
    if (!key) return;
    await edit("DELETE", "/api/keys", { version: show.version, track: track.name, row: key.row });
  }

  async function cycleInterpolation() {
    const track = currentTrack();
    const key = keyAtCursor(track);
    if (!key) {
      notice("no key at the cursor to change the interpolation of", true);
      return;
    }
    const next = INTERPOLATIONS[(INTERPOLATIONS.indexOf(key.interpolation) + 1) % INTERPOLATIONS.length];
    await setKey(key.value, next);
  }

  // ---- blocks --------------------------------------------------------------

  // The tracks of the text in a block's columns (folded and new ones aside).
  function blockTracks(block) {
    const names = [];
    for (let i = block.left; i <= block.right; ++i) {
      const column = columns[i];
      if (column && column.kind === "track" && !column.track.pending) names.push(column.track.name);
    }
    return names;
  }

  // The selection, or the cursor's line of its track.
  function currentBlock() {
    const block = selection();
    if (block) return block;
    const row = lineStart(cursorRow);
    return { from: row, to: Math.min(row + zoom, lastRow() + 1), left: cursorColumn, right: cursorColumn };
  }

  function blockBody(block, extra) {
    const tracks = blockTracks(block);
    if (tracks.length === 0) {
      notice("no track of the text in the selection", true);
      return null;
    }
    return Object.assign({ version: show.version, tracks: tracks, from: block.from, to: block.to }, extra || {});
  }

  async function copyBlock(cut) {
    const block = currentBlock();
    const tracks = blockTracks(block);
    if (tracks.length === 0) {
      notice("no track of the text to copy", true);
      return;
    }
    const query = tracks.map((t) => "track=" + encodeURIComponent(t)).join("&");
    const answer = await call("GET", "/api/block?" + query + "&from=" + block.from + "&to=" + block.to);
    if (answer.status !== 200) {
      notice(answer.body.error || "refused (" + answer.status + ")", true);
      return;
    }
    clip = { rows: answer.body.rows, tracks: answer.body.tracks };
    const count = clip.tracks.reduce((sum, t) => sum + t.keys.length, 0);
    const keys = count + (count === 1 ? " key" : " keys");
    if (cut) await edit("POST", "/api/block", blockBody(block, { action: "delete" }), "cut " + keys);
    else notice("copied " + keys + " (" + clip.rows + " rows of " + tracks.length +
      (tracks.length === 1 ? " track)" : " tracks)"), false);
  }

  // The clip at the cursor's line, its tracks into the columns from the cursor's on.
  async function pasteBlock() {
    if (!clip) {
      notice("nothing copied yet: select keys and press Ctrl+C", true);
      return;
    }
    const targets = [];
    for (let i = cursorColumn; i < columns.length && targets.length < clip.tracks.length; ++i)
      if (columns[i].kind === "track") targets.push(columns[i].track.name);
    if (targets.length < clip.tracks.length) {
      notice("the clip has " + clip.tracks.length + " tracks, but only " + targets.length +
        " columns follow the cursor", true);
      return;
    }
    const tracks = clip.tracks.map((t, i) => ({ name: targets[i], keys: t.keys }));
    const at = lineStart(cursorRow);
    await edit("POST", "/api/paste", { version: show.version, at: at, rows: clip.rows, tracks: tracks },
      "pasted at row " + at);
  }

  async function deleteBlock() {
    const body = blockBody(currentBlock(), { action: "delete" });
    if (body) await edit("POST", "/api/block", body, "cleared rows " + body.from + " to " + (body.to - 1));
  }

  // The selection and its keys, a line up or down.
  async function moveBlock(direction) {
    const block = currentBlock();
    const body = blockBody(block, { action: "move", by: direction * zoom });
    if (!body) return;
    if (await edit("POST", "/api/block", body, "moved by " + body.by + " rows") === 200) {
      if (anchor) anchor.row += body.by;
      moveTo(cursorRow + body.by, cursorColumn, anchor !== null);
    }
  }

  async function repeatBlock() {
    const every = Math.round(Number($("repeat-every").value) * show.rowsPerBeat);
    const times = Math.round(Number($("repeat-times").value));
    if (!(every >= 1) || !(times >= 1)) {
      notice("repeat every how many beats, how many times? (both above 0)", true);
      return;
    }
    const body = blockBody(currentBlock(), { every: every, times: times });
    if (body) await edit("POST", "/api/repeat", body, "repeated " + times + " times, every " + every + " rows");
  }

  async function valuesBlock() {
    const scale = Number($("values-scale").value);
    const offset = Number($("values-offset").value);
    if (!isFinite(scale) || !isFinite(offset) || $("values-scale").value === "" || $("values-offset").value === "") {
      notice("values × a number + a number (like × 0.5 + 10)", true);
      return;
    }
    const body = blockBody(currentBlock(), { action: "values", scale: scale, offset: offset });
    if (body) await edit("POST", "/api/block", body, "values × " + scale + " + " + offset);
  }

  async function interpolateBlock() {
    const name = $("block-interpolation").value;
    const body = blockBody(currentBlock(), { action: "interpolation", interpolation: name });
    if (body) await edit("POST", "/api/block", body, "interpolation " + name);
  }

  function setZoom(next) {
    if (ZOOMS.indexOf(next) < 0 || next === zoom) return;
    zoom = next;
    if (anchor) anchor.row = lineStart(anchor.row);
    bodyKey = "";
    render();
    loadWave();
  }

  async function history(undo) {
    await edit("POST", undo ? "/api/undo" : "/api/redo", { version: show.version }, undo ? "undone" : "done again");
  }

  async function togglePlay() {
    await call("POST", "/api/transport", { playing: !playing });
  }

  // ---- keys and the mouse --------------------------------------------------

  function onKey(event) {
    if (!show) return;
    const target = event.target;
    // The header's controls keep their own keys.
    if (target && (target.tagName === "SELECT" || target.tagName === "INPUT" || (target.tagName === "BUTTON" && (event.key === "Enter" ||
        event.key === " ")))) return;
    const control = event.ctrlKey || event.metaKey;
    if (!["Shift", "Control", "Alt", "Meta"].includes(event.key)) notice("", false);
    let handled = true;
    const letter = event.key.toLowerCase();
    // With Shift, a move widens the selection.
    const extend = event.shiftKey;
    const line = lineStart(cursorRow);
    if (control && letter === "z") history(!event.shiftKey);
    else if (control && letter === "y") history(false);
    else if (control && letter === "c") copyBlock(false);
    else if (control && letter === "x") copyBlock(true);
    else if (control && letter === "v") pasteBlock();
    else if (event.altKey && event.key === "ArrowUp") moveBlock(-1);
    else if (event.altKey && event.key === "ArrowDown") moveBlock(1);
    else if (control || event.altKey) handled = false;
    else if (event.key === "ArrowUp") moveTo(line - zoom, cursorColumn, extend);
    else if (event.key === "ArrowDown") moveTo(line + zoom, cursorColumn, extend);
    else if (event.key === "ArrowLeft") moveTo(cursorRow, cursorColumn - 1, extend);
    else if (event.key === "ArrowRight") moveTo(cursorRow, cursorColumn + 1, extend);
    else if (event.key === "PageUp") moveTo(cursorRow - rowsPerBar(), cursorColumn, extend);
    else if (event.key === "PageDown") moveTo(cursorRow + rowsPerBar(), cursorColumn, extend);
    else if (event.key === "Home") moveTo(0, cursorColumn, extend);
    else if (event.key === "End") moveTo(lastRow(), cursorColumn, extend);
    else if (event.key === " ") togglePlay();
    else if (event.key === "Enter") commitTyping();
    else if (event.key === "Escape") {
      typing = null;
      anchor = null;
      render();
    } else if (event.key === "Backspace" && typing !== null) {
      typing = typing.slice(0, -1);
      render();
    } else if (event.key === "Delete" || (event.key === "Backspace" && typing === null)) {
      if (anchor) deleteBlock();
      else removeKey();
    } else if (event.key === "[" && typing === null) setZoom(ZOOMS[Math.max(0, ZOOMS.indexOf(zoom) - 1)]);
    else if (event.key === "]" && typing === null) setZoom(ZOOMS[Math.min(ZOOMS.length - 1, ZOOMS.indexOf(zoom) + 1)]);
    else if (letter === "r" && typing === null) {
      if (anchor) repeatBlock();
      else notice("select a block first (Shift+arrows, or drag over the cells), then R repeats it", true);
    } else if ((event.key === "i" || event.key === "I") && typing === null) cycleInterpolation();
    else if (event.key.length === 1 && (typing !== null || /[0-9.,eE+-]/.test(event.key))) {
      // Once typing, every character shows, so that "1,5" is refused as typed, not read as 15.
      if (currentTrack()) {
        typing = (typing || "") + event.key;
        render();
      } else notice("the cursor is on a folded group: unfold it (click its name) to set keys there", true);
    } else if (event.key.length === 1 && event.key !== " ") {
      notice("type a number (like 1.5 or -2) and Enter to set a key; the keys are listed below", true);
    } else handled = false;
    if (handled) event.preventDefault();
  }

  // On the press, not the click: while the music plays the rows are drawn
  // anew between a press and its release.
  // A press and a drag over cells select the block between them (Shift+click too).
  let selecting = false;
  let frozenFirst = null;
  function onPress(event) {
    const cell = event.target.closest("td[data-row]");
    if (!cell || event.button !== 0) return;
    event.preventDefault();
    $("grid").focus();
    frozenFirst = firstLine(visibleLines());
    selecting = true;
    moveTo(Number(cell.dataset.row), Number(cell.dataset.column), event.shiftKey);
  }

  function onRelease() {
    if (selecting) {
      selecting = false;
      frozenFirst = null;
      render();
    }
    onCurveRelease();
  }

  function onHover(event) {
    if (!selecting) return;
    const cell = event.target.closest("td[data-row]");
    if (!cell) return;
    const row = Number(cell.dataset.row);
    const column = Number(cell.dataset.column);
    if (lineStart(row) !== lineStart(cursorRow) || column !== cursorColumn) moveTo(row, column, true);
  }

  function onWheel(event) {
    if (!show || event.deltaY === 0) return;
    event.preventDefault();
    const lines = Math.max(1, Math.round(Math.abs(event.deltaY) / 40));
    moveTo(lineStart(cursorRow) + Math.sign(event.deltaY) * lines * zoom, cursorColumn);
  }

  // ---- the player's events -------------------------------------------------

  function listen() {
    const events = new EventSource("/api/events?token=" + encodeURIComponent(token));
    events.addEventListener("position", (event) => {
      const data = JSON.parse(event.data);
      seconds = data.seconds;
      playing = data.playing;
      if (!show) return;
      followPlayhead();
      render();
    });
    events.addEventListener("version", (event) => {
      const data = JSON.parse(event.data);
      if (show && data.version !== show.version) {
        // A new text: what was said of the old one is over.
        if ($("notice").className === "error") notice("", false);
        load();
      }
    });
    events.addEventListener("show", () => load());
    events.addEventListener("error", () => notice("lost the player; trying again…", true));
    events.addEventListener("open", () => {
      if ($("notice").textContent.indexOf("lost the player") === 0) notice("", false);
    });
  }

  function start() {
    if (!token) {
      notice("open the address with its token, as the player printed it (…/?token=…)", true);
      return;
    }
    document.addEventListener("keydown", onKey);
    // A button clicked with the mouse must not keep the keys: Space and Enter
    // would press it again instead of playing or setting a key.
    document.addEventListener("click", (event) => {
      if (event.detail > 0 && event.target.closest("button")) $("grid").focus();
    });
    $("grid").addEventListener("mousedown", onPress);
    $("grid").addEventListener("mouseover", onHover);
    document.addEventListener("mouseup", onRelease);
    $("curves").addEventListener("mousedown", onCurvePress);
    document.addEventListener("mousemove", onCurveMove);
    $("zoom").addEventListener("change", () => {
      setZoom(Number($("zoom").value));
      $("grid").focus();
    });
    $("repeat").addEventListener("click", repeatBlock);
    $("values").addEventListener("click", valuesBlock);
    $("interpolate").addEventListener("click", interpolateBlock);
    $("grid").addEventListener("wheel", onWheel, { passive: false });
    // The rows' labels and the music stay in view only while the tracks are
    // scrolled sideways: held in place, every line's two cells are drawn on
    // their own each frame, which costs a smooth scroll its frames.
    const wrap = $("grid-wrap");
    wrap.addEventListener("scroll", () => wrap.classList.toggle("sideways", wrap.scrollLeft > 0), { passive: true });
    $("play").addEventListener("click", togglePlay);
    $("undo").addEventListener("click", () => history(true));
    $("redo").addEventListener("click", () => history(false));
    $("add").addEventListener("click", () => {
      const name = $("bindable").value;
      if (!name || pending.indexOf(name) >= 0) return;
      pending.push(name);
      layOut();
      cursorColumn = columns.findIndex((c) => c.kind === "track" && c.track.name === name);
      if (cursorColumn < 0) cursorColumn = 0;
      notice("added " + name + ": type a value and Enter to set its first key", false);
      render();
      $("grid").focus();
    });
    $("create-text").addEventListener("click", async () => {
      const answer = await call("POST", "/api/tracks-text", {});
      if (answer.status !== 200) notice(answer.body.error || "refused", true);
      else notice("created data/kelvane.tracks: the player plays it from now on", false);
      await load();
    });
    window.addEventListener("resize", render);
    load().then(() => {
      $("grid").focus();
      listen();
    });
  }

  start();
})();
