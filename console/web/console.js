"use strict";
// The station's operator console. The station streams its state (every open window, the
// questions it asks, the simulator's cards) as one snapshot followed by numbered merge
// patches; this page keeps that state, draws it, and sends the operator's actions back.
(() => {
  let token = sessionStorage.getItem("markui-token") || "";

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
      openTitle: "Open", saveAsTitle: "Save As",
      // what the station's refusals mean to the operator
      answerFirst: "Answer the open message first.",
      menuFirst: "Choose from the open menu or close it first.",
      dialogFirst: "Finish the window \u201c{}\u201d first.",
      notAvailable: "This control is not available right now.",
      notShown: "This control is not shown right now.",
      windowGone: "That window has closed.",
      answered: "That question was already answered.",
      insideFolder: "Choose a file inside the station folder.",
      busy: "The station is busy. Try again in a moment.",
      // the run strip above the desk
      runs: "cards", doorOpen: "door open", doorClosed: "door closed",
      notReady: "not ready", notReadyBecause: "not ready: {}", isReady: "ready",
      markingDoc: "marking {}", markingPercent: "marking {}: {} %",
      markedSoFar: "{} has marked {} % of this pass of {}",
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
      openTitle: "打开", saveAsTitle: "另存为",
      answerFirst: "请先回答打开的消息。",
      menuFirst: "请先在打开的菜单中选择，或关闭该菜单。",
      dialogFirst: "请先完成窗口\u201c{}\u201d。",
      notAvailable: "此控件现在不可用。",
      notShown: "此控件现在没有显示。",
      windowGone: "该窗口已经关闭。",
      answered: "该问题已经回答过了。",
      insideFolder: "请选择工作站文件夹内的文件。",
      busy: "工作站正忙，请稍后再试。",
      runs: "打标卡", doorOpen: "门已打开", doorClosed: "门已关",
      notReady: "未就绪", notReadyBecause: "未就绪：{}", isReady: "就绪",
      markingDoc: "正在标刻 {}", markingPercent: "正在标刻 {}：{} %",
      markedSoFar: "{} 本遍已标刻 {} %：{}",
    },
  };

  // A few texts the library's windows carry in the one language they were written in (no
  // language key asks for them); the page says them in the station's language.
  const libraryWords = {
    "MarkStatus": { en: "Marking status", zh: "标刻状态" },
    "DOCID": { en: "Document ID", zh: "文档编号" },
    "DocId": { en: "Document ID", zh: "文档编号" },
    "Marking ... ": { en: "Marking...", zh: "正在标刻..." },
    "Redlight ... ": { en: "Red light...", zh: "红光..." },
    "参数": { en: "Parameters", zh: "参数" },
    "打开方案文件": { en: "Open plan file", zh: "打开方案文件" },
    "暂停查找网卡": { en: "Pause card search", zh: "暂停查找网卡" },
  };

  const stationLang = () => (consoleView.state.station && consoleView.state.station.lang) || "en";

  // A library text in the station's language when it is one of those left in one language.
  function spoken(text) {
    const known = Object.prototype.hasOwnProperty.call(libraryWords, text) && libraryWords[text];
    return known ? known[stationLang()] || known.en : text;
  }

  // A text of the page in the station's language, each "{}" replaced by the next argument.
  function t(key, ...words) {
    const lang = stationLang();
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

  // The printed address carries a login code in its fragment, which the browser never sends:
  // the page trades it for the token once (the browser's history keeps only a spent code),
  // keeps the token for this tab, sends it as a header, and clears the address bar. A script
  // may name the token itself in the query.
  async function login() {
    const fragment = new URLSearchParams(location.hash.slice(1));
    const code = fragment.get("code");
    const named = fragment.get("token") || new URLSearchParams(location.search).get("token");
    if (code || named) history.replaceState(null, "", "/");
    if (named) token = named;
    if (code) {
      try {
        const res = await fetch("/login", { method: "POST", cache: "no-store",
                                            headers: { "X-Markui-Code": code } });
        if (res.ok) token = (await res.json()).token;
      } catch (_) {
        // the station is away: the stream says so
      }
    }
    sessionStorage.setItem("markui-token", token);
  }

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
      showStatus(operatorSentence(action, result.error), true, result.error);
    } else if (statusLine.classList.contains("error")) {
      showStatus("", false);  // the next action that succeeds clears the last refusal
    }
    return result;
  }

  // The station's refusals of window input name handles and states ("#32: a message box is
  // open"); the operator reads what to do instead. Panels already speak the station's language.
  const refusals = [
    [/a message box is open$/, () => t("answerFirst")],
    [/a popup menu is open$/, () => t("menuFirst")],
    [/the modal dialog "(.*)" is in front$/, (m) => t("dialogFirst", m[1])],
    [/is disabled$/, () => t("notAvailable")],
    [/is hidden$/, () => t("notShown")],
    [/the window does not exist$|^no window |the window thread is gone/, () => t("windowGone")],
    [/no such (question|file dialog)/, () => t("answered")],
    [/inside the station folder/, () => t("insideFolder")],
    [/did not take the input in time/, () => t("busy")],
  ];

  function operatorSentence(action, error) {
    if (!error) return t("refused");
    for (const [pattern, say] of refusals) {
      const found = error.match(pattern);
      if (found) return say(found);
    }
    if (action && action.kind === "panel") return error;
    return t("refused");
  }

  // `detail` is the station's own wording, kept for whoever points at the line.
  function showStatus(text, isError, detail) {
    statusLine.textContent = text;
    statusLine.title = detail && detail !== text ? detail : "";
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

  // A stream cannot send a header: it names a ticket the token buys, good for one stream. The
  // browser's own retry would name a spent ticket, so every retry buys a new one.
  let source = null;
  let attempt = 0;  // the newest connect(); an older one that finishes late gives way
  let retry = null;
  async function connect() {
    const mine = ++attempt;
    clearTimeout(retry);
    if (source) {
      source.close();
      source = null;
    }
    let ticket;
    try {
      const res = await fetch("/ticket", { method: "POST", cache: "no-store",
                                           headers: { "X-Markui-Token": token } });
      if (res.status === 403) {
        showStatus(t("restarted"), true);  // the station no longer knows this page's token
      }
      ticket = res.ok ? (await res.json()).ticket : null;
    } catch (_) {
      ticket = null;  // not back yet
    }
    if (mine !== attempt) return;
    if (!ticket) {
      setConnected(false);
      retry = setTimeout(connect, 2000);
      return;
    }
    const stream = new EventSource("/events?ticket=" + encodeURIComponent(ticket));
    source = stream;
    stream.addEventListener("snapshot", (e) => {
      const data = JSON.parse(e.data);
      consoleView.state = data.state || {};
      consoleView.seq = data.seq;
      setConnected(true);
      render();
    });
    stream.addEventListener("delta", (e) => {
      const data = JSON.parse(e.data);
      // A page that fell behind gets the changes it had not taken as one patch, from the
      // change it last had ("from") to the newest.
      const from = data.from ?? data.seq - 1;
      if (from !== consoleView.seq) {
        connect();  // a change went missing: start over with a snapshot
        return;
      }
      consoleView.state = mergePatch(consoleView.state, data.patch);
      consoleView.seq = data.seq;
      consoleView.deltas++;
      render(data.patch || {});
    });
    stream.onerror = () => {
      if (source !== stream) return;
      setConnected(false);
      stream.close();
      source = null;
      retry = setTimeout(connect, 1000);
    };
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
  const captionOf = (node) => spoken(node.caption ?? node.text ?? "");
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
  // Every window, control, card and question keeps one element for as long as it exists: a
  // change updates the elements it touches, in place. So a press that began on a button ends on
  // the same button while the station streams a run, a focused control keeps the focus, and a
  // change costs what it touches rather than the size of the desk.

  // Bidirectional controls reorder what follows them: a file named "new\u202Egpj.mfa" would
  // read as "newafm.jpg". Every text the page shows has them spelled out ("⟨U+202E⟩").
  const bidiControls = /[\u202A-\u202E\u2066-\u2069]/g;
  function showControls(text) {
    return String(text).replace(bidiControls,
                                (c) => "⟨U+" + c.charCodeAt(0).toString(16).toUpperCase() + "⟩");
  }

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = showControls(text);
    return e;
  }

  // Writes only what differs: an unchanged value costs no style recalculation.
  function setText(e, text) {
    text = showControls(text);
    if (e.textContent !== text) e.textContent = text;
  }
  function setStyle(e, name, value) {
    if (e.style[name] !== value) e.style[name] = value;
  }
  function setProp(e, name, value) {
    if (e[name] !== value) e[name] = value;
  }
  function setData(e, name, value) {
    value = String(value);
    if (e.dataset[name] !== value) e.dataset[name] = value;
  }

  // Caption elements whose text or box changed since the page last looked whether they fit.
  const toMeasure = new Set();

  function place(e, node, offset) {
    const r = rectOf(node);
    setStyle(e, "left", r.x - (offset ? offset.x : 0) + "px");
    setStyle(e, "top", r.y - (offset ? offset.y : 0) + "px");
    setStyle(e, "width", Math.max(r.w, 0) + "px");
    setStyle(e, "height", Math.max(r.h, 0) + "px");
  }

  // An input of the control an element draws; the element knows its window and id at the
  // moment of the click, not when it was made.
  function send(e, action, extra) {
    const ctx = e._ctx || {};
    return act(Object.assign({ kind: "input", action, window: ctx.hwnd, control: ctx.id },
                             extra || {}));
  }

  function setColours(e, back, fore) {
    setStyle(e, "background", back || "");
    setStyle(e, "color", fore || "");
  }

  // One drawing per kind of control: `make` builds the element once, `update` brings it to a
  // node's state; `tag` tells when a change needs another element (an edit that became
  // multi-line).
  const kinds = {
    PushButton: {
      make() {
        const b = el("button", "ctl button");
        b.onclick = () => send(b, "click");
        return b;
      },
      update(b, node) {
        setText(b, captionOf(node));
        const back = colour(node.faceColor);
        setColours(b, back, colour(node.textColor));
        b.classList.toggle("swatch", !!back);
        b.classList.toggle("default", hasStyle(node, "defaultButton"));
      },
    },
    CheckBox: {
      make() {
        const l = el("label", "ctl check");
        const box = el("input");
        box.type = "checkbox";
        l.append(box, el("span"));
        l.onclick = (e) => {
          e.preventDefault();  // the station decides the new state
          send(l, "check");
        };
        return l;
      },
      update(l, node) {
        const box = l.firstChild;
        setProp(box, "checked", node.checked === 1 || node.checked === true);
        setProp(box, "indeterminate", node.checked === 2);
        setText(l.lastChild, captionOf(node));
      },
    },
    RadioButton: {
      make() {
        const l = el("label", "ctl check");
        const dot = el("input");
        dot.type = "radio";
        l.append(dot, el("span"));
        l.onclick = (e) => {
          e.preventDefault();
          send(l, "click");
        };
        return l;
      },
      update(l, node) {
        setProp(l.firstChild, "checked", node.checked === 1 || node.checked === true);
        setText(l.lastChild, captionOf(node));
      },
    },
    GroupBox: {
      make() {
        const f = el("fieldset", "ctl group");
        f.append(el("legend"));
        return f;
      },
      update(f, node) {
        setText(f.firstChild, captionOf(node));
      },
    },
    Edit: {
      tag: (node) => (hasStyle(node, "multiline") ? "TEXTAREA" : "INPUT"),
      make(node) {
        const multi = hasStyle(node, "multiline");
        const e = el(multi ? "textarea" : "input", "ctl edit");
        e.onchange = () => send(e, "text", { text: e.value });
        e.onkeydown = (ev) => {
          if (ev.key === "Enter" && !multi) {
            ev.preventDefault();
            ev.stopPropagation();
            send(e, "text", { text: e.value }).then(() => sendKey(e._ctx.hwnd, ev));
          }
        };
        return e;
      },
      update(e, node) {
        // What the operator is typing stays until it is committed: the station's text replaces
        // the field's only while the field holds the station's last text.
        const text = String(node.text ?? node.caption ?? "");
        const typing = document.activeElement === e && e.value !== e._stationText;
        if (!typing) setProp(e, "value", text);
        e._stationText = text;
        setProp(e, "readOnly", !!node.readOnly || hasStyle(node, "readOnly"));
        if (hasStyle(node, "password") && e.type !== "password") e.type = "password";
        setStyle(e, "textAlign", hasStyle(node, "right") ? "right" : "");
      },
    },
    Label: {
      make() {
        return el("div", "ctl label");
      },
      update(l, node) {
        l.classList.toggle("sunken", hasStyle(node, "sunken"));
        l.classList.toggle("frame", hasStyle(node, "frame"));
        setStyle(l, "textAlign", hasStyle(node, "center") ? "center"
                                 : hasStyle(node, "right") ? "right" : "");
        const colours = node.colors || {};
        setColours(l, colour(colours.back), colour(colours.text));
        if (node.image) {
          let img = l.firstElementChild;
          if (!img || img.tagName !== "IMG") {
            img = el("img");
            l.replaceChildren(img);
          }
          if (img.getAttribute("src") !== node.image) img.src = node.image;
        } else {
          if (l.firstElementChild) l.replaceChildren();
          setText(l, captionOf(node));
        }
      },
    },
    ComboBox: {
      make() {
        const s = el("select", "ctl combo");
        s.onchange = () => send(s, "combo", { index: Number(s.value) });
        return s;
      },
      update(s, node) {
        const items = node.items || [];
        const sel = typeof node.selection === "number" ? node.selection : -1;
        const key = JSON.stringify(items) + (sel < 0 ? "/none" : "");
        if (s._items !== key) {
          s._items = key;
          const options = items.map((text, i) => {
            const o = el("option", "", String(text));
            o.value = String(i);
            return o;
          });
          if (sel < 0) {
            const none = el("option", "", "");
            none.value = "-1";
            none.hidden = true;
            options.unshift(none);
          }
          s.replaceChildren(...options);
        }
        setProp(s, "value", String(sel));
      },
    },
    ListView: {
      make() {
        const box = el("div", "ctl list");
        const table = el("table");
        const thead = el("thead");
        thead.append(el("tr"));
        const body = el("tbody");
        table.append(thead, body);
        box.append(table);
        // One listener for every cell: a row's cells come and go with the rows.
        const where = (ev) => {
          const td = ev.target.closest("td");
          return td && body.contains(td)
            ? { row: td.parentNode._row, column: td.cellIndex } : null;
        };
        const on = (button) => (ev) => {
          const at = where(ev);
          if (at) send(box, "list", Object.assign({ button }, at));
        };
        body.onclick = on("left");
        body.ondblclick = on("double");
        box.oncontextmenu = (ev) => {
          ev.preventDefault();
          const at = where(ev);
          send(box, "list", Object.assign({ button: "right" }, at || { row: -1, column: 0 }));
        };
        return box;
      },
      update(box, node, win, patch) {
        const table = box.firstChild;
        const head = table.tHead.rows[0];
        const columns = node.columns || [];
        const columnsKey = JSON.stringify(columns) + stationLang();
        if (box._columns !== columnsKey) {
          box._columns = columnsKey;
          head.replaceChildren(...columns.map((c) => {
            const th = el("th", "", spoken(typeof c === "string" ? c : c.heading ?? c.text ?? ""));
            if (c.width) th.style.width = c.width + "px";
            return th;
          }));
        }
        // Rows come keyed by position, so one changed row travels alone and is the one row
        // redrawn; integer keys keep their order in an object.
        const rows = Array.isArray(node.rows) ? node.rows : Object.values(node.rows || {});
        const body = table.tBodies[0];
        const only = patch && patch.rows && typeof patch.rows === "object" &&
                     !Array.isArray(patch.rows) && body.rows.length === rows.length
          ? Object.keys(patch.rows).map(Number) : null;
        while (body.rows.length > rows.length) body.lastChild.remove();
        while (body.rows.length < rows.length) {
          const tr = el("tr");
          tr._row = body.rows.length;
          body.append(tr);
        }
        for (const r of only || rows.keys()) {
          if (rows[r] !== undefined) updateRow(body.rows[r], rows[r]);
        }
        let empty = box.querySelector(":scope > .empty");
        const emptyText = rows.length === 0 && node.emptyText ? node.emptyText : "";
        if (emptyText && !empty) {
          empty = el("div", "empty");
          box.append(empty);
        }
        if (empty) {
          if (emptyText) setText(empty, emptyText);
          else empty.remove();
        }
      },
    },
    Progress: {
      make() {
        const bar = el("div", "ctl progress");
        bar.append(el("div", "fill"));
        return bar;
      },
      update(bar, node) {
        const min = node.lower ?? 0, max = node.upper ?? 100, pos = node.position ?? 0;
        setStyle(bar.firstChild, "width",
                 (max > min ? ((pos - min) * 100) / (max - min) : 0) + "%");
      },
    },
    Spin: {
      make() {
        const s = el("div", "ctl spin");
        const up = el("button", "", "▲");
        const down = el("button", "", "▼");
        up.onclick = () => send(s, "spin", { delta: 1 });
        down.onclick = () => send(s, "spin", { delta: -1 });
        s.append(up, down);
        return s;
      },
      update() {},
    },
    // A child window (a docked panel, a preview) drawn inside its parent, a window of its own:
    // its controls' input names it.
    Window: {
      make() {
        return el("div", "ctl panel");
      },
      update(p, node, win, patch) {
        setData(p, "hwnd", handleOf(node));
        setData(p, "class", node.className ?? "");
        setData(p, "template", node.templateId ?? "");
        syncChildren(p, node, rectOf(node), childPatch(patch));
      },
    },
  };
  kinds.Custom = kinds.Label;

  function updateRow(tr, row) {
    const cells = Array.isArray(row) ? row : row.cells || [];
    tr.classList.toggle("selected", !!row.selected);
    while (tr.cells.length > cells.length) tr.lastChild.remove();
    while (tr.cells.length < cells.length) tr.append(el("td"));
    cells.forEach((cell, c) => {
      const td = tr.cells[c];
      const isObject = typeof cell === "object" && cell !== null;
      let text = String(isObject ? cell.text ?? "" : cell);
      if (isObject && cell.image !== undefined && c === 0) text = (cell.image ? "☑ " : "☐ ") + text;
      setText(td, text);
      setColours(td, isObject ? colour(cell.backColor) : "", isObject ? colour(cell.textColor) : "");
    });
  }

  // The part of a node's patch its children's elements need: undefined redraws them all (the
  // node is new, or its box moved, which moves every child).
  function childPatch(patch) {
    if (!patch || typeof patch !== "object") return undefined;
    if ("rect" in patch || "clientOrigin" in patch || "screenRects" in patch) return undefined;
    return patch.children || {};
  }

  // Brings the children of `node` into `into`, one element per child handle, touching those
  // `patch` names (every child when it is undefined).
  function syncChildren(into, node, parentRect, patch) {
    const kids = into._kids || (into._kids = new Map());
    const children = node.children || {};
    const offset = node.clientOrigin ?? (node.screenRects ? parentRect : { x: 0, y: 0 });
    const full = patch === undefined || patch === null || typeof patch !== "object";
    let added = false;
    for (const key of full ? Object.keys(children) : Object.keys(patch)) {
      const child = children[key];
      const old = kids.get(key);
      const e = child ? syncControl(old, node, child, offset, full ? undefined : patch[key])
                      : null;
      if (e === old) continue;
      if (old) old.remove();
      if (e) {
        kids.set(key, e);
        added = true;
      } else {
        kids.delete(key);
      }
    }
    if (full) {
      for (const [key, e] of kids) {
        if (!(key in children)) {
          e.remove();
          kids.delete(key);
        }
      }
    }
    if (added) insertInOrder(into, kids, children);
  }

  // Puts new elements among their siblings in the state's order; the elements already there
  // stay where they are (moving one would drop its focus and a press on it).
  function insertInOrder(into, kids, nodes) {
    const keys = [...kids.keys()].sort((a, b) => byOrder(nodes[a] || {}, nodes[b] || {}));
    let next = null;
    for (let i = keys.length - 1; i >= 0; i--) {
      const e = kids.get(keys[i]);
      if (e.parentNode !== into) into.insertBefore(e, next);
      next = e;
    }
  }

  // The element of one control, made when the control first appears (or changes into another
  // kind of element) and updated in place after that.
  function syncControl(old, win, node, offset, patch) {
    const kind = kindOf(node);
    if (kind === "ToolTip") return null;
    const drawing = kinds[kind] || kinds.Label;
    let e = old;
    if (!e || e._kind !== kind || (drawing.tag && drawing.tag(node) !== e.tagName)) {
      e = drawing.make(node);
      e._kind = kind;
      patch = undefined;
    }
    e._ctx = { hwnd: handleOf(kind === "Window" ? node : win), id: node.id };
    drawing.update(e, node, win, patch);
    if (patch === undefined || "rect" in patch || "clientOrigin" in patch || "screenRects" in patch) {
      place(e, node, offset);
      if (kind === "ComboBox") {
        // A combo box's rectangle includes its drop-down list; the box itself is one line.
        setStyle(e, "height", Math.min(rectOf(node).h, 22) + "px");
      }
    }
    setData(e, "id", node.id ?? "");
    setData(e, "kind", kind);
    describe(e, win, node, kind);
    const disabled = !isEnabled(node);
    if (e.classList.contains("disabled") !== disabled || patch === undefined) {
      e.classList.toggle("disabled", disabled);
      if (kind !== "Window") {
        e.querySelectorAll("button,input,select,textarea").forEach((c) => (c.disabled = disabled));
        if ("disabled" in e) e.disabled = disabled;
      }
    }
    e.classList.toggle("focus", !!node.focus);
    setProp(e, "hidden", !isVisible(node));
    return e;
  }

  // What the pointer shows over a control: its whole caption when its rectangle cuts it (found
  // once the page is laid out, see showCutCaptions), its tooltip, and its resource name and id
  // as scenarios and the console's actions name it.
  function describe(e, win, node, kind) {
    const names = (consoleView.state.station && consoleView.state.station.controlNames) || {};
    const id = node.id;
    const name = (names[String(win.templateId ?? 0)] || {})[id] ?? (names["0"] || {})[id];
    if (name) setData(e, "name", name);
    const lines = [];
    if (node.tooltip) lines.push(node.tooltip);
    if (typeof id === "number" && id > 0 && id < 0xffff) lines.push(name ? `${name} · ${id}` : String(id));
    const about = lines.join("\n");
    const captioned = ["Label", "PushButton", "CheckBox", "RadioButton", "Custom"].includes(kind) &&
                      !node.image;
    const caption = captioned ? captionOf(node) : undefined;
    if (e.dataset.about === about && e.dataset.caption === caption && e._placed === e.style.width) {
      return;
    }
    e._placed = e.style.width;
    setData(e, "about", about);
    if (captioned) {
      setData(e, "caption", caption);
      toMeasure.add(e);
    } else {
      delete e.dataset.caption;
    }
    setProp(e, "title", about);
  }

  // A caption its template's box is too small for keeps the box and is fitted into it: the
  // largest font from the page's own size down to a floor at which it fits on one line, or
  // flowing onto more lines where the box is tall enough. Only what fits nowhere is cut, and the
  // pointer shows it whole.
  const kFontSizes = [12, 11, 10, 9, 8, 7];  // px; below 7 px a caption is no longer read
  // Widths round to whole pixels: one pixel more is already an ellipsis.
  const overflows = (e) => e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight + 1;

  function fitCaption(e) {
    setStyle(e, "fontSize", "");
    e.classList.remove("flow");
    if (!overflows(e)) return true;
    // Labels flow already; buttons and boxes flow only when they have the height for it.
    const mayFlow = e._kind !== "Label" && e._kind !== "Custom";
    for (const size of kFontSizes) {
      setStyle(e, "fontSize", size + "px");
      e.classList.remove("flow");
      if (!overflows(e)) return true;
      if (mayFlow && e.clientHeight >= 2 * size * 1.1) {
        e.classList.add("flow");
        if (!overflows(e)) return true;
      }
    }
    return false;
  }

  function showCutCaptions() {
    for (const e of toMeasure) {
      // One not shown now (its window is hidden) is fitted once it shows.
      if (e.isConnected && e.offsetParent === null) continue;
      toMeasure.delete(e);
      if (!e.isConnected) continue;
      const cut = !fitCaption(e);
      const about = e.dataset.about;
      e.classList.toggle("cut", cut);
      e.classList.toggle("fitted", !cut && e.style.fontSize !== "");
      setProp(e, "title", cut ? showControls(e.dataset.caption) + (about ? "\n" + about : "") : about);
    }
  }

  // ---- windows on the desk -----------------------------------------------------------------

  const windowEls = new Map();  // window key -> its element
  let activeWindow = null;      // the handle keys go to

  function makeWindow() {
    const w = el("div", "window");
    const title = el("div", "title");
    title.append(el("span"));
    const close = el("button", "close", "×");
    close.onclick = () => act({ kind: "input", action: "close", window: w._ctx.hwnd });
    title.append(close);
    const body = el("div", "client");
    w.append(title, body);
    w.addEventListener("mousedown", () => (activeWindow = w._ctx.hwnd));
    w.addEventListener("focusin", () => (activeWindow = w._ctx.hwnd));
    return w;
  }

  function updateWindow(w, node, patch) {
    const hwnd = handleOf(node);
    w._ctx = { hwnd };
    setData(w, "hwnd", hwnd);
    setData(w, "class", node.className ?? "");
    setData(w, "template", node.templateId ?? "");
    const r = rectOf(node);
    setStyle(w, "left", r.x + "px");
    setStyle(w, "top", r.y + "px");
    w.classList.toggle("disabled", !isEnabled(node));
    w.classList.toggle("modal", !!consoleView.state.modal && consoleView.state.modal === hwnd);
    const [title, body] = w.children;
    const captioned = hasStyle(node, "caption");
    w.classList.toggle("bare", !captioned);
    title.hidden = !captioned;
    setText(title.firstChild, captionOf(node) || w.dataset.class);
    const close = title.lastChild;
    const station = consoleView.state.station || {};
    close.hidden = station.mainWindow === hwnd;
    setProp(close, "title", t("close"));
    setStyle(body, "width", Math.max(r.w, 40) + "px");
    setStyle(body, "height", Math.max(r.h, 20) + "px");
    syncChildren(body, node, r, childPatch(patch));
  }

  // Brings the desk's windows up to the state, touching the windows `patch` names (all when it
  // is undefined).
  function syncWindows(patch) {
    const all = consoleView.state.windows || {};
    const full = patch === undefined || patch === null || typeof patch !== "object";
    let added = false;
    for (const key of full ? Object.keys(all) : Object.keys(patch)) {
      const node = all[key];
      let w = windowEls.get(key);
      if (!node || node.kind === "menu") {
        if (w) {
          w.remove();
          windowEls.delete(key);
        }
        continue;
      }
      if (!w) {
        w = makeWindow();
        windowEls.set(key, w);
        added = true;
        updateWindow(w, node, undefined);
      } else {
        updateWindow(w, node, full ? undefined : patch[key]);
      }
      setProp(w, "hidden", !isVisible(node));
    }
    if (full) {
      for (const [key, w] of windowEls) {
        if (!all[key] || all[key].kind === "menu") {
          w.remove();
          windowEls.delete(key);
        }
      }
    }
    if (added) insertInOrder(desk, windowEls, all);
  }

  const nothing = el("p", "nothing");

  function render(patch) {
    const full = patch === undefined;
    const state = consoleView.state;
    const has = (...path) => {
      let p = patch;
      for (const key of path) {
        if (!p || typeof p !== "object" || !(key in p)) return false;
        p = p[key];
      }
      return true;
    };
    // The modal window and the station's names touch every window; anything else only those
    // its patch names.
    const everyWindow = full || has("modal") || has("station");
    if (everyWindow || has("windows")) syncWindows(everyWindow ? undefined : patch.windows);
    const doc = state.panels && state.panels.document;
    if (full || has("panels", "document") || has("windows")) placeDrawing(doc, full || has("panels", "document"));
    const shown = [...windowEls.values()].some((w) => !w.hidden);
    if (!shown && !drawing.isConnected) {
      setText(nothing, t("noWindow"));
      if (!nothing.isConnected) desk.append(nothing);
    } else if (nothing.isConnected) {
      nothing.remove();
    }
    if (everyWindow || has("windows")) {
      const windows = entries(state.windows).filter((w) => isVisible(w) && w.kind !== "menu");
      if (!activeWindow || !windows.some((w) => handleOf(w) === activeWindow)) {
        const chosen = windows.find((w) => w.modal) || windows[windows.length - 1];
        activeWindow = chosen ? handleOf(chosen) : null;
      }
      renderPopup(entries(state.windows).find((w) => w.kind === "menu" && isVisible(w)));
    }
    if (full || has("questions")) renderQuestions(state.questions);
    if (full || has("panels", "simulator") || has("station", "lang")) {
      renderSimulator(state.panels && state.panels.simulator);
    }
    if (full || has("panels", "document") || has("station", "lang")) renderActive(doc);
    if (full || has("panels") || has("station", "lang")) {
      const simulator = state.panels && state.panels.simulator;
      renderRuns(simulator);
      renderMarkProgress(doc, simulator);
    }
    if (full || has("station")) {
      document.title = (state.station && state.station.title) || "markui station";
      document.documentElement.lang = (state.station && state.station.lang) || "en";
    }
    showCutCaptions();
  }

  // ---- the top bar: the active document and device ---------------------------------------

  // The top bar says which document and which device are active, whether the document has
  // unsaved changes, and offers to save it.
  const activeBar = el("span", "active");
  statusLine.before(activeBar);
  const activeName = el("span", "doc");
  const activeFlag = el("span");
  const saveButton = el("button", "save");
  const activeDevice = el("span", "device");
  activeBar.append(activeName, activeFlag, saveButton, activeDevice);
  saveButton.onclick = () => act({ kind: "panel", panel: "document", action: "save",
                                   path: saveButton._path });

  function renderActive(doc) {
    const current = doc && (doc.docs || []).find((d) => d.active);
    for (const e of [activeName, activeFlag, saveButton]) setProp(e, "hidden", !current);
    if (current) {
      setText(activeName, t("activeDocument", current.title));
      setProp(activeName, "title", showControls(current.path || ""));
      setProp(activeFlag, "className", current.modified ? "modified" : "saved");
      setText(activeFlag, current.modified ? t("modified") : t("saved"));
      setText(saveButton, t("save"));
      setProp(saveButton, "title", t("saveTitle", current.title));
      setProp(saveButton, "disabled", !current.modified);
      saveButton._path = current.path;
    }
    const d = doc && doc.device;
    setProp(activeDevice, "hidden", !(d && d.id));
    if (d && d.id) setText(activeDevice, t("device", d.alias ? `${d.id} (${d.alias})` : d.id));
  }

  // ---- the active document's drawing ----------------------------------------------------

  // One drawing: inside the host's view of the document when it has one, otherwise loose on
  // the desk under the windows.
  const drawing = el("div", "drawing");
  const drawingTabs = el("div", "tabs");
  const drawingImage = el("img");
  const drawingPaper = el("div", "paper");
  const drawingSheet = el("div", "sheet");
  const markedShade = el("div", "marked");
  const markBar = el("div", "markbar");
  const markFill = el("div", "fill");
  const markWords = el("div", "words");
  markBar.append(markFill, markWords);
  drawingSheet.append(drawingImage, drawingPaper, markedShade, markBar);
  drawing.append(drawingTabs, drawingSheet);
  const tabEls = new Map();

  function viewPanel(handle) {
    for (const e of desk.querySelectorAll(".ctl.panel")) {
      if (e.dataset.hwnd === String(handle)) return e;
    }
    return null;
  }

  function placeDrawing(doc, changed) {
    if (!doc || !doc.docs) {
      if (drawing.isConnected) drawing.remove();
      return;
    }
    const view = doc.view ? viewPanel(doc.view) : null;
    const home = view || desk;
    drawing.classList.toggle("loose", !view);
    if (view) view.classList.add("view");
    if (drawing.parentNode !== home) home.prepend(drawing);
    if (changed) updateDrawing(doc);
  }

  function updateDrawing(doc) {
    const seen = new Set();
    let next = drawingTabs.firstChild;
    for (const d of doc.docs) {
      seen.add(d.path);
      let tab = tabEls.get(d.path);
      if (!tab) {
        tab = el("button", "tab");
        tab.onclick = () => act({ kind: "panel", panel: "document", action: "select",
                                  path: tab._path });
        tab._path = d.path;
        tabEls.set(d.path, tab);
      }
      if (tab !== next) drawingTabs.insertBefore(tab, next);
      next = tab.nextSibling;
      setText(tab, d.modified ? d.title + " *" : d.title);
      tab.classList.toggle("active", !!d.active);
      tab.classList.toggle("modified", !!d.modified);
      setProp(tab, "title", showControls(d.modified ? `${d.path}\n${t("modified")}` : d.path));
    }
    for (const [path, tab] of tabEls) {
      if (!seen.has(path)) {
        tab.remove();
        tabEls.delete(path);
      }
    }
    drawingImage.hidden = !doc.image;
    drawingPaper.hidden = !!doc.image;
    if (doc.image) {
      if (drawingImage.getAttribute("src") !== doc.image) drawingImage.src = doc.image;
      setProp(drawingImage, "alt", doc.title || "");
    } else {
      setText(drawingPaper, t("noDocument"));
    }
  }

  // ---- what the cards are doing: the run strip and the progress over the drawing ------------

  const runbar = document.getElementById("runbar");
  const runEls = new Map();  // card id -> { box, key }
  const kRunning = new Set([1, 2, 3]);  // waiting, marking, paused

  const sameDoc = (a, b) => {
    const norm = (p) => String(p || "").replace(/\\/g, "/").toLowerCase();
    return norm(a) === norm(b);
  };
  const baseName = (p) => String(p || "").split(/[\\/]/).pop();
  const cardName = (card) => card.alias || card.id;
  const cardsOf = (panel) => {
    const cards = (panel && panel.cards) || [];
    return Array.isArray(cards) ? cards : entries(cards);
  };

  // The document a card marks now (state 2) or is about to (state 1, 3), with its percent.
  function currentDoc(card) {
    const docs = card.docs || [];
    return docs.find((d) => d.state === 2) || docs.find((d) => d.state === 3) ||
           (kRunning.has(card.state) ? docs.find((d) => d.state === 1) : undefined);
  }

  function makeRunCard(id) {
    const box = el("span", "runcard");
    box.dataset.card = id;
    box._parts = { name: el("span", "name"), state: el("span", "chip state"),
                   door: el("span", "chip door"), ready: el("span", "chip ready") };
    const p = box._parts;
    box.append(p.name, p.state, p.door, p.ready);
    return box;
  }

  function updateRunCard(box, card) {
    const p = box._parts;
    const running = kRunning.has(card.state);
    setText(p.name, cardName(card));
    setProp(p.name, "title", card.id);
    const doc = running ? currentDoc(card) : undefined;
    const stateText = t("states")[card.state] ?? card.stateText ?? String(card.state ?? "?");
    setText(p.state, doc ? (card.state === 2 ? t("markingPercent", baseName(doc.path), doc.percent ?? 0)
                                             : `${stateText} · ${baseName(doc.path)}`)
                         : stateText);
    setProp(p.state, "title", [doc ? doc.path : "", card.runText || ""].filter(Boolean).join("\n"));
    p.state.classList.toggle("run", running);
    // An open door or a card that is not ready matters most while it runs.
    setText(p.door, card.door ? t("doorClosed") : t("doorOpen"));
    p.door.classList.toggle("alarm", !card.door && running);
    p.door.classList.toggle("warn", !card.door && !running);
    setText(p.ready, card.ready ? t("isReady")
                                : card.message ? t("notReadyBecause", card.message) : t("notReady"));
    p.ready.classList.toggle("alarm", !card.ready && running);
    p.ready.classList.toggle("warn", !card.ready && !running);
    setData(box, "state", card.state ?? 0);
    setData(box, "door", card.door ? "closed" : "open");
    setData(box, "ready", card.ready ? "yes" : "no");
  }

  function renderRuns(panel) {
    const seen = new Set();
    let next = runbar.firstChild;
    for (const card of cardsOf(panel)) {
      const id = String(card.id);
      seen.add(id);
      let known = runEls.get(id);
      if (!known) {
        known = { box: makeRunCard(id), key: "" };
        runEls.set(id, known);
      }
      const key = JSON.stringify([card.state, card.door, card.ready, card.message, card.docs,
                                  card.alias, card.runText]) + stationLang();
      if (known.key !== key) {
        known.key = key;
        updateRunCard(known.box, card);
      }
      if (known.box !== next) runbar.insertBefore(known.box, next);
      next = known.box.nextSibling;
    }
    for (const [id, known] of runEls) {
      if (!seen.has(id)) {
        known.box.remove();
        runEls.delete(id);
      }
    }
  }

  // The active document's progress on the first card that is marking it: a shade swept over
  // the drawing as far as the pass has come, and a bar that says it.
  function renderMarkProgress(doc, panel) {
    const active = doc && (doc.docs || []).find((d) => d.active);
    let found = null;
    if (active && doc.image) {
      for (const card of cardsOf(panel)) {
        if (!kRunning.has(card.state)) continue;
        const d = (card.docs || []).find((x) => sameDoc(x.path, active.path));
        if (d) {
          found = { card, d };
          break;
        }
      }
    }
    markedShade.hidden = markBar.hidden = !found;
    setData(drawing, "marking", found ? found.card.id : "");
    if (!found) return;
    const percent = Math.max(0, Math.min(100, found.d.percent ?? 0));
    setStyle(markedShade, "width", percent + "%");
    setStyle(markFill, "width", percent + "%");
    setText(markWords, t("markedSoFar", cardName(found.card), percent, active.title));
    setData(markBar, "percent", percent);
  }

  // ---- questions: message boxes and file dialogs -------------------------------------------

  const questionEls = new Map();  // question id -> { box, key }

  // A question is drawn again only when it changed (a file dialog went to another folder).
  function renderQuestions(all) {
    const list = entries(all);
    const seen = new Set();
    let next = questions.firstChild;
    for (const q of list) {
      seen.add(String(q.id));
      const key = JSON.stringify(q) + stationLang();
      let known = questionEls.get(String(q.id));
      if (!known || known.key !== key) {
        const box = drawQuestion(q);
        if (known) known.box.replaceWith(box);
        known = { box, key };
        questionEls.set(String(q.id), known);
      }
      if (known.box !== next) questions.insertBefore(known.box, next);
      next = known.box.nextSibling;
    }
    for (const [id, known] of questionEls) {
      if (!seen.has(id)) {
        known.box.remove();
        questionEls.delete(id);
      }
    }
    questions.hidden = list.length === 0 || !consoleView.connected;
  }

  function drawQuestion(q) {
    const box = el("div", "question");
    box.dataset.question = q.id;
    box.setAttribute("role", "dialog");
    box.append(el("div", "title", questionTitle(q)));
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

  // A file dialog the host gave no title is titled by what it does, in the station's language.
  function questionTitle(q) {
    if (q.kind === "file" && (q.caption === "Open" || q.caption === "Save As" || !q.caption)) {
      return q.save ? t("saveAsTitle") : t("openTitle");
    }
    return q.caption || "";
  }

  function drawFileChooser(q) {
    const part = el("div", "files");
    part.append(el("div", "folder", q.folder || "/"));
    const list = el("ul", "entries");
    const name = el("input", "name");
    // The field shows a chosen name spelled out; the answer names the file itself.
    const choose = (real) => {
      name.value = showControls(real);
      name._real = real;
    };
    choose(q.name || "");
    if (q.folder) {
      const up = el("li", "dir", "..");
      up.ondblclick = () => act({ kind: "browse", question: q.id, folder: q.folder + "/.." });
      list.append(up);
    }
    for (const entry of q.entries || []) {
      const li = el("li", entry.dir ? "dir" : "file", entry.name);
      li.onclick = () => {
        if (!entry.dir) choose(entry.name);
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
    ok.onclick = () =>
      answerFile(q, name.value === showControls(name._real) ? name._real : name.value);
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

  let popupKey = "";

  // A menu is drawn again only when it changed.
  function renderPopup(menu) {
    if (!menu) {
      popup.hidden = true;
      popupKey = "";
      return;
    }
    const key = JSON.stringify(menu);
    if (key === popupKey && !popup.hidden) return;
    popupKey = key;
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

  // A check box of a card; `read` says its state, `change` sends the new one.
  function toggle(onChange) {
    const l = el("label", "toggle");
    const box = el("input");
    box.type = "checkbox";
    box.onchange = () => onChange(box.checked ? 1 : 0);
    l.append(box, el("span"));
    return l;
  }

  function setToggle(l, label, on) {
    setProp(l.firstChild, "checked", !!on);
    setText(l.lastChild, label);
  }

  const simTitle = el("h2");
  const simEmpty = el("p", "muted");
  const scaleRow = el("label", "row");
  const scaleText = el("span");
  const scaleInput = el("input", "timescale");
  scaleInput.type = "text";
  scaleInput.size = 5;
  scaleRow.append(scaleText, scaleInput);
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
    simAct("timescale", { value });
  };
  sim.append(simTitle, simEmpty, scaleRow);
  const cardEls = new Map();  // card id -> { box, key }

  function renderSimulator(panel) {
    setText(simTitle, t("simulator"));
    setText(simEmpty, t("noCards"));
    simEmpty.hidden = !!panel;
    scaleRow.hidden = !panel;
    const cards = (panel && panel.cards) || [];
    if (panel) {
      setText(scaleText, t("timeScale") + " ");
      const scale = String(panel.timeScale ?? 1);
      // What the operator is typing stays until it is committed.
      if (document.activeElement !== scaleInput || scaleInput.value === scaleInput._station) {
        setProp(scaleInput, "value", scale);
      }
      scaleInput._station = scale;
    }
    const lang = document.documentElement.lang + (consoleView.state.station || {}).lang;
    const seen = new Set();
    let next = scaleRow.nextSibling;
    for (const card of Array.isArray(cards) ? cards : entries(cards)) {
      const id = String(card.id);
      seen.add(id);
      let known = cardEls.get(id);
      if (!known) {
        known = { box: makeCard(card.id), key: "" };
        cardEls.set(id, known);
      }
      // A card that did not change costs one comparison.
      const key = JSON.stringify(card) + lang;
      if (known.key !== key) {
        known.key = key;
        updateCard(known.box, card);
      }
      if (known.box !== next) sim.insertBefore(known.box, next);
      next = known.box.nextSibling;
    }
    for (const [id, known] of cardEls) {
      if (!seen.has(id)) {
        known.box.remove();
        cardEls.delete(id);
      }
    }
  }

  function cardType(card) {
    if (card.offlineType === undefined) return t("type", card.type ?? "?");
    if (!card.offlineType) return t("typeOnline", card.type);
    return card.offlineCapable === false ? t("typeRestricted", card.type)
                                         : t("typeOffline", card.type);
  }

  // A card's section, made once: its parts are updated in place by updateCard.
  function makeCard(id) {
    const box = el("section", "card");
    box.dataset.card = id;
    const parts = {};
    box._parts = parts;
    parts.head = el("h3");
    parts.state = el("span", "state");
    parts.count = el("span", "count");
    const facts = el("div", "facts");
    facts.append(parts.state, parts.count);
    parts.type = el("div", "type");
    box.append(parts.head, facts, parts.type);
    // Inputs are the operator's to switch; outputs are the card's, shown as lamps.
    parts.inputs = el("div", "inputs");
    for (let bit = 0; bit < 16; bit++) {
      const b = el("button", "bit", String(bit));
      b.dataset.bit = bit;
      b.onclick = () => simAct("input", { card: id, bit,
                                          value: b.classList.contains("on") ? 0 : 1 });
      parts.inputs.append(b);
    }
    parts.inputsCaption = el("div", "caption");
    box.append(parts.inputsCaption, parts.inputs);
    parts.outputs = el("div", "outputs");
    parts.outputs.setAttribute("role", "group");
    for (let bit = 0; bit < 16; bit++) {
      const lamp = el("span", "lamp", String(bit));
      lamp.dataset.bit = bit;
      lamp.setAttribute("role", "status");
      parts.outputs.append(lamp);
    }
    parts.outputsCaption = el("div", "caption");
    box.append(parts.outputsCaption, parts.outputs);
    const flags = el("div", "flags");
    parts.door = toggle((v) => simAct("door", { card: id, value: v }));
    parts.ready = toggle((v) => simAct("ready", { card: id, value: v }));
    parts.offline = toggle((v) => simAct("offline", { card: id, value: v }));
    flags.append(parts.door, parts.ready, parts.offline);
    box.append(flags);
    // The reason a card gives when it is not ready; it stays while ready is switched on.
    parts.message = el("input", "message");
    parts.message.type = "text";
    parts.message.onchange = () => simAct("message", { card: id, message: parts.message.value });
    box.append(parts.message);
    const fault = el("div", "fault");
    parts.code = el("select");
    parts.mode = el("select");
    parts.inject = el("button");
    parts.inject.onclick = () => simAct("fail-download", { card: id, code: Number(parts.code.value),
                                                            call: 1, mode: parts.mode.value });
    parts.armed = el("span", "muted");
    fault.append(parts.code, parts.mode, parts.inject, parts.armed);
    box.append(fault);
    return box;
  }

  function setOptions(select, texts, values) {
    const key = texts.join("\n");
    if (select._texts === key) return;
    const chosen = select.value;
    select._texts = key;
    select.replaceChildren(...texts.map((text, i) => Object.assign(el("option", "", text),
                                                                   { value: values[i] })));
    if (chosen) select.value = chosen;
  }

  function updateCard(box, card) {
    const parts = box._parts;
    setText(parts.head, card.alias ? `${card.alias} (${card.id})` : card.id);
    setText(parts.state, t("states")[card.state] ?? card.stateText ?? String(card.state ?? "?"));
    setText(parts.count, t("count", card.count ?? 0));
    setText(parts.type, cardType(card));
    setProp(parts.type, "title", t("typeHelp"));
    setText(parts.inputsCaption, t("inputs"));
    setText(parts.outputsCaption, t("outputs"));
    [...parts.inputs.children].forEach((b, bit) => {
      const on = ((card.inputs ?? 0) >> bit) & 1;
      b.classList.toggle("on", !!on);
      setProp(b, "title", t("input", bit));
      b.setAttribute("aria-pressed", on ? "true" : "false");
    });
    [...parts.outputs.children].forEach((lamp, bit) => {
      const on = ((card.outputs ?? 0) >> bit) & 1;
      lamp.classList.toggle("on", !!on);
      setProp(lamp, "title", t("output", bit, on ? t("high") : t("low")));
    });
    setToggle(parts.door, t("door"), card.door);
    setToggle(parts.ready, t("ready"), card.ready);
    setToggle(parts.offline, t("offline"), card.offline);
    parts.offline.hidden = card.offlineCapable === false;
    setProp(parts.message, "placeholder", t("notReadyReason"));
    setProp(parts.message, "title", t("notReadyReason"));
    const message = String(card.message ?? "");
    if (document.activeElement !== parts.message || parts.message.value === parts.message._station) {
      setProp(parts.message, "value", message);
    }
    parts.message._station = message;
    setOptions(parts.code, t("failCodes"), t("failCodes").map((_, i) => String(-(i + 1))));
    setOptions(parts.mode, [t("once"), t("always")], ["once", "always"]);
    setText(parts.inject, t("failNext"));
    setText(parts.armed, card.fault ? " " + t("armed", card.fault) : "");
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

  function sendKey(hwnd, ev) {
    const key = keyName(ev);
    if (!key || hwnd === undefined || hwnd === null) return;
    act({ kind: "input", action: "key", window: hwnd, key,
          ctrl: ev.ctrlKey, shift: ev.shiftKey, alt: ev.altKey });
  }

  document.addEventListener("keydown", (ev) => {
    if (sim.contains(ev.target) || questions.contains(ev.target)) return;
    // Enter or Space on a focused button presses that button, as on the station's own screen.
    const button = ev.target.closest && ev.target.closest("button.ctl");
    if (button && desk.contains(button) && (ev.key === "Enter" || ev.key === " ")) {
      ev.preventDefault();
      if (!button.disabled && !ev.repeat) send(button, "click");
      return;
    }
    const typing = ev.target.tagName === "INPUT" || ev.target.tagName === "TEXTAREA";
    const key = keyName(ev);
    if (!key || (typing && !/^F\d|Esc|Enter/.test(key) && !ev.ctrlKey)) return;
    if (ev.key === "Tab") return;
    ev.preventDefault();
    sendKey(activeWindow, ev);
  });

  login().then(connect);
})();
