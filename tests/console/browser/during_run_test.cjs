"use strict";
// Clicks land while the station streams a run: real mouse presses held 30 to 200 ms (the
// pointer moved to the control's centre, pressed, held, released) on the status window's Stop
// during continuous marking, on the simulator's door box during that run, and on the task
// window's "Stop all" during a multi-card run; and Enter on a focused Stop. Every one must do
// what it says: a press that began on one element and ended on its replacement would be lost.
//   node during_run_test.cjs STATION_BINARY OUTPUT_DIR
const { chromium } = require("playwright-core");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const assert = require("node:assert/strict");
const shared = require("./station.cjs");
const { kStepMs, startStation, pageAct, launchChromium, reportFailure, closeAndStop } = shared;

const [station, outDir] = process.argv.slice(2);
shared.station = station;

const kHoldsMs = [30, 80, 200, 50, 120, 150];
const bar = '[data-class="CDlgMarkMcd"]';
const statusWindow = '[data-class="CDlgMarkStatus"]';
const taskWindow = '[data-class="CDlgMarkMulStatus"]';

async function act(page, action) {
  const result = await pageAct(page, action);
  assert.deepEqual(result, { ok: true }, JSON.stringify(action));
}

// A press as a hand makes it: to the centre, down, held, up.
async function hold(page, locator, ms) {
  await locator.scrollIntoViewIfNeeded();
  const box = await locator.boundingBox();
  assert.ok(box, "the control is not on screen");
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForTimeout(ms);
  await page.mouse.up();
}

// Waits until the page shows `count` more change numbers than now: the station is streaming.
async function waitForChanges(page, count) {
  const seq = await page.evaluate(() => window.markuiConsole.seq);
  await page.waitForFunction(([from, n]) => window.markuiConsole.seq >= from + n, [seq, count]);
}

// Starts continuous marking from the control bar; resolves once the status window follows it.
async function startContinuous(page) {
  await act(page, { kind: "input", action: "check", window: "CDlgMarkMcd",
                    control: "IDC_CHECK_CONTINUOUS", state: 1 });
  await page.locator(`${bar} [data-name="IDC_BUTTON_MARK"]`).click();
  await page.locator(statusWindow).waitFor();
  await waitForChanges(page, 10);
}

async function stopDuringContinuousMarking(page) {
  for (const ms of kHoldsMs) {
    await startContinuous(page);
    await hold(page, page.locator(`${statusWindow} [data-id="1"]`), ms);
    await page.locator(statusWindow).waitFor({ state: "detached", timeout: 5000 })
      .catch(() => assert.fail(`Stop held ${ms} ms did not end the run`));
  }
  // Enter on a focused Stop.
  for (let i = 0; i < 3; i++) {
    await startContinuous(page);
    await page.locator(`${statusWindow} [data-id="1"]`).focus();
    await waitForChanges(page, 5);
    await page.keyboard.press("Enter");
    await page.locator(statusWindow).waitFor({ state: "detached", timeout: 5000 })
      .catch(() => assert.fail("Enter on a focused Stop did not end the run"));
  }
}

// The second card's door box, held while the first card marks: every press switches it.
async function doorDuringRun(page) {
  await startContinuous(page);
  const card = page.locator("#sim section.card").nth(1);
  const door = card.locator(".toggle").first();
  const doorOf = () => page.evaluate(() => window.markuiConsole.state.panels.simulator.cards[1].door);
  for (const ms of kHoldsMs) {
    const before = await doorOf();
    await hold(page, door, ms);
    await page.waitForFunction((was) =>
      window.markuiConsole.state.panels.simulator.cards[1].door !== was, before, { timeout: 5000 })
      .catch(() => assert.fail(`the door box held ${ms} ms did not switch`));
    assert.equal(await door.locator("input").isChecked(), !before, "the box shows the door");
  }
  await page.screenshot({ path: path.join(outDir, "console-during-run.png") });
  await page.locator(`${statusWindow} [data-id="1"]`).click();
  await page.locator(statusWindow).waitFor({ state: "detached" });
  await act(page, { kind: "input", action: "check", window: "CDlgMarkMcd",
                    control: "IDC_CHECK_CONTINUOUS", state: 0 });
}

// A multi-card run long enough to be stopped: every document, a large total.
async function stopAllDuringMultiCardRun(page) {
  await act(page, { kind: "input", action: "check", window: "CDlgMarkMcd",
                    control: "IDC_CHK_MULTIMARK", state: 1 });
  await act(page, { kind: "input", action: "check", window: "CDlgMarkMcd",
                    control: "IDC_CHK_MARKACTDOC", state: 0 });
  await act(page, { kind: "input", action: "text", window: "CDlgMarkMcd",
                    control: "IDC_EDIT_TOTAL", text: "500" });
  const stopAll = page.locator(`${taskWindow} [data-id="2"]`);
  const message = `${taskWindow} [data-name="IDC_STATIC_MUL_STATUS"]`;
  for (const ms of kHoldsMs) {
    await page.locator(`${bar} [data-name="IDC_BUTTON_MARK"]`).click();
    await page.locator(taskWindow).waitFor();
    await page.waitForFunction(() => Object.values(window.markuiConsole.state.panels.simulator.cards)
      .some((c) => c.state === 2));
    await waitForChanges(page, 10);
    await hold(page, stopAll, ms);
    // Stop all asks first; the question is the sign the press landed.
    const question = page.locator("#questions .question");
    await question.first().waitFor({ timeout: 5000 })
      .catch(() => assert.fail(`Stop all held ${ms} ms was lost`));
    assert.equal(await question.first().locator(".text").textContent(),
                 "Stop marking on every device?");
    await question.first().locator('button[data-answer="yes"]').click();
    await page.waitForFunction(() => Object.values(window.markuiConsole.state.panels.simulator.cards)
      .every((c) => c.state !== 2 && c.state !== 1), null, { timeout: 5000 })
      .catch(() => assert.fail(`Stop all held ${ms} ms did not stop the cards`));
    // The run is over: the window is left for the next run.
    await act(page, { kind: "input", action: "click", window: "CDlgMarkMulStatus",
                      control: "IDC_BTN_EXIT" });
    await page.locator(taskWindow).waitFor({ state: "detached" });
    await page.locator(message).waitFor({ state: "detached" });
  }
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "markui-console-run-"));
  const run = startStation(path.join(scratch, "station"));
  let context = null;
  try {
    const where = await run.address;
    context = await launchChromium(chromium, path.join(scratch, "profile"));
    const page = context.pages()[0] || (await context.newPage());
    page.setDefaultTimeout(kStepMs);
    await page.goto(where.url);
    await page.waitForFunction(() => window.markuiConsole && window.markuiConsole.connected);
    await page.locator(bar).waitFor();
    await stopDuringContinuousMarking(page);
    await doorDuringRun(page);
    await stopAllDuringMultiCardRun(page);
    assert.deepEqual(await page.evaluate(() => window.markuiConsole.errors), []);
    // The runs moved the serial numbers: saved, so the station stops without asking.
    const docs = await page.evaluate(() => window.markuiConsole.state.panels.document.docs);
    for (const d of docs.filter((d) => d.modified)) {
      await act(page, { kind: "panel", panel: "document", action: "save", path: d.path });
    }
    await page.waitForFunction(() =>
      window.markuiConsole.state.panels.document.docs.every((d) => !d.modified));
  } catch (e) {
    await reportFailure(e, run, context, path.join(outDir, "console-run-failed.png"));
  } finally {
    await closeAndStop(context, run);
  }
  fs.rmSync(scratch, { recursive: true, force: true });
  if (process.exitCode !== 1) console.log("console during-run test: passed");
}

main();
