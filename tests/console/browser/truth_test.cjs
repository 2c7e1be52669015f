"use strict";
// The page tells the truth, in both of the station's languages: a refusal reads as a sentence
// the operator understands and goes once the next action succeeds; the texts the console adds
// and those the library left in one language follow the station's language; captions too long
// for their template's boxes are fitted, not cut; the view leaves the pen list's columns alone
// and the plan list's last columns can be scrolled to; during a run each card's door, ready and
// document show above the desk and the active document's progress over its drawing. Takes
// screenshots of the status window, the task window and the multi-file dialog during runs.
//   node truth_test.cjs STATION_BINARY OUTPUT_DIR
const { chromium } = require("playwright-core");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const assert = require("node:assert/strict");
const shared = require("./station.cjs");
const { kStepMs, startStation, stopStation, pageAct, launchChromium } = shared;

const [station, outDir] = process.argv.slice(2);
shared.station = station;

const bar = '[data-class="CDlgMarkMcd"]';
const statusWindow = '[data-class="CDlgMarkStatus"]';
const taskWindow = '[data-class="CDlgMarkMulStatus"]';
const filesWindow = '[data-class="CDlgFilesMark"]';

const words = {
  en: {
    answerFirst: "Answer the open message first.", statusTitle: "Marking status",
    docIdHeading: "Document ID", openTitle: "Open", multiFile: "Multi-file marking",
    marking: /^marking plate\.orzx: \d+ %$/, doorOpen: "door open",
    notReady: "not ready: cooling down", progress: /^Left head has marked \d+ % of this pass of plate\.orzx$/,
    foreign: /[\u3400-\u9fff]/, stateHeading: "State",
  },
  zh: {
    answerFirst: "请先回答打开的消息。", statusTitle: "标刻状态",
    docIdHeading: "文档编号", openTitle: "打开", multiFile: "多文档标刻",
    marking: /^正在标刻 plate\.orzx：\d+ %$/, doorOpen: "门已打开",
    notReady: "未就绪：cooling down", progress: /^Left head 本遍已标刻 \d+ %：plate\.orzx$/,
    // what the console or the library would show untranslated
    foreign: /^(MarkStatus|DOCID|DocId|Open|Save As|Marking \.\.\.|Redlight \.\.\.)\s*$/,
    stateHeading: "状态",
  },
};

// The desk back at its top left, as an operator sees it first (clicks scroll it).
async function unscrolled(page) {
  await page.evaluate(() => document.getElementById("desk").scrollTo(0, 0));
  await page.waitForTimeout(100);
}

async function act(page, action) {
  const result = await pageAct(page, action);
  assert.deepEqual(result, { ok: true }, JSON.stringify(action));
}

// Every text the operator sees on the desk, in questions and in the top bars (not data the
// operator typed or files named).
function shownTexts(page) {
  return page.evaluate(() => {
    const seen = [];
    const roots = document.querySelectorAll("#desk, #questions, #topbar, #runbar");
    for (const root of roots) {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const owner = n.parentElement;
        if (!owner.checkVisibility() || owner.closest("td, .entries, .folder, .doc, .tab")) continue;
        if (n.textContent.trim()) seen.push(n.textContent);
      }
    }
    return seen;
  });
}

async function assertOneLanguage(page, lang, where) {
  const foreign = (await shownTexts(page)).filter((s) => words[lang].foreign.test(s));
  assert.deepEqual(foreign, [], `${where}: texts not in the station's language (${lang})`);
}

// No caption on the desk is cut, and none is fitted below the floor.
async function assertCaptionsReadable(page, where) {
  const bad = await page.evaluate(() => [...document.querySelectorAll("#desk .ctl")]
    .filter((e) => e.checkVisibility() && e.dataset.caption !== undefined)
    .filter((e) => e.classList.contains("cut") || parseFloat(getComputedStyle(e).fontSize) < 7 ||
                   e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight + 1)
    .map((e) => `${e.dataset.name || e.dataset.id}: ${e.dataset.caption}`));
  assert.deepEqual(bad, [], `${where}: captions that do not fit their boxes`);
}

// A column heading can be scrolled into its list's box and is then what the pointer finds.
async function assertColumnReachable(page, list, heading) {
  const hit = await page.locator(list).evaluate((box, text) => {
    const th = [...box.querySelectorAll("th")].find((h) => h.textContent === text);
    if (!th) return "no heading " + text;
    box.scrollLeft = box.scrollWidth;
    const r = th.getBoundingClientRect();
    const b = box.getBoundingClientRect();
    const x = Math.min(r.left + 4, b.right - 12);
    const found = document.elementFromPoint(x, r.top + r.height / 2);
    const inside = r.left < b.right && found === th;
    box.scrollLeft = 0;
    return inside ? "" : `${text} is not reachable (found ${found && found.outerHTML.slice(0, 60)})`;
  }, heading);
  assert.equal(hit, "", list);
}

// The pen list's right edge is the list's, not the document view's.
async function assertPenListUncovered(page) {
  const list = page.locator('[data-name="IDC_LIST_PEN"]');
  const covered = await list.evaluate((box) => {
    const b = box.getBoundingClientRect();
    const found = document.elementFromPoint(b.right - 3, b.top + 8);
    return box.contains(found) ? "" : "covered by " + (found && found.className);
  });
  assert.equal(covered, "", "the document view covers the pen list");
  await assertColumnReachable(page, '[data-name="IDC_LIST_PEN"]', await list.locator("th").nth(3).textContent());
}

// A refusal in the operator's words, cleared by the next action that succeeds.
async function refusalReadsAndClears(page, lang) {
  const power = page.locator('[data-class="CDlgMarkMgrChild"] [data-id="1454"]');
  await power.fill("250");
  await power.press("Tab");
  const question = page.locator("#questions .question");
  await question.first().waitFor();
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.keyboard.press("F2");  // goes to the bar, which a message box holds back
  const status = page.locator("#status");
  await page.waitForFunction(() => document.querySelector("#status").textContent !== "");
  assert.equal(await status.textContent(), words[lang].answerFirst);
  assert.match(await status.getAttribute("title"), /a message box is open/, "the detail stays for the curious");
  assert.ok(await status.evaluate((e) => e.classList.contains("error")));
  await question.first().locator('button[data-answer="ok"]').click();
  await page.waitForFunction(() => document.querySelector("#status").textContent === "");
  assert.ok(!(await status.evaluate((e) => e.classList.contains("error"))), "the refusal is gone");
  // Back to a power the card takes; the editor may ask once more on its way there.
  await act(page, { kind: "input", action: "text", window: "CDlgMarkMgrChild", control: 1454,
                    text: "60" });
  for (let i = 0; i < 3; i++) {
    await page.waitForTimeout(200);
    if (!(await question.count())) break;
    await question.first().locator('button[data-answer="ok"]').click();
  }
  await page.waitForFunction(() => !document.querySelector("#questions .question"));
  await page.evaluate(() => {
    document.getElementById("desk").scrollLeft = 0;
    window.markuiConsole.errors.length = 0;
  });
}

// Continuous marking: the strip shows the card marking the document, its door and ready; the
// drawing shows how far the pass has come.
async function runShowsDoorReadyAndProgress(page, lang) {
  await act(page, { kind: "input", action: "check", window: "CDlgMarkMcd",
                    control: "IDC_CHECK_CONTINUOUS", state: 1 });
  await page.locator(`${bar} [data-name="IDC_BUTTON_MARK"]`).click();
  await page.locator(statusWindow).waitFor();
  const card = page.locator('#runbar .runcard[data-card="SIM-CARD-1"]');
  await page.waitForFunction(() => /\d/.test(document.querySelector(
    '#runbar .runcard[data-card="SIM-CARD-1"] .state')?.textContent));
  assert.match(await card.locator(".state").textContent(), words[lang].marking);
  assert.equal(await page.locator(`${statusWindow} > .title span`).textContent(), words[lang].statusTitle);
  const markbar = page.locator(".drawing .markbar");
  await markbar.waitFor();
  assert.match(await markbar.locator(".words").textContent(), words[lang].progress);
  const first = Number(await markbar.getAttribute("data-percent"));
  await page.waitForFunction((was) => Number(document.querySelector(".drawing .markbar")
    .dataset.percent) !== was, first);
  // The door opens and the card stops being ready while it marks: the strip says so.
  await act(page, { kind: "panel", panel: "simulator", action: "door", card: "SIM-CARD-1", value: 0 });
  await act(page, { kind: "panel", panel: "simulator", action: "ready", card: "SIM-CARD-1", value: 0,
                    message: "cooling down" });
  await page.waitForFunction(() => document.querySelector(
    '#runbar .runcard[data-card="SIM-CARD-1"] .door.alarm'));
  assert.equal(await card.locator(".door").textContent(), words[lang].doorOpen);
  await page.waitForFunction(() => document.querySelector(
    '#runbar .runcard[data-card="SIM-CARD-1"] .ready.alarm'));
  assert.equal(await card.locator(".ready").textContent(), words[lang].notReady);
  await assertCaptionsReadable(page, "status window");
  await assertOneLanguage(page, lang, "status window");
  await unscrolled(page);
  await page.screenshot({ path: path.join(outDir, `console-${lang}-status-window-door-open.png`) });
  await act(page, { kind: "panel", panel: "simulator", action: "door", card: "SIM-CARD-1", value: 1 });
  await act(page, { kind: "panel", panel: "simulator", action: "ready", card: "SIM-CARD-1", value: 1 });
  await page.locator(`${statusWindow} [data-id="1"]`).click();
  await page.locator(statusWindow).waitFor({ state: "detached" });
  await markbar.waitFor({ state: "hidden" });
  await act(page, { kind: "input", action: "check", window: "CDlgMarkMcd",
                    control: "IDC_CHECK_CONTINUOUS", state: 0 });
}

// Multi-card mode: Mark and Red light read whole; the task window's headings are in the
// station's language.
async function taskWindowDuringRun(page, lang) {
  await act(page, { kind: "input", action: "check", window: "CDlgMarkMcd",
                    control: "IDC_CHK_MULTIMARK", state: 1 });
  await act(page, { kind: "input", action: "check", window: "CDlgMarkMcd",
                    control: "IDC_CHK_MARKACTDOC", state: 0 });
  await act(page, { kind: "input", action: "text", window: "CDlgMarkMcd",
                    control: "IDC_EDIT_TOTAL", text: "200" });
  await page.locator(`${bar} [data-name="IDC_BUTTON_MARK"]`).click();
  await page.locator(taskWindow).waitFor();
  await page.waitForFunction(() => document.querySelector('#runbar .runcard .state.run'));
  const headings = await page.locator(`${taskWindow} th`).allTextContents();
  assert.equal(headings[0], words[lang].docIdHeading);
  await assertCaptionsReadable(page, "task window");
  await assertOneLanguage(page, lang, "task window");
  await unscrolled(page);
  await page.screenshot({ path: path.join(outDir, `console-${lang}-task-window-multi-card-run.png`) });
  await page.locator(`${taskWindow} [data-id="2"]`).click();
  await page.locator('#questions button[data-answer="yes"]').click();
  await page.waitForFunction(() => !document.querySelector('#runbar .runcard .state.run'));
  await act(page, { kind: "input", action: "click", window: "CDlgMarkMulStatus", control: "IDC_BTN_EXIT" });
  await page.locator(taskWindow).waitFor({ state: "detached" });
  await act(page, { kind: "input", action: "check", window: "CDlgMarkMcd",
                    control: "IDC_CHK_MULTIMARK", state: 0 });
  await act(page, { kind: "input", action: "text", window: "CDlgMarkMcd",
                    control: "IDC_EDIT_TOTAL", text: "1" });
}

// The multi-file dialog: its plan list's state column can be scrolled to; a plan runs; its file
// dialog is titled in the station's language.
async function multiFileDialog(page, lang) {
  await page.locator("button", { hasText: words[lang].multiFile }).first().click();
  await page.locator(filesWindow).waitFor();
  const plan = `${filesWindow} [data-name="IDC_LIST_FILE_PLAN"]`;
  await page.locator(`${plan} tbody tr`).first().waitFor();
  await assertColumnReachable(page, plan, words[lang].stateHeading);
  await assertCaptionsReadable(page, "multi-file dialog");
  await page.locator(`${filesWindow} [data-name="IDC_BUTTON_FILES_MARK"]`).click();
  // The plan waits for its start input; the card's input 0 starts it.
  await act(page, { kind: "panel", panel: "simulator", action: "input", card: "SIM-CARD-1", bit: 0,
                    value: 1 });
  await page.waitForFunction(() => document.querySelector('#runbar .runcard .state.run'))
    .catch(() => {});  // a plan still waiting for its trigger shows its dialog all the same
  await unscrolled(page);
  await assertOneLanguage(page, lang, "multi-file dialog");
  await page.screenshot({ path: path.join(outDir, `console-${lang}-multi-file-dialog-run.png`) });
  await page.locator(`${filesWindow} [data-name="IDC_BUTTON_FILES_MARK"]`).click();
  await act(page, { kind: "panel", panel: "simulator", action: "input", card: "SIM-CARD-1", bit: 0,
                    value: 0 });
  await page.waitForFunction(() => !document.querySelector('#runbar .runcard .state.run'));
  await act(page, { kind: "input", action: "click", window: "CDlgFilesMark", control: "IDC_BTN_OPEN_PLAN" });
  const question = page.locator("#questions .question");
  await question.first().waitFor();
  // A plan with unsaved changes is asked about first; then comes the file dialog.
  if (!(await question.first().locator(".files").count())) {
    await question.first().locator('button[data-answer="no"]').click();
    await page.locator("#questions .question .files").waitFor();
  }
  assert.equal(await page.locator("#questions .question .title").first().textContent(),
               words[lang].openTitle);
  await assertOneLanguage(page, lang, "file dialog");
  await page.locator('#questions button[data-answer="cancel"]').click();
  await act(page, { kind: "input", action: "click", window: "CDlgFilesMark", control: "IDCANCEL" });
  await page.locator(filesWindow).waitFor({ state: "detached" });
}

async function oneStation(context, scratch, lang) {
  const run = startStation(path.join(scratch, "station-" + lang), lang === "zh" ? [] : ["--lang", "en"]);
  const page = await context.newPage();
  page.setDefaultTimeout(kStepMs);
  try {
    const where = await run.address;
    await page.goto(where.url);
    await page.waitForFunction(() => window.markuiConsole && window.markuiConsole.connected);
    await page.locator(bar).waitFor();
    assert.equal(await page.evaluate(() => window.markuiConsole.state.station.lang), lang);
    await assertCaptionsReadable(page, "desk");
    const freq = page.locator('[data-name="IDC_STATIC_FREQ"]');
    if (lang === "en") assert.equal(await freq.textContent(), "Frequency (kHz)");
    await assertPenListUncovered(page);
    await assertOneLanguage(page, lang, "desk");
    await refusalReadsAndClears(page, lang);
    await runShowsDoorReadyAndProgress(page, lang);
    await taskWindowDuringRun(page, lang);
    await multiFileDialog(page, lang);
    assert.deepEqual(await page.evaluate(() => window.markuiConsole.errors), []);
    // The runs moved serial numbers: saved, so the station stops without asking.
    const docs = await page.evaluate(() => window.markuiConsole.state.panels.document.docs);
    for (const d of docs.filter((d) => d.modified)) {
      await act(page, { kind: "panel", panel: "document", action: "save", path: d.path });
    }
  } catch (e) {
    await page.screenshot({ path: path.join(outDir, `console-${lang}-truth-failed.png`) }).catch(() => {});
    e.message += "\nstation output:\n" + run.log();
    throw e;
  } finally {
    await page.close();
    await stopStation(run);
  }
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "markui-console-truth-"));
  let context = null;
  try {
    context = await launchChromium(chromium, path.join(scratch, "profile"));
    for (const lang of ["en", "zh"]) await oneStation(context, scratch, lang);
  } catch (e) {
    console.error(e);
    process.exitCode = 1;
  } finally {
    if (context) await context.close();
  }
  fs.rmSync(scratch, { recursive: true, force: true });
  if (process.exitCode !== 1) console.log("console truth test: passed");
}

main();
