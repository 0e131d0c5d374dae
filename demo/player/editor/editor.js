// The key editor's page: a tracker grid of the show's tracks, one line per
// row, whose cursor row is the player's playhead. Every edit goes to the
// player's API (docs/editor.md), which writes the tracks' text; the page
// shows the text as the player reads it back.
"use strict";

(function () {
  const INTERPOLATIONS = ["hold", "linear", "smoothstep", "quadratic"];
  const SHORT = { hold: "hold", linear: "lin", smoothstep: "smooth", quadratic: "quad" };
  const BEATS_PER_BAR = 4;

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

  // The header is built anew only when the columns or the cursor's column
  // change (a fold button must stay under the mouse while the music plays);
  // the values at the playhead are written into it every time.
  let headKey = "";
  let valueCells = [];

  function renderValues() {
    const row = seconds * rowsPerSecond();
    columns.forEach((column, index) => {
      if (column.kind === "track" && valueCells[index]) valueCells[index].textContent = formatFaint(evaluate(column.track.keys, row));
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
    const widths = $("grid-columns");
    widths.textContent = "";
    widths.appendChild(element("col", "row-label"));
    for (const column of columns) widths.appendChild(element("col", column.kind === "fold" ? "folded" : "track"));
    const head = $("grid-head");
    head.textContent = "";
    const groups = element("tr", "groups");
    const names = element("tr", "names");
    const values = element("tr", "values");
    groups.appendChild(element("th", "row-label", "scene"));
    names.appendChild(element("th", "row-label", "track"));
    values.appendChild(element("th", "row-label", "value"));
    let i = 0;
    while (i < columns.length) {
      const group = columns[i].group;
      let span = 0;
      while (i + span < columns.length && columns[i + span].group === group) ++span;
      const cell = element("th", columns[i].kind === "fold" && columns[i].entity === null ? "folded" : "");
      cell.colSpan = span;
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

  function visibleLines() {
    const wrap = $("grid-wrap");
    const line = 19;
    return Math.max(8, Math.floor((wrap.clientHeight - 3 * line - 16) / line));
  }

  function keyAt(track, row) {
    for (const key of track.keys) if (key.row === row) return key;
    return null;
  }

  function renderBody() {
    const body = $("grid-body");
    body.textContent = "";
    const count = visibleLines();
    const first = Math.max(0, Math.min(cursorRow - Math.floor(count / 2), lastRow() - count + 1));
    for (let row = first; row < first + count && row <= lastRow(); ++row) {
      const line = element("tr", "");
      line.setAttribute("role", "row");
      if (row % rowsPerBar() === 0) line.className = "bar";
      else if (row % show.rowsPerBeat === 0) line.className = "beat";
      if (row === cursorRow) line.className += " cursor";
      const label = element("td", "row-label", (row % show.rowsPerBeat === 0 ? barBeat(row) + "  " : "") + row);
      label.setAttribute("role", "rowheader");
      line.appendChild(label);
      columns.forEach((column, index) => {
        const cell = element("td", "");
        cell.setAttribute("role", "gridcell");
        cell.dataset.row = row;
        cell.dataset.column = index;
        if (column.kind === "fold") cell.className = "folded";
        else {
          const key = keyAt(column.track, row);
          if (row === cursorRow && index === cursorColumn && typing !== null) {
            cell.className = "typing";
            cell.textContent = typing + "▌";
          } else if (key) {
            cell.className = "key";
            cell.textContent = formatValue(key.value);
            const interpolation = element("span", "interpolation", SHORT[key.interpolation] || key.interpolation);
            interpolation.title = key.interpolation;
            cell.appendChild(interpolation);
            cell.setAttribute("aria-label", column.track.name + " row " + row + ": key " +
              formatValue(key.value) + " " + key.interpolation);
          } else if (column.track.keys.length > 0) {
            cell.className = "between";
            cell.textContent = formatFaint(evaluate(column.track.keys, row));
          }
        }
        if (row === cursorRow && index === cursorColumn) {
          cell.className += " current";
          cell.setAttribute("aria-selected", "true");
        }
        line.appendChild(cell);
      });
      body.appendChild(line);
    }
  }

  function renderStatus() {
    $("play").textContent = playing ? "Pause" : "Play";
    $("position").textContent = show
      ? clock(seconds) + "  bar " + barBeat(playheadRow()) + "  row " + cursorRow
      : "--";
    $("file").textContent = show && show.tracksText ? show.tracksText + " · version " + show.version : "";
    $("undo").disabled = !show || !show.undo;
    $("redo").disabled = !show || !show.redo;
    $("create").hidden = !show || show.tracksText !== null;
    const list = $("findings");
    list.textContent = "";
    if (show) for (const finding of show.findings) list.appendChild(element("li", "", finding));
  }

  let drawing = false;
  let bodyKey = "";
  function render() {
    if (drawing || !show) return;
    drawing = true;
    requestAnimationFrame(() => {
      drawing = false;
      renderStatus();
      renderHead();
      // The rows are drawn anew only when they change (the music moves by
      // about 16 rows a second; the position arrives 25 times a second).
      const key = [cursorRow, cursorColumn, typing, show.version, headKey, visibleLines(), lastRow()].join("|");
      if (key === bodyKey) return;
      bodyKey = key;
      renderBody();
      const current = document.querySelector("#grid td.current");
      if (current) current.scrollIntoView({ block: "nearest", inline: "nearest" });
    });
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

  function moveTo(row, column) {
    if (!show) return;
    typing = null;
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

  async function setKey(value, interpolation) {
    const track = currentTrack();
    if (!track) return;
    const body = { version: show.version, track: track.name, row: cursorRow, value: value };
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
    if (!track || !keyAt(track, cursorRow)) return;
    await edit("DELETE", "/api/keys", { version: show.version, track: track.name, row: cursorRow });
  }

  async function cycleInterpolation() {
    const track = currentTrack();
    const key = track && keyAt(track, cursorRow);
    if (!key) {
      notice("no key at the cursor to change the interpolation of", true);
      return;
    }
    const next = INTERPOLATIONS[(INTERPOLATIONS.indexOf(key.interpolation) + 1) % INTERPOLATIONS.length];
    await setKey(key.value, next);
  }

  async function history(undo) {
    await edit("POST", undo ? "/api/undo" : "/api/redo", { version: show.version });
  }

  async function togglePlay() {
    await call("POST", "/api/transport", { playing: !playing });
  }

  // ---- keys and the mouse --------------------------------------------------

  function onKey(event) {
    if (!show) return;
    const target = event.target;
    // The header's controls keep their own keys.
    if (target && (target.tagName === "SELECT" || (target.tagName === "BUTTON" && (event.key === "Enter" ||
        event.key === " ")))) return;
    const control = event.ctrlKey || event.metaKey;
    if (!["Shift", "Control", "Alt", "Meta"].includes(event.key)) notice("", false);
    let handled = true;
    if (control && (event.key === "z" || event.key === "Z")) history(!event.shiftKey);
    else if (control && (event.key === "y" || event.key === "Y")) history(false);
    else if (control || event.altKey) handled = false;
    else if (event.key === "ArrowUp") moveTo(cursorRow - 1, cursorColumn);
    else if (event.key === "ArrowDown") moveTo(cursorRow + 1, cursorColumn);
    else if (event.key === "ArrowLeft") moveTo(cursorRow, cursorColumn - 1);
    else if (event.key === "ArrowRight") moveTo(cursorRow, cursorColumn + 1);
    else if (event.key === "PageUp") moveTo(cursorRow - rowsPerBar(), cursorColumn);
    else if (event.key === "PageDown") moveTo(cursorRow + rowsPerBar(), cursorColumn);
    else if (event.key === "Home") moveTo(0, cursorColumn);
    else if (event.key === "End") moveTo(lastRow(), cursorColumn);
    else if (event.key === " ") togglePlay();
    else if (event.key === "Enter") commitTyping();
    else if (event.key === "Escape") {
      typing = null;
      render();
    } else if (event.key === "Backspace" && typing !== null) {
      typing = typing.slice(0, -1);
      render();
    } else if (event.key === "Delete" || (event.key === "Backspace" && typing === null)) removeKey();
    else if ((event.key === "i" || event.key === "I") && typing === null) cycleInterpolation();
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
  function onPress(event) {
    const cell = event.target.closest("td[data-row]");
    if (!cell || event.button !== 0) return;
    event.preventDefault();
    $("grid").focus();
    moveTo(Number(cell.dataset.row), Number(cell.dataset.column));
  }

  function onWheel(event) {
    if (!show || event.deltaY === 0) return;
    event.preventDefault();
    const lines = Math.max(1, Math.round(Math.abs(event.deltaY) / 40));
    moveTo(cursorRow + Math.sign(event.deltaY) * lines, cursorColumn);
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
    $("grid").addEventListener("wheel", onWheel, { passive: false });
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
