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

  // ---- the page's own words, in the station's language ------------------------------------

  const texts = {
    en: {
      connected: "connected", reconnecting: "reconnecting…",
      unreachable: "The station does not answer. The page reconnects by itself; until then " +
        "its controls wait.",
      restarted: "The station no longer knows this page: it was restarted. Open the address " +
        "it printed, with its new token.",
      refused: "The station refused the action.",
      simulator: "Simulator", noCards: "no simulated cards", timeScale: "time scale",
      timeScaleBad: "The time scale is a number above 0 and at most 100, such as 1 or 0.5.",
      inputs: "inputs (click to switch)", outputs: "outputs", input: "input {}",
      output: "output {}: {}", high: "high", low: "low",
      door: "door closed", ready: "ready", offline: "offline",
      notReadyReason: "reason when not ready",
      count: "count {}", type: "card type {}",
      typeOffline: "card type {}: can mark offline", typeOnline: "card type {}: online only",
      typeRestricted: "card type {}: offline mode switched off on this card",
      typeHelp: "Card types 6 and 8 to 13 can mark offline from their own trigger input; " +
        "the others mark only while the host drives them.",
      failCodes: ["-1 overflow", "-2 erase", "-3 write", "-4 other"],
      once: "once", always: "always", failNext: "fail next download", armed: "armed: {}",
      states: { 0: "idle", 1: "waiting", 2: "marking", 3: "paused", 4: "finished",
                5: "cancelled", 10: "error" },
      noWindow: "No window is open.", noDocument: "no document",
      ok: "OK", cancel: "Cancel", yes: "Yes", no: "No", open: "Open", save: "Save",
      close: "close", dismiss: "dismiss",
      activeDocument: "document {}", modified: "unsaved changes", saved: "saved",
      device: "device {}", saveTitle: "save {}",
    },
    zh: {
      connected: "已连接", reconnecting: "正在重新连接…",
      unreachable: "工作站没有响应。页面会自动重新连接，在此之前控件暂停使用。",
      restarted: "工作站已重新启动，不再认识本页面。请打开它打印的新地址（带新令牌）。",
      refused: "工作站拒绝了该操作。",
      simulator: "模拟器", noCards: "没有模拟卡", timeScale: "时间比例",
      timeScaleBad: "时间比例是大于 0、不超过 100 的数字，例如 1 或 0.5。",
      inputs: "输入（点击切换）", outputs: "输出", input: "输入 {}",
      output: "输出 {}：{}", high: "高", low: "低",
      door: "门已关", ready: "就绪", offline: "脱机",
      notReadyReason: "未就绪的原因",
      count: "计数 {}", type: "卡类型 {}",
      typeOffline: "卡类型 {}：可脱机打标", typeOnline: "卡类型 {}：仅联机",
      typeRestricted: "卡类型 {}：此卡已关闭脱机模式",
      typeHelp: "卡类型 6 和 8 到 13 可以由自身的触发输入脱机打标；其他类型只在主机驱动时打标。",
      failCodes: ["-1 溢出", "-2 擦除", "-3 写入", "-4 其他"],
      once: "一次", always: "总是", failNext: "使下次下载失败", armed: "已设置：{}",
      states: { 0: "空闲", 1: "等待", 2: "打标中", 3: "暂停", 4: "完成", 5: "已取消",
                10: "错误" },
      noWindow: "没有打开的窗口。", noDocument: "没有文档",
      ok: "确定", cancel: "取消", yes: "是", no: "否", open: "打开", save: "保存",
      close: "关闭", dismiss: "关闭菜单",
      activeDocument: "文档 {}", modified: "有未保存的更改", saved: "已保存",
      device: "设备 {}", saveTitle: "保存 {}",
    },
  };

  // A text of the page in the station's language, each "{}" replaced by the next argument.
  function t(key, ...words) {
    const lang = (consoleView.state.station && consoleView.state.station.lang) || "en";
    const text = (texts[lang] || texts.en)[key] ?? texts.en[key];
    if (typeof text !== "string") return text;
    let i = 0;
    return text.replace(/\{\}/g, () => String(words[i++] ?? ""));
  }

  const desk = document.getElementById("desk");
  const sim = document.getElementById("sim");
  const questions = document.getElementById("questions");
  const popup = document.getElementById("popup");
  const conn = document.getElementById("conn");
  const statusLine = document.getElementById("status");

  // ---- talking to the station ---------------------------------------------------------------

  async function act(action) {
    // While the station is away the controls are greyed; an action that still comes (a key)
    // waits for the connection instead of failing with a network error.
    if (!consoleView.connected) {
      return { ok: false, error: t("unreachable") };
    }
    let res;
    try {
      res = await fetch("/act", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Markui-Token": token },
        body: JSON.stringify(action),
      });
    } catch (_) {
      setConnected(false);
      return { ok: false, error: t("unreachable") };
    }
    let result;
    try {
      result = await res.json();
    } catch (_) {
      result = { ok: false, error: res.status === 403 ? t("restarted") : t("refused") };
    }
    if (!result.ok) {
      showStatus(result.error || t("refused"), true);
    }
    return result;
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
    source.onerror = () => {
      setConnected(false);
      if (source.readyState === EventSource.CLOSED) {
        // The browser gave up (the station refused the stream): look again in a while, and
        // say so when the station no longer knows this page's token.
        setTimeout(probe, 2000);
      }
    };
  }

  async function probe() {
    try {
      const res = await fetch("/?token=" + encodeURIComponent(token), { cache: "no-store" });
      if (res.status === 403) {
        showStatus(t("restarted"), true);
      }
    } catch (_) {
      // not back yet
    }
    connect();
  }

  // Without the station the page shows what it last knew, greyed, and takes no input.
  function setConnected(on) {
    const was = consoleView.connected;
    consoleView.connected = on;
    conn.textContent = on ? t("connected") : t("reconnecting");
    conn.classList.toggle("off", !on);
    document.body.classList.toggle("offline", !on);
    document.body.inert = !on;
    // A question belongs to the station that asked: without it nobody can answer. A new
    // snapshot brings back whatever still waits.
    if (!on) questions.hidden = true;
    if (on && !was && statusLine.textContent === t("unreachable")) {
      showStatus("", false);
    } else if (!on && was) {
      showStatus(t("unreachable"), false);
    }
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
    describe(e, win, node, kind);
    if (!isEnabled(node)) {
      e.classList.add("disabled");
      e.querySelectorAll("button,input,select,textarea").forEach((c) => (c.disabled = true));
      if ("disabled" in e) e.disabled = true;
    }
    if (node.focus) e.classList.add("focus");
    return e;
  }

  // What the pointer shows over a control: its whole caption when its rectangle cuts it (found
  // once the page is laid out, see showCutCaptions), its tooltip, and its resource name and id
  // as scenarios and the console's actions name it.
  function describe(e, win, node, kind) {
    const names = (consoleView.state.station && consoleView.state.station.controlNames) || {};
    const id = node.id;
    const name = (names[String(win.templateId ?? 0)] || {})[id] ?? (names["0"] || {})[id];
    if (name) e.dataset.name = name;
    const lines = [];
    if (node.tooltip) lines.push(node.tooltip);
    if (typeof id === "number" && id > 0 && id < 0xffff) lines.push(name ? `${name} · ${id}` : String(id));
    e.dataset.about = lines.join("\n");
    if (["Label", "PushButton", "CheckBox", "RadioButton", "Custom"].includes(kind) && !node.image) {
      e.dataset.caption = captionOf(node);
    }
    e.title = e.dataset.about;
  }

  function showCutCaptions() {
    for (const e of desk.querySelectorAll("[data-caption]")) {
      const cut = e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1;
      const about = e.dataset.about;
      e.classList.toggle("cut", cut);
      e.title = cut ? e.dataset.caption + (about ? "\n" + about : "") : about;
    }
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
        close.title = t("close");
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
      desk.append(el("p", "nothing", t("noWindow")));
    }
    showCutCaptions();
    restoreTyping(typed);
    if (!activeWindow || !windows.some((w) => handleOf(w) === handleOf(activeWindow))) {
      activeWindow = windows.find((w) => w.modal) || windows[windows.length - 1] || null;
    }
    renderQuestions(state.questions);
    renderSimulator(state.panels && state.panels.simulator);
    renderPopup(all.find((w) => w.kind === "menu"));
    renderActive(doc);
    document.title = (state.station && state.station.title) || "markui station";
    document.documentElement.lang = (state.station && state.station.lang) || "en";
  }

  // The top bar says which document and which device are active, whether the document has
  // unsaved changes, and offers to save it.
  const activeBar = el("span", "active");
  statusLine.before(activeBar);

  function renderActive(doc) {
    const parts = [];
    const current = doc && (doc.docs || []).find((d) => d.active);
    if (current) {
      const name = el("span", "doc", t("activeDocument", current.title));
      name.title = current.path;
      parts.push(name);
      const flag = el("span", current.modified ? "modified" : "saved",
                      current.modified ? t("modified") : t("saved"));
      parts.push(flag);
      const save = el("button", "save", t("save"));
      save.title = t("saveTitle", current.title);
      save.disabled = !current.modified;
      save.onclick = () => act({ kind: "panel", panel: "document", action: "save",
                                 path: current.path });
      parts.push(save);
    }
    if (doc && doc.device && doc.device.id) {
      const d = doc.device;
      parts.push(el("span", "device", t("device", d.alias ? `${d.id} (${d.alias})` : d.id)));
    }
    activeBar.replaceChildren(...parts);
  }

  // ---- the active document's drawing ----------------------------------------------------

  function drawDocument(doc) {
    if (!doc || !doc.docs) return null;
    const box = el("div", "drawing");
    const tabs = el("div", "tabs");
    for (const d of doc.docs) {
      const tab = el("button", d.active ? "tab active" : "tab", d.modified ? d.title + " *" : d.title);
      tab.title = d.modified ? `${d.path}\n${t("modified")}` : d.path;
      if (d.modified) tab.classList.add("modified");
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
      box.append(el("div", "paper", t("noDocument")));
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
    for (const b of q.buttons || ["ok"]) {
      const button = el("button", "", t(b.name || b) ?? (b.name || b));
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
    const ok = el("button", "", q.save ? t("save") : t("open"));
    ok.dataset.answer = "ok";
    ok.onclick = () => answerFile(q, name.value);
    const cancel = el("button", "", t("cancel"));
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
    cancel.title = t("dismiss");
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
      sim.replaceChildren(el("h2", "", t("simulator")), el("p", "muted", t("noCards")));
      return;
    }
    const active = document.activeElement;
    if (active && sim.contains(active) && active.tagName === "INPUT" && active.type === "text") {
      return;  // do not pull the field from under the operator's typing
    }
    const parts = [el("h2", "", t("simulator"))];
    const scale = el("label", "row");
    const scaleInput = el("input", "timescale");
    scaleInput.type = "text";
    scaleInput.size = 5;
    scaleInput.value = panel.timeScale ?? 1;
    scaleInput.onchange = () => {
      // The station reads what was typed and refuses what is no time scale; the page says
      // the same at once in its own words.
      const typed = scaleInput.value.trim();
      const value = Number(typed);
      if (typed === "" || !(value > 0 && value <= 100)) {
        showStatus(t("timeScaleBad"), true);
        scaleInput.classList.add("bad");
        return;
      }
      scaleInput.classList.remove("bad");
      simAct("timescale", { value: typed });
    };
    scale.append(el("span", "", t("timeScale") + " "), scaleInput);
    parts.push(scale);
    for (const card of panel.cards || []) {
      parts.push(drawCard(card));
    }
    sim.replaceChildren(...parts);
  }

  function cardType(card) {
    if (card.offlineType === undefined) return t("type", card.type ?? "?");
    if (!card.offlineType) return t("typeOnline", card.type);
    return card.offlineCapable === false ? t("typeRestricted", card.type)
                                         : t("typeOffline", card.type);
  }

  function drawCard(card) {
    const box = el("section", "card");
    box.dataset.card = card.id;
    const head = el("h3", "", card.alias ? `${card.alias} (${card.id})` : card.id);
    box.append(head);
    const facts = el("div", "facts");
    const state = t("states")[card.state] ?? card.stateText ?? String(card.state ?? "?");
    facts.append(el("span", "state", state), el("span", "count", t("count", card.count ?? 0)));
    const type = el("div", "type", cardType(card));
    type.title = t("typeHelp");
    box.append(facts, type);
    // Inputs are the operator's to switch; outputs are the card's, shown as lamps.
    const bits = el("div", "inputs");
    for (let bit = 0; bit < 16; bit++) {
      const on = ((card.inputs ?? 0) >> bit) & 1;
      const b = el("button", on ? "bit on" : "bit", String(bit));
      b.title = t("input", bit);
      b.dataset.bit = bit;
      b.setAttribute("aria-pressed", on ? "true" : "false");
      b.onclick = () => simAct("input", { card: card.id, bit, value: on ? 0 : 1 });
      bits.append(b);
    }
    box.append(el("div", "caption", t("inputs")), bits);
    const outs = el("div", "outputs");
    outs.setAttribute("role", "group");
    for (let bit = 0; bit < 16; bit++) {
      const on = ((card.outputs ?? 0) >> bit) & 1;
      const lamp = el("span", on ? "lamp on" : "lamp", String(bit));
      lamp.dataset.bit = bit;
      lamp.title = t("output", bit, on ? t("high") : t("low"));
      lamp.setAttribute("role", "status");
      outs.append(lamp);
    }
    box.append(el("div", "caption", t("outputs")), outs);
    const flags = el("div", "flags");
    flags.append(toggle(t("door"), card.door, (v) => simAct("door", { card: card.id, value: v })));
    flags.append(toggle(t("ready"), card.ready, (v) => simAct("ready", { card: card.id, value: v })));
    if (card.offlineCapable !== false) {
      flags.append(toggle(t("offline"), card.offline,
                          (v) => simAct("offline", { card: card.id, value: v })));
    }
    box.append(flags);
    // The reason a card gives when it is not ready; it stays while ready is switched on.
    const message = el("input", "message");
    message.type = "text";
    message.placeholder = t("notReadyReason");
    message.title = t("notReadyReason");
    message.value = card.message ?? "";
    message.onchange = () => simAct("message", { card: card.id, message: message.value });
    box.append(message);
    const fault = el("div", "fault");
    const code = el("select");
    t("failCodes").forEach((text, i) => {
      const o = el("option", "", text);
      o.value = -(i + 1);
      code.append(o);
    });
    const mode = el("select");
    for (const m of ["once", "always"]) {
      mode.append(Object.assign(el("option", "", t(m)), { value: m }));
    }
    const inject = el("button", "", t("failNext"));
    inject.onclick = () => simAct("fail-download", { card: card.id, code: Number(code.value),
                                                      call: 1, mode: mode.value });
    fault.append(code, mode, inject);
    if (card.fault) {
      fault.append(el("span", "muted", " " + t("armed", card.fault)));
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
