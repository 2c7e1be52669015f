"use strict";
// Drives the station's console in Debian's chromium, headless: starts markui-station on a free
// port, checks that foreign requests are refused, loads the page (which takes the token out of
// its address and history, sets no cookie and runs no inline script), sees that another server
// on 127.0.0.1 receives nothing of the console, sees bidirectional controls of names spelled
// out, sees the pen panel's rows, clicks a row,
// answers a message box, sees a simulated card's change arrive, marks from the control bar
// (status window, part counter), downloads into a card from the bar's offline dialog (progress
// bar), names controls as scenarios do,
// saves a document, stops the station with unsaved changes from the terminal and sees the page
// wait greyed for it; then checks that a station started without --lang speaks its
// configuration's language, page included, and opens the address a station on the IPv6
// loopback prints.
//   node console_test.cjs STATION_BINARY OUTPUT_DIR
const { chromium } = require("playwright-core");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const assert = require("node:assert/strict");
const http = require("node:http");

const shared = require("./station.cjs");
const { kStepMs, startStation, stopStation, pageAct, launchChromium, reportFailure,
        closeAndStop } = shared;

const [station, outDir] = process.argv.slice(2);
shared.station = station;

// The pen editor's "Pen name" button opens the pen name dialog; its OK renames the pen and
// leaves the active document with unsaved changes. Both are named as a scenario names them.
async function renamePen(page) {
  const opened = await pageAct(page, { kind: "input", action: "click", window: "CDlgMarkMgrChild",
                                       control: "IDC_BTN_PEN_NAME" });
  assert.deepEqual(opened, { ok: true });
  await page.locator('[data-class="CDlgParaName"] [data-name="IDOK"]').click();
  await page.locator(".active .modified").waitFor();
}

// Names, cut captions, unsaved documents, the simulator's cards.
async function checkNewcomerSights(page) {
  // The pointer shows a control's resource name and id; a caption too long for its
  // rectangle is fitted into it whole ("Frequency (kHz)" in a smaller font), not cut.
  const speed = page.locator('[data-class="CDlgMarkMgrChild"] [data-name="IDC_EDIT_SPEED"]');
  assert.equal(await speed.getAttribute("title"), "IDC_EDIT_SPEED · 1098");
  const freq = page.locator('[data-name="IDC_STATIC_FREQ"]');
  assert.ok(await freq.evaluate((e) => e.classList.contains("fitted") && !e.classList.contains("cut")),
            "the label is fitted, not cut");
  assert.equal(await freq.textContent(), "Frequency (kHz)");
  assert.equal(await freq.getAttribute("title"), "IDC_STATIC_FREQ · 1288");
  const pen = page.locator('[data-name="IDC_STATIC_PEN_NO"]');
  assert.equal(await pen.getAttribute("title"), "IDC_STATIC_PEN_NO · 1010");

  // A name that names nothing is refused with a sentence.
  assert.deepEqual(
    await pageAct(page, { kind: "input", action: "click", window: "CDlgMarkMgrChild",
                          control: "Remove all" }),
    { ok: false, error: "no control Remove all in CDlgMarkMgrChild" });

  // Input by resource name goes where the name says.
  assert.deepEqual(await pageAct(page, { kind: "input", action: "text", window: "CDlgMarkMgr",
                                         control: "IDC_EDIT_MACHINE_COUNT", text: "2" }),
                   { ok: true });
  await page.waitForFunction(
    () => document.querySelector('[data-name="IDC_EDIT_MACHINE_COUNT"]')?.value === "2");

  // Unsaved changes show in the top bar and the document's tab; Save saves them.
  await renamePen(page);
  assert.match(await page.locator(".drawing .tab.active").textContent(), /^plate\.orzx \*$/);
  await page.locator(".active .save").click();
  await page.locator(".active .saved").waitFor();
  assert.match(await page.locator(".active .device").textContent(), /SIM-CARD-1 \(Left head\)/);

  // Every input is the operator's to switch; outputs are lamps, not buttons; the card type
  // says what it can do.
  const card = page.locator("#sim section.card").nth(1);
  assert.equal(await card.locator(".inputs button.bit").count(), 16);
  assert.equal(await card.locator(".outputs .lamp").count(), 16);
  assert.equal(await card.locator(".outputs button").count(), 0);
  assert.equal(await card.locator(".type").textContent(),
               "card type 6: offline mode switched off on this card");

  // The reason for not being ready stays while ready is switched on and off again.
  const reason = card.locator("input.message");
  await reason.fill("cooling down");
  await reason.press("Tab");
  const ready = card.locator(".toggle", { hasText: "ready" }).locator("input");
  await ready.uncheck();
  await page.waitForFunction(() => window.markuiConsole.state.panels.simulator.cards[1].ready === false);
  await ready.check();
  await page.waitForFunction(() => window.markuiConsole.state.panels.simulator.cards[1].ready === true);
  await ready.uncheck();
  await page.waitForFunction(() => window.markuiConsole.state.panels.simulator.cards[1].ready === false);
  assert.equal(await reason.inputValue(), "cooling down");
  assert.equal(await page.evaluate(() => window.markuiConsole.state.panels.simulator.cards[1].message),
               "cooling down");

  // A time scale that is no number is refused in a sentence by the page; the station takes
  // only a number there, not text that might read as one.
  const scale = page.locator("#sim input.timescale");
  await scale.fill("fast");
  await scale.press("Tab");
  assert.equal(await page.locator("#status").textContent(),
               "The time scale is a number above 0 and at most 100, such as 1 or 0.5.");
  assert.deepEqual(
    await pageAct(page, { kind: "panel", panel: "simulator", action: "timescale", value: "1,5" }),
    { ok: false, error: "field \"value\" takes a number" });
  await page.evaluate(() => { window.markuiConsole.errors.length = 0; });

  // Left unsaved for the stop at the end.
  await renamePen(page);
}

// The bar's offline button opens the offline dialog; a download at full time scale moves its
// progress bar in the page until the card has the data.
async function downloadOffline(page, bar) {
  const scale = await page.evaluate(() => window.markuiConsole.state.panels.simulator.timeScale);
  assert.deepEqual(await pageAct(page, { kind: "panel", panel: "simulator", action: "timescale",
                                         value: 1 }), { ok: true });
  await page.locator(`${bar} [data-id="30042"]`).click();
  const dialog = '[data-class="CDlgOffline"]';
  await page.locator(dialog).waitFor();
  await page.locator(`${dialog} [data-id="1331"]`).click();
  const fill = `${dialog} [data-id="1334"] .fill`;
  await page.waitForFunction((sel) => {
    const width = parseFloat(document.querySelector(sel)?.style.width);
    return width > 0 && width < 100;
  }, fill);
  await page.screenshot({ path: path.join(outDir, "console-download.png") });
  const question = page.locator("#questions .question");
  await question.first().waitFor();
  assert.equal(await page.locator(fill).evaluate((e) => e.style.width), "100%");
  await question.first().locator('button[data-answer="ok"]').click();
  await page.locator(`${dialog} [data-id="1"]:not(.disabled)`).click();
  await page.locator(dialog).waitFor({ state: "detached" });
  assert.deepEqual(await pageAct(page, { kind: "panel", panel: "simulator", action: "timescale",
                                         value: scale }), { ok: true });
}

// Ctrl+C with unsaved changes asks in the page; Cancel keeps the station running and the next
// Ctrl+C asks again; No stops it. The page then waits greyed, without a network error.
async function stopWithUnsavedChanges(page, run) {
  const question = page.locator("#questions .question");
  run.child.kill("SIGINT");
  await question.first().waitFor();
  assert.equal(await question.first().locator(".text").textContent(), "Save changes to plate.orzx?");
  await run.printed(/answer in the console/);
  await question.first().locator('button[data-answer="cancel"]').click();
  await run.printed(/the station keeps running/);
  run.child.kill("SIGINT");
  await page.waitForFunction(() => document.querySelectorAll("#questions .question").length === 1);
  await question.first().locator('button[data-answer="no"]').click();
  assert.equal(await run.exited, 0, "the station stops cleanly");
  await page.waitForFunction(() => document.body.classList.contains("offline"));
  assert.equal(await page.locator("#conn").textContent(), "reconnecting…");
  assert.ok(await page.evaluate(() => document.body.inert), "the controls take no input");
  assert.match(await page.locator("#status").textContent(), /^The station does not answer\./);
  assert.ok(await page.locator("#questions").evaluate((e) => e.hidden),
            "no question is left that nobody can answer");
}

// A station started without --lang speaks the sample configuration's language (Chinese), and
// so does the page's own text.
async function checkConfiguredLanguage(context, scratch) {
  const run = startStation(path.join(scratch, "station-zh"), []);
  try {
    const where = await run.address;
    const page = await context.newPage();
    page.setDefaultTimeout(kStepMs);
    await page.goto(where.url);
    await page.waitForFunction(() => window.markuiConsole && window.markuiConsole.connected);
    assert.equal(await page.evaluate(() => window.markuiConsole.state.station.lang), "zh");
    assert.equal(await page.locator("#conn").textContent(), "已连接");
    assert.equal(await page.locator("#sim h2").textContent(), "模拟器");
    assert.equal(await page.locator("#sim section.card .type").first().textContent(),
                 "卡类型 8：可脱机打标");
    await page.close();
  } finally {
    run.child.kill("SIGTERM");
    assert.equal(await run.exited, 0, "the second station stops cleanly");
  }
}

async function checkRefusals({ port, token }) {
  const base = `http://127.0.0.1:${port}`;
  const cases = [
    { what: "wrong token", url: `${base}/?token=0000`, init: {} },
    { what: "stream without token", url: `${base}/events`, init: {} },
    { what: "ticket without token", url: `${base}/ticket`, init: { method: "POST" } },
    {
      what: "action without token",
      url: `${base}/act`,
      init: { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" },
    },
    {
      what: "foreign origin",
      url: `${base}/act`,
      init: {
        method: "POST",
        headers: { "X-Markui-Token": token, Origin: "http://evil.example",
                   "Content-Type": "application/json" },
        body: JSON.stringify({ kind: "panel", panel: "simulator", action: "timescale", value: 1 }),
      },
    },
  ];
  for (const c of cases) {
    const res = await fetch(c.url, c.init);
    assert.equal(res.status, 403, `${c.what} must be refused`);
  }
  // The page holds nothing of the station and sets no cookie; scripts keep the header and the
  // query.
  const page = await fetch(`${base}/`, { redirect: "manual" });
  assert.equal(page.status, 200, "the page needs no token");
  assert.equal(page.headers.get("set-cookie"), null, "the page sets a cookie");
  const byHeader = await fetch(`${base}/`, { headers: { "X-Markui-Token": token } });
  assert.equal(byHeader.status, 200, "a script's header carries the token");
  const stream = new AbortController();
  const byQuery = await fetch(`${base}/events?token=${token}`, { signal: stream.signal });
  assert.equal(byQuery.status, 200, "a script's query carries the token");
  stream.abort();
}

// Cookies do not tell ports apart: another web server on 127.0.0.1 that the operator opens in
// the same browser must receive nothing of the console.
async function checkOtherServerSeesNoCredential(context, token) {
  const seen = [];
  const other = http.createServer((req, res) => {
    seen.push(JSON.stringify(req.headers) + " " + req.url);
    res.end("<!doctype html><title>other</title>");
  });
  await new Promise((resolve) => other.listen(0, "127.0.0.1", resolve));
  try {
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${other.address().port}/`);
    await page.evaluate(() => fetch("/probe", { credentials: "include" }));
    await page.close();
  } finally {
    other.close();
  }
  assert.ok(seen.length >= 2, "the other server saw no request");
  for (const request of seen) {
    assert.ok(!request.includes(token), `another server received the token: ${request}`);
  }
  assert.deepEqual(await context.cookies("http://127.0.0.1/"), [], "the console left a cookie");
}

// Bidirectional controls in a name reorder what follows: "new\u202Egpj.mfa" would read as
// "newafm.jpg". The page spells them out in a file dialog and in a card's alias; the answer
// still names the file itself. The page is served a stream of a station with such names.
async function checkBidiControlsShown(context, { port }) {
  const trick = "new\u202Egpj.mfa";
  const shown = "new⟨U+202E⟩gpj.mfa";
  const state = {
    station: { title: "markui station", lang: "en" },
    windows: {},
    questions: { 1: { id: 1, order: 1, kind: "file", save: false, caption: "Open", name: "",
                      filters: [], folder: "", entries: [{ name: trick, dir: false }] } },
    panels: { simulator: { cards: [{ id: "CARD-A", alias: "laser\u2067 1\u2069", inputs: 0,
                                     outputs: 0, state: "idle" }] } },
  };
  const page = await context.newPage();
  page.setDefaultTimeout(kStepMs);
  const answers = [];
  // A stream that sends the snapshot and stays open.
  await page.addInitScript((snapshot) => {
    window.EventSource = class {
      constructor() {
        this.listeners = {};
        setTimeout(() => this.listeners.snapshot({ data: snapshot }), 0);
      }
      addEventListener(name, listener) { this.listeners[name] = listener; }
      close() {}
    };
  }, JSON.stringify({ seq: 1, state }));
  await page.route("**/ticket", (route) => route.fulfill({
    status: 200, contentType: "application/json", body: '{"ticket":"t"}' }));
  await page.route("**/act", (route) => {
    answers.push(JSON.parse(route.request().postData()));
    route.fulfill({ status: 200, contentType: "application/json", body: '{"ok":true}' });
  });
  await page.goto(`http://127.0.0.1:${port}/`);
  const entry = page.locator("#questions li.file");
  await entry.waitFor();
  assert.equal(await entry.textContent(), shown);
  await entry.click();
  assert.equal(await page.locator("#questions input.name").inputValue(), shown);
  assert.equal(await page.locator("#sim section.card h3").first().textContent(),
               "laser⟨U+2067⟩ 1⟨U+2069⟩ (CARD-A)");
  await page.locator('#questions [data-answer="ok"]').click();
  for (let i = 0; i < 100 && answers.length === 0; i++) await page.waitForTimeout(20);
  assert.deepEqual(answers[0], { kind: "answer", question: 1, button: "ok", path: trick });
  await page.close();
}

// Neither the browser's history nor its session files keep the token of the printed address
// (the tab's own session storage holds it while the tab lives).
function checkProfileKeepsNoToken(profile, token) {
  const holding = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const where = path.join(dir, entry.name);
      if (entry.isDirectory()) {
        if (entry.name !== "Session Storage") walk(where);
      } else if (entry.isFile() && fs.readFileSync(where).includes(token)) {
        holding.push(path.relative(profile, where));
      }
    }
  };
  walk(profile);
  assert.deepEqual(holding, [], "the browser profile keeps the token");
}

// The page's own files load under a policy that refuses inline scripts.
async function checkScriptPolicy(page, policyErrors) {
  assert.deepEqual(policyErrors, [], "the page's own files break its security policy");
  const inline = await page.evaluate(async () => {
    const violations = [];
    document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
    const script = document.createElement("script");
    script.textContent = "window.markuiInlineRan = true;";
    document.body.append(script);
    await new Promise((resolve) => setTimeout(resolve, 0));
    return { ran: window.markuiInlineRan === true, violations };
  });
  assert.equal(inline.ran, false, "an inline script ran");
  assert.ok(inline.violations.some((d) => d.startsWith("script-src")), JSON.stringify(inline));
}

// A station on the IPv6 loopback prints an address a browser can open.
async function checkIpv6Address(home) {
  const run = startStation(home, ["--lang", "en", "--listen", "::1"], "\\[::1\\]");
  try {
    const where = await run.address;
    const res = await fetch(where.url, { redirect: "manual" });
    assert.equal(res.status, 200, "the printed IPv6 address opens the page");
  } finally {
    const status = await stopStation(run);
    assert.equal(status, 0, `the IPv6 station did not stop cleanly:\n${run.log()}`);
  }
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "markui-console-"));
  const run = startStation(path.join(scratch, "station"));
  let context = null;
  let token = null;
  try {
    const where = await run.address;
    token = where.token;
    await checkRefusals(where);

    context = await launchChromium(chromium, path.join(scratch, "profile"));
    const page = context.pages()[0] || (await context.newPage());
    page.setDefaultTimeout(kStepMs);
    const policyErrors = [];
    page.on("console", (m) => {
      if (m.text().includes("Content Security Policy")) policyErrors.push(m.text());
    });
    await page.goto(where.url);
    await page.waitForFunction(() => window.markuiConsole && window.markuiConsole.connected);

    // The token left the address bar and the history entry; no cookie carries it.
    const bare = `http://127.0.0.1:${where.port}/`;
    assert.equal(page.url(), bare, "the address bar still shows the token");
    assert.deepEqual(await context.cookies(bare), [], "the page has a cookie");
    await checkOtherServerSeesNoCredential(context, where.token);
    await checkScriptPolicy(page, policyErrors);
    await checkBidiControlsShown(context, where);
    await page.reload();
    await page.waitForFunction(() => window.markuiConsole && window.markuiConsole.connected);

    const opened = await page.evaluate(() => window.markuiConsole.state.station.windows || []);
    const skipped = [];

    // The pen panel's rows, and a click on a row that the station answers by selecting it.
    if (opened.includes("CDlgMarkMgr")) {
      const penRows = page.locator('[data-class="CDlgMarkMgr"] [data-kind="ListView"] tbody tr');
      await penRows.first().waitFor();
      assert.ok((await penRows.count()) > 1, "the pen panel lists the pens");
      await penRows.nth(1).locator("td").first().click();
      await page.waitForFunction(
        () => document.querySelectorAll('[data-class="CDlgMarkMgr"] [data-kind="ListView"] tbody tr')[1]
                ?.classList.contains("selected"));
    } else {
      skipped.push("pen panel (not in this build)");
    }

    // A simulated card's change arrives: input 3 of the first card goes high.
    const card = page.locator("#sim section.card").first();
    await card.waitFor();
    const cardId = await card.getAttribute("data-card");
    await card.locator('button.bit[data-bit="3"]').click();
    await page.waitForFunction(
      () => document.querySelector('#sim section.card button.bit[data-bit="3"]')
              ?.classList.contains("on"));

    if (opened.includes("CDlgMarkMgr")) {
      await checkNewcomerSights(page);
    } else {
      skipped.push("names, cut captions and unsaved documents (no pen panel in this build)");
    }

    // Mark from the control bar: the status window follows the run while the part counter
    // rises, and closes when the card has marked the total.
    if (opened.includes("CDlgMarkMcd")) {
      const bar = '[data-class="CDlgMarkMcd"]';
      const total = page.locator(`${bar} [data-id="1088"]`);
      await total.fill("3");
      await total.press("Tab");
      const parts = page.locator(`${bar} [data-id="1089"]`);
      const before = Number(await parts.inputValue());
      await page.locator(`${bar} [data-id="1086"]`).click();
      const status = page.locator('[data-class="CDlgMarkStatus"]');
      await status.first().waitFor();
      await page.waitForFunction(
        ([sel, n]) => Number(document.querySelector(sel)?.value) > n,
        [`${bar} [data-id="1089"]`, before]);
      assert.ok(await status.count() > 0, "the status window is open while the counter rises");
      await page.screenshot({ path: path.join(outDir, "console-marking.png") });
      await status.first().waitFor({ state: "detached" });
      assert.equal(Number(await parts.inputValue()), before + 3, "the part counter shows the run");
      await downloadOffline(page, bar);
    } else {
      skipped.push("marking from the control bar (not in this build)");
    }

    // A message box appears in the page and is answered there: the pen editor refuses a
    // power the card cannot take.
    if (opened.includes("CDlgMarkMgr")) {
      const power = page.locator('[data-class="CDlgMarkMgrChild"] [data-id="1454"]');
      await power.fill("250");
      await power.press("Tab");
      const question = page.locator("#questions .question");
      await question.first().waitFor();
      const text = await question.first().locator(".text").textContent();
      assert.ok(text.length > 0, "the message box has a text");
      await page.screenshot({ path: path.join(outDir, "console-question.png") });
      await question.first().locator('button[data-answer="ok"]').click();
      await page.waitForFunction(() => document.querySelectorAll("#questions .question").length === 0);
    } else {
      skipped.push("message box from the pen editor (not in this build)");
    }

    await page.screenshot({ path: path.join(outDir, "console.png"), fullPage: true });
    assert.deepEqual(await page.evaluate(() => window.markuiConsole.errors), []);

    if (opened.includes("CDlgMarkMgr")) {
      await stopWithUnsavedChanges(page, run);
      await page.screenshot({ path: path.join(outDir, "console-stopped.png") });
      assert.deepEqual(await page.evaluate(() => window.markuiConsole.errors), []);
    }
    await checkConfiguredLanguage(context, scratch);
    for (const what of skipped) console.log("skipped: " + what);
  } catch (e) {
    await reportFailure(e, run, context, path.join(outDir, "console-failed.png"));
  } finally {
    await closeAndStop(context, run);
  }
  try {
    if (token) checkProfileKeepsNoToken(path.join(scratch, "profile"), token);
    await checkIpv6Address(path.join(scratch, "station-v6"));
  } catch (e) {
    console.error(e);
    process.exitCode = 1;
  }
  fs.rmSync(scratch, { recursive: true, force: true });
  if (process.exitCode !== 1) console.log("console browser test: 1 passed, 0 failed");
}

main();
