"use strict";
// The station's operator console. The station streams its state (every open window, the
// questions it asks, the simulator's cards) as one snapshot followed by numbered merge
// patches; this page keeps that state, draws it, and sends the operator's actions back.
(() => {
  const params = new URLSearchParams(location.search);
  const token = params.get("token") || sessionStorage.getItem("markui-token") || "";
  sessionStorage.setItem("markui-token", token);

  // Read by the browser test: the state as the page holds it and the last change number.
  const consoleView = { state: {}, seq: -1, deltas: 0, connected: false, errors: [] };
  window.markuiConsole = consoleView;

  const desk = document.getElementById("desk");
  const sim = document.getElementById("sim");
  const questions = document.getElementById("questions");
  const popup = document.getElementById("popup");
  const conn = document.getElementById("conn");
  const statusLine = document.getElementById("status");

  // ---- talking to the station ---------------------------------------------------------------

  async function act(action) {
    try {
      const res = await fetch("/act", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Markui-Token": token },
        body: JSON.stringify(action),
      });
      const result = await res.json();
      if (!result.ok) {
        showStatus(result.error || "refused", true);
      }
      return result;
    } catch (e) {
      showStatus("the station does not answer: " + e, true);
      return { ok: false, error: String(e) };
    }
  }

  function showStatus(text, isError) {
    statusLine.textContent = text;
    statusLine.classList.toggle("error", !!isError);
    if (isError) {
      consoleView.errors.push(text);
    }
  }

  // RFC 7386: objects merge member by member, null removes, anything else replaces.
  function mergePatch(target, patch) {
    if (patch === null || typeof patch !== "object" || Array.isArray(patch)) {
      return patch;
    }
    if (target === null || typeof target !== "object" || Array.isArray(target)) {
      target = {};
    }
    for (const [key, value] of Object.entries(patch)) {
      if (value === null) {
        delete target[key];
      } else {
        target[key] = mergePatch(target[key], value);
      }
    }
    return target;
  }

  let source = null;
  function connect() {
    if (source) {
      source.close();
    }
    source = new EventSource("/events?token=" + encodeURIComponent(token));
    source.addEventListener("snapshot", (e) => {
      const data = JSON.parse(e.data);
      consoleView.state = data.state || {};
      consoleView.seq = data.seq;
      setConnected(true);
      render();
    });
    source.addEventListener("delta", (e) => {
      const data = JSON.parse(e.data);
      if (data.seq !== consoleView.seq + 1) {
        connect();  // a change went missing: start over with a snapshot
        return;
      }
      consoleView.state = mergePatch(consoleView.state, data.patch);
      consoleView.seq = data.seq;
      consoleView.deltas++;
      render();
    });
    source.onerror = () => setConnected(false);
  }

  function setConnected(on) {
    consoleView.connected = on;
    conn.textContent = on ? "connected" : "reconnecting…";
    conn.classList.toggle("off", !on);
  }

  // ---- reading the snapshot -------------------------------------------------------------------

  const byOrder = (a, b) => (a.order ?? 0) - (b.order ?? 0);
  const entries = (o) => (o ? Object.values(o).sort(byOrder) : []);

  function rectOf(node) {
    const r = node.rect || {};
    if (Array.isArray(r)) {
      return { x: r[0], y: r[1], w: r[2] - r[0], h: r[3] - r[1] };
    }
    const x = r.x ?? r.left ?? 0;
    const y = r.y ?? r.top ?? 0;
    const w = r.w ?? r.width ?? r.cx ?? ((r.right ?? x) - x);
    const h = r.h ?? r.height ?? r.cy ?? ((r.bottom ?? y) - y);
    return { x, y, w, h };
  }

  const childrenOf = (node) => entries(node.children);
  const hasStyle = (node, name) => Array.isArray(node.style) && node.style.includes(name);
  // The window layer's kind names -> the drawing functions below.
  const kindNames = {
    window: "Window", dialog: "Window", button: "PushButton", checkBox: "CheckBox",
    radio: "RadioButton", groupBox: "GroupBox", edit: "Edit", label: "Label",
    comboBox: "ComboBox", list: "ListView", progress: "Progress", spin: "Spin",
    toolTip: "ToolTip", menu: "Menu", custom: "Custom",
  };
  const captionOf = (node) => node.caption ?? node.text ?? "";
  const isVisible = (node) => node.visible !== false;
  const isEnabled = (node) => node.enabled !== false;
  const kindOf = (node) => kindNames[node.kind] || String(node.kind || "Window");
  const handleOf = (node) => node.hwnd ?? node.handle;
  const colour = (c) => {
    if (c === undefined || c === null || c === "" || c < 0 || c === "transparent") {
      return "";
    }
    if (typeof c === "string") {
      return c;
    }
    // COLORREF: 0x00BBGGRR
    const r = c & 0xff, g = (c >> 8) & 0xff, b = (c >> 16) & 0xff;
    return `rgb(${r},${g},${b})`;
  };

  // ---- drawing ---------------------------------------------------------------------------

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function place(e, node, offset) {
    const r = rectOf(node);
    e.style.left = r.x - (offset ? offset.x : 0) + "px";
    e.style.top = r.y - (offset ? offset.y : 0) + "px";
    e.style.width = Math.max(r.w, 0) + "px";
    e.style.height = Math.max(r.h, 0) + "px";
  }

  function input(win, node, action, extra) {
    return act(Object.assign({ kind: "input", action, window: handleOf(win),
                               control: node.id }, extra || {}));
  }

  const draw = {
    PushButton(win, node) {
      const b = el("button", "ctl button", captionOf(node));
      const back = colour(node.faceColor);
      if (back) {
        b.style.background = back;
        b.classList.add("swatch");
      }
      const fore = colour(node.textColor);
      if (fore) b.style.color = fore;
      if (hasStyle(node, "defaultButton")) b.classList.add("default");
      if (node.tooltip) b.title = node.tooltip;
      b.onclick = () => input(win, node, "click");
      return b;
    },
    CheckBox(win, node) {
      const l = el("label", "ctl check");
      const box = el("input");
      box.type = "checkbox";
      box.checked = node.checked === 1 || node.checked === true;
      box.indeterminate = node.checked === 2;
      l.append(box, el("span", "", captionOf(node)));
      l.onclick = (e) => {
        e.preventDefault();  // the station decides the new state
        input(win, node, "check");
      };
      return l;
    },
    RadioButton(win, node) {
      const l = el("label", "ctl check");
      const dot = el("input");
      dot.type = "radio";
      dot.checked = node.checked === 1 || node.checked === true;
      l.append(dot, el("span", "", captionOf(node)));
      l.onclick = (e) => {
        e.preventDefault();
        input(win, node, "click");
      };
      return l;
    },
    GroupBox(win, node) {
      return el("fieldset", "ctl group").appendChild(el("legend", "", captionOf(node))).parentNode;
    },
    Edit(win, node) {
      const multi = hasStyle(node, "multiline");
      const e = el(multi ? "textarea" : "input", "ctl edit");
      e.value = node.text ?? node.caption ?? "";
      e.readOnly = !!node.readOnly || hasStyle(node, "readOnly");
      if (hasStyle(node, "password")) e.type = "password";
      if (hasStyle(node, "right")) e.style.textAlign = "right";
      e.onchange = () => input(win, node, "text", { text: e.value });
      e.onkeydown = (ev) => {
        if (ev.key === "Enter" && !multi) {
          ev.preventDefault();
          ev.stopPropagation();
          input(win, node, "text", { text: e.value }).then(() => sendKey(win, ev));
        }
      };
      return e;
    },
    Label(win, node) {
      const l = el("div", "ctl label", captionOf(node));
      if (hasStyle(node, "sunken")) l.classList.add("sunken");
      if (hasStyle(node, "frame")) l.classList.add("frame");
      if (hasStyle(node, "center")) l.style.textAlign = "center";
      if (hasStyle(node, "right")) l.style.textAlign = "right";
      const colours = node.colors || {};
      if (colour(colours.back)) l.style.background = colour(colours.back);
      if (colour(colours.text)) l.style.color = colour(colours.text);
      if (node.image) {
        const img = el("img");
        img.src = node.image;
        l.replaceChildren(img);
      }
      return l;
    },
    ComboBox(win, node) {
      const s = el("select", "ctl combo");
      const items = node.items || [];
      const sel = typeof node.selection === "number" ? node.selection : -1;
      items.forEach((text, i) => {
        const o = el("option", "", String(text));
        o.value = String(i);
        s.append(o);
      });
      if (sel < 0) {
        const none = el("option", "", "");
        none.value = "-1";
        none.hidden = true;
        s.prepend(none);
      }
      s.value = String(sel);
      s.onchange = () => input(win, node, "combo", { index: Number(s.value) });
      return s;
    },
    ListView(win, node) {
      const box = el("div", "ctl list");
      const table = el("table");
      const columns = node.columns || [];
      const head = el("tr");
      columns.forEach((c) => {
        const th = el("th", "", typeof c === "string" ? c : c.heading ?? c.text ?? "");
        if (c.width) th.style.width = c.width + "px";
        head.append(th);
      });
      const thead = el("thead");
      thead.append(head);
      table.append(thead);
      const body = el("tbody");
      // Rows come keyed by position, so one changed row travels alone; integer keys keep
      // their order in an object.
      const rows = Array.isArray(node.rows) ? node.rows : Object.values(node.rows || {});
      rows.forEach((row, r) => {
        const tr = el("tr");
        const cells = Array.isArray(row) ? row : row.cells || [];
        if (row.selected) tr.classList.add("selected");
        cells.forEach((cell, c) => {
          const text = typeof cell === "object" && cell !== null ? cell.text ?? "" : cell;
          const td = el("td", "", String(text));
          if (cell && typeof cell === "object") {
            const back = colour(cell.backColor);
            const fore = colour(cell.textColor);
            if (back) td.style.background = back;
            if (fore) td.style.color = fore;
            if (cell.image !== undefined && c === 0) td.prepend(cell.image ? "☑ " : "☐ ");
          }
          const where = { row: r, column: c };
          td.onclick = () => input(win, node, "list", Object.assign({ button: "left" }, where));
          td.ondblclick = () => input(win, node, "list", Object.assign({ button: "double" }, where));
          td.oncontextmenu = (e) => {
            e.preventDefault();
            input(win, node, "list", Object.assign({ button: "right" }, where));
          };
          tr.append(td);
        });
        body.append(tr);
      });
      table.append(body);
      box.append(table);
      if (rows.length === 0 && node.emptyText) {
        box.append(el("div", "empty", node.emptyText));
      }
      box.oncontextmenu = (e) => {
        if (e.target === box) {
          e.preventDefault();
          input(win, node, "list", { button: "right", row: -1, column: 0 });
        }
      };
      return box;
    },
    Progress(win, node) {
      const min = node.lower ?? 0, max = node.upper ?? 100, pos = node.position ?? 0;
      const bar = el("div", "ctl progress");
      const fill = el("div", "fill");
      fill.style.width = (max > min ? ((pos - min) * 100) / (max - min) : 0) + "%";
      bar.append(fill);
      return bar;
    },
    Spin(win, node) {
      const s = el("div", "ctl spin");
      const up = el("button", "", "▲");
      const down = el("button", "", "▼");
      up.onclick = () => input(win, node, "spin", { delta: 1 });
      down.onclick = () => input(win, node, "spin", { delta: -1 });
      s.append(up, down);
      return s;
    },
    ToolTip() {
      return null;
    },
    Custom(win, node) {
      return draw.Label(win, node);
    },
  };

  // A child window (a docked panel, a preview) drawn inside its parent.
  function drawPanel(win, node) {
    const p = el("div", "ctl panel");
    // A child dialog (a docked panel) is a window of its own: its controls' input names it.
    p.dataset.hwnd = handleOf(node);
    p.dataset.class = node.className ?? "";
    p.dataset.template = node.templateId ?? "";
    const doc = consoleView.state.panels && consoleView.state.panels.document;
    if (doc && doc.view && doc.view === handleOf(node)) {
      // The host's view of the active document: its drawing, and tabs to switch documents.
      p.classList.add("view");
      p.append(drawDocument(doc));
    }
    drawChildren(node, p, rectOf(node));
    return p;
  }

  function drawNode(win, node, offset) {
    if (!isVisible(node)) {
      return null;
    }
    const kind = kindOf(node);
    const make = kind === "Window" ? drawPanel : draw[kind] || draw.Label;
    const e = make(kind === "Window" ? node : win, node);
    if (!e) {
      return null;
    }
    place(e, node, offset);
    if (kind === "ComboBox") {
      // A combo box's rectangle includes its drop-down list; the box itself is one line.
      e.style.height = Math.min(rectOf(node).h, 22) + "px";
    }
    e.dataset.id = node.id ?? "";
    e.dataset.kind = kind;
    if (!isEnabled(node)) {
      e.classList.add("disabled");
      e.querySelectorAll("button,input,select,textarea").forEach((c) => (c.disabled = true));
      if ("disabled" in e) e.disabled = true;
    }
    if (node.focus) e.classList.add("focus");
    return e;
  }

  // Children's rectangles are relative to their parent's client area when `clientOrigin`
  // says so; screen rectangles are made relative by subtracting the parent's origin.
  function drawChildren(node, into, parentRect) {
    const offset = node.clientOrigin ?? (node.screenRects ? parentRect : { x: 0, y: 0 });
    for (const child of childrenOf(node)) {
      const e = drawNode(node, child, offset);
      if (e) into.append(e);
    }
  }

  function drawWindow(node) {
    const w = el("div", "window");
    w.dataset.hwnd = handleOf(node);
    w.dataset.class = node.className ?? "";
    w.dataset.template = node.templateId ?? "";
    const r = rectOf(node);
    w.style.left = r.x + "px";
    w.style.top = r.y + "px";
    if (!isEnabled(node)) w.classList.add("disabled");
    if (consoleView.state.modal && consoleView.state.modal === handleOf(node)) {
      w.classList.add("modal");
    }
    if (hasStyle(node, "caption")) {
      const title = el("div", "title");
      title.append(el("span", "", captionOf(node) || w.dataset.class));
      const station = consoleView.state.station || {};
      if (station.mainWindow !== handleOf(node)) {
        const close = el("button", "close", "×");
        close.title = "close";
        close.onclick = () => act({ kind: "input", action: "close", window: handleOf(node) });
        title.append(close);
      }
      w.append(title);
    } else {
      w.classList.add("bare");
    }
    const body = el("div", "client");
    body.style.width = Math.max(r.w, 40) + "px";
    body.style.height = Math.max(r.h, 20) + "px";
    drawChildren(node, body, r);
    w.append(body);
    w.addEventListener("mousedown", () => (activeWindow = node));
    return w;
  }

  let activeWindow = null;

  // What the operator is typing survives a redraw: the same edit gets the typed text, the
  // caret and the focus back until the text is committed.
  function rememberTyping() {
    const t = document.activeElement;
    if (!t || !desk.contains(t) || (t.tagName !== "INPUT" && t.tagName !== "TEXTAREA")) {
      return null;
    }
    const win = t.closest("[data-hwnd]");
    const ctl = t.closest("[data-id]");
    return win && ctl ? { hwnd: win.dataset.hwnd, id: ctl.dataset.id, value: t.value,
                          start: t.selectionStart, end: t.selectionEnd } : null;
  }

  function restoreTyping(typed) {
    if (!typed) return;
    const win = desk.querySelector(`[data-hwnd="${CSS.escape(typed.hwnd)}"]`);
    const e = win && win.querySelector(`[data-id="${CSS.escape(typed.id)}"]`);
    if (!e || (e.tagName !== "INPUT" && e.tagName !== "TEXTAREA")) return;
    e.value = typed.value;
    e.focus();
    try {
      e.setSelectionRange(typed.start, typed.end);
    } catch (_) {
      // not every input type has a caret
    }
  }

  function render() {
    const state = consoleView.state;
    const all = entries(state.windows).filter(isVisible);
    const windows = all.filter((w) => w.kind !== "menu");
    const typed = rememberTyping();
    // Without a view window of its own, the drawing lies on the desk under the windows.
    const doc = state.panels && state.panels.document;
    const drawing = doc && !doc.view ? drawDocument(doc) : null;
    if (drawing) drawing.classList.add("loose");
    desk.replaceChildren(...(drawing ? [drawing] : []), ...windows.map(drawWindow));
    if (windows.length === 0 && !drawing) {
      desk.append(el("p", "nothing", "No window is open."));
    }
    restoreTyping(typed);
    if (!activeWindow || !windows.some((w) => handleOf(w) === handleOf(activeWindow))) {
      activeWindow = windows.find((w) => w.modal) || windows[windows.length - 1] || null;
    }
    renderQuestions(state.questions);
    renderSimulator(state.panels && state.panels.simulator);
    renderPopup(all.find((w) => w.kind === "menu"));
    document.title = (state.station && state.station.title) || "markui station";
  }

  // ---- the active document's drawing ----------------------------------------------------

  function drawDocument(doc) {
    if (!doc || !doc.docs) return null;
    const box = el("div", "drawing");
    const tabs = el("div", "tabs");
    for (const d of doc.docs) {
      const tab = el("button", d.active ? "tab active" : "tab", d.title);
      tab.title = d.path;
      tab.onclick = () => act({ kind: "panel", panel: "document", action: "select", path: d.path });
      tabs.append(tab);
    }
    box.append(tabs);
    if (doc.image) {
      const img = el("img");
      img.src = doc.image;
      img.alt = doc.title;
      box.append(img);
    } else {
      box.append(el("div", "paper", "no document"));
    }
    return box;
  }

  // ---- questions: message boxes and file dialogs -------------------------------------------

  function renderQuestions(all) {
    const list = entries(all);
    questions.replaceChildren(...list.map(drawQuestion));
    questions.hidden = list.length === 0;
  }

  function drawQuestion(q) {
    const box = el("div", "question");
    box.dataset.question = q.id;
    box.setAttribute("role", "dialog");
    box.append(el("div", "title", q.caption || ""));
    if (q.kind === "file") {
      box.append(drawFileChooser(q));
      return box;
    }
    box.append(el("div", "text", q.text || ""));
    const buttons = el("div", "buttons");
    const labels = { ok: "OK", cancel: "Cancel", yes: "Yes", no: "No" };
    for (const b of q.buttons || ["ok"]) {
      const button = el("button", "", labels[b] || b);
      button.dataset.answer = b.name || b;
      button.onclick = () => act({ kind: "answer", question: q.id, button: b.name || b });
      buttons.append(button);
    }
    box.append(buttons);
    return box;
  }

  function drawFileChooser(q) {
    const part = el("div", "files");
    part.append(el("div", "folder", q.folder || "/"));
    const list = el("ul", "entries");
    const name = el("input", "name");
    name.value = q.name || "";
    if (q.folder) {
      const up = el("li", "dir", "..");
      up.ondblclick = () => act({ kind: "browse", question: q.id, folder: q.folder + "/.." });
      list.append(up);
    }
    for (const entry of q.entries || []) {
      const li = el("li", entry.dir ? "dir" : "file", entry.name);
      li.onclick = () => {
        if (!entry.dir) name.value = entry.name;
      };
      li.ondblclick = () => {
        if (entry.dir) {
          act({ kind: "browse", question: q.id, folder: (q.folder ? q.folder + "/" : "") + entry.name });
        } else {
          answerFile(q, entry.name);
        }
      };
      list.append(li);
    }
    const buttons = el("div", "buttons");
    const ok = el("button", "", q.save ? "Save" : "Open");
    ok.dataset.answer = "ok";
    ok.onclick = () => answerFile(q, name.value);
    const cancel = el("button", "", "Cancel");
    cancel.dataset.answer = "cancel";
    cancel.onclick = () => act({ kind: "answer", question: q.id, button: "cancel" });
    buttons.append(ok, cancel);
    part.append(list, name, buttons);
    return part;
  }

  function answerFile(q, fileName) {
    if (!fileName) return;
    const path = (q.folder ? q.folder + "/" : "") + fileName;
    act({ kind: "answer", question: q.id, button: "ok", path });
  }

  // ---- popup menus ---------------------------------------------------------------------------

  function renderPopup(menu) {
    if (!menu) {
      popup.hidden = true;
      return;
    }
    popup.replaceChildren();
    const addItems = (items, depth) => {
      for (const item of items || []) {
        if (item.separator) {
          popup.append(el("hr"));
          continue;
        }
        const b = el("button", "item", item.text.replace(/&(.)/g, "$1"));
        b.style.paddingLeft = 22 + depth * 14 + "px";
        b.dataset.item = item.id;
        b.disabled = item.enabled === false || !!item.items;
        if (item.checked) b.classList.add("checked");
        b.onclick = () => act({ kind: "input", action: "menu", item: item.id });
        popup.append(b);
        addItems(item.items, depth + 1);
      }
    };
    addItems(menu.items, 0);
    const cancel = el("button", "item cancel", "✕");
    cancel.title = "dismiss";
    cancel.onclick = () => act({ kind: "input", action: "menu", item: 0 });
    popup.append(cancel);
    const origin = desk.getBoundingClientRect();
    const r = rectOf(menu);
    popup.style.left = origin.left + r.x + "px";
    popup.style.top = origin.top + r.y + "px";
    popup.hidden = false;
  }

  // ---- the simulator panel -------------------------------------------------------------------

  function simAct(action, extra) {
    return act(Object.assign({ kind: "panel", panel: "simulator", action }, extra));
  }

  function toggle(label, on, onChange) {
    const l = el("label", "toggle");
    const box = el("input");
    box.type = "checkbox";
    box.checked = !!on;
    box.onchange = () => onChange(box.checked ? 1 : 0);
    l.append(box, el("span", "", label));
    return l;
  }

  function renderSimulator(panel) {
    if (!panel) {
      sim.replaceChildren(el("h2", "", "Simulator"), el("p", "muted", "no simulated cards"));
      return;
    }
    const active = document.activeElement;
    if (active && sim.contains(active) && active.tagName === "INPUT" && active.type === "text") {
      return;  // do not pull the field from under the operator's typing
    }
    const parts = [el("h2", "", "Simulator")];
    const scale = el("label", "row");
    const scaleInput = el("input");
    scaleInput.type = "text";
    scaleInput.size = 5;
    scaleInput.value = panel.timeScale ?? 1;
    scaleInput.onchange = () => simAct("timescale", { value: Number(scaleInput.value) });
    scale.append(el("span", "", "time scale "), scaleInput);
    parts.push(scale);
    for (const card of panel.cards || []) {
      parts.push(drawCard(card));
    }
    sim.replaceChildren(...parts);
  }

  function drawCard(card) {
    const box = el("section", "card");
    box.dataset.card = card.id;
    const head = el("h3", "", card.alias ? `${card.alias} (${card.id})` : card.id);
    box.append(head);
    const facts = el("div", "facts");
    facts.append(el("span", "state", card.stateText ?? `state ${card.state ?? "?"}`),
                 el("span", "count", `count ${card.count ?? 0}`),
                 el("span", "", `type ${card.type ?? "?"}`));
    box.append(facts);
    const bits = el("div", "inputs");
    for (let bit = 0; bit < 8; bit++) {
      const on = ((card.inputs ?? 0) >> bit) & 1;
      const b = el("button", on ? "bit on" : "bit", String(bit));
      b.title = `input ${bit}`;
      b.dataset.bit = bit;
      b.onclick = () => simAct("input", { card: card.id, bit, value: on ? 0 : 1 });
      bits.append(b);
    }
    box.append(el("div", "caption", "inputs"), bits);
    const outs = el("div", "outputs");
    for (let bit = 0; bit < 8; bit++) {
      const on = ((card.outputs ?? 0) >> bit) & 1;
      outs.append(el("span", on ? "bit on" : "bit", String(bit)));
    }
    box.append(el("div", "caption", "outputs"), outs);
    const flags = el("div", "flags");
    flags.append(toggle("door closed", card.door, (v) => simAct("door", { card: card.id, value: v })));
    flags.append(toggle("ready", card.ready, (v) => simAct("ready", { card: card.id, value: v,
                                                                        message: card.message ?? "" })));
    if (card.offlineCapable !== false) {
      flags.append(toggle("offline", card.offline, (v) => simAct("offline", { card: card.id, value: v })));
    }
    box.append(flags);
    const message = el("input", "message");
    message.type = "text";
    message.placeholder = "ready message";
    message.value = card.message ?? "";
    message.onchange = () => simAct("ready", { card: card.id, value: card.ready ? 1 : 0,
                                               message: message.value });
    box.append(message);
    const fault = el("div", "fault");
    const code = el("select");
    for (const [value, text] of [[-1, "-1 overflow"], [-2, "-2 erase"], [-3, "-3 write"], [-4, "-4 other"]]) {
      const o = el("option", "", text);
      o.value = value;
      code.append(o);
    }
    const mode = el("select");
    for (const m of ["once", "always"]) {
      mode.append(Object.assign(el("option", "", m), { value: m }));
    }
    const inject = el("button", "", "fail next download");
    inject.onclick = () => simAct("fail-download", { card: card.id, code: Number(code.value),
                                                      call: 1, mode: mode.value });
    fault.append(code, mode, inject);
    if (card.fault) {
      fault.append(el("span", "muted", ` armed: ${card.fault}`));
    }
    box.append(fault);
    return box;
  }

  // ---- keys --------------------------------------------------------------------------------

  const keyNames = {
    Enter: "Enter", Escape: "Esc", ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left",
    ArrowRight: "Right", Delete: "Delete", Tab: "Tab", Home: "Home", End: "End",
    PageUp: "PageUp", PageDown: "PageDown", Insert: "Insert", " ": "Space", Backspace: "Back",
  };

  function keyName(ev) {
    if (keyNames[ev.key]) return keyNames[ev.key];
    if (/^F\d{1,2}$/.test(ev.key)) return ev.key;
    if (ev.key.length === 1 && (ev.ctrlKey || ev.altKey)) return ev.key.toUpperCase();
    return null;
  }

  function sendKey(win, ev) {
    const key = keyName(ev);
    if (!key || !win) return;
    act({ kind: "input", action: "key", window: handleOf(win), key,
          ctrl: ev.ctrlKey, shift: ev.shiftKey, alt: ev.altKey });
  }

  document.addEventListener("keydown", (ev) => {
    if (sim.contains(ev.target) || questions.contains(ev.target)) return;
    const typing = ev.target.tagName === "INPUT" || ev.target.tagName === "TEXTAREA";
    const key = keyName(ev);
    if (!key || (typing && !/^F\d|Esc|Enter/.test(key) && !ev.ctrlKey)) return;
    if (ev.key === "Tab") return;
    ev.preventDefault();
    sendKey(activeWindow, ev);
  });

  connect();
})();
