"use strict";
// The production page: parts marked from the control bar appear in its table, the filters and
// the search by marked text narrow it, and "Export CSV" downloads what the filters pick.
//   node production_test.cjs STATION_BINARY OUTPUT_DIR
const { chromium } = require("playwright-core");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const assert = require("node:assert/strict");
const shared = require("./station.cjs");
const { kStepMs, startStation, pageAct, launchChromium, reportFailure, closeAndStop } = shared;

const [station, outDir] = process.argv.slice(2);
shared.station = station;

const bar = '[data-class="CDlgMarkMcd"]';
const statusWindow = '[data-class="CDlgMarkStatus"]';

// One run of the control bar, to its end: the first card counted one more part and the
// status window is gone.
async function markOnce(page) {
  const countOf = () => page.evaluate(() =>
    window.markuiConsole.state.panels.simulator.cards[0].count);
  const before = await countOf();
  await page.locator(`${bar} [data-name="IDC_BUTTON_MARK"]`).click();
  await page.waitForFunction((n) =>
    window.markuiConsole.state.panels.simulator.cards[0].count > n, before);
  await page.locator(statusWindow).waitFor({ state: "detached" });
}

// The runs moved the serial numbers: saved, so the station stops without asking.
async function saveDocuments(page) {
  const docs = await page.evaluate(() => window.markuiConsole.state.panels.document.docs);
  for (const d of docs.filter((d) => d.modified)) {
    assert.deepEqual(await pageAct(page, { kind: "panel", panel: "document", action: "save",
                                           path: d.path }), { ok: true });
  }
  await page.waitForFunction(() =>
    window.markuiConsole.state.panels.document.docs.every((d) => !d.modified));
}

const rows = (page) => page.locator("#records tbody tr");

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "markui-production-"));
  const run = startStation(path.join(scratch, "station"),
                           ["--lang", "en", "--station-name", "line-7"]);
  let context = null;
  try {
    const where = await run.address;
    context = await launchChromium(chromium, path.join(scratch, "profile"));
    const page = context.pages()[0] || (await context.newPage());
    page.setDefaultTimeout(kStepMs);
    await page.goto(where.url);
    await page.waitForFunction(() => window.markuiConsole && window.markuiConsole.connected);
    await page.waitForFunction(() => document.title.includes("line-7"));
    await page.locator(bar).waitFor();
    for (let i = 0; i < 3; i++) await markOnce(page);
    await saveDocuments(page);

    await page.locator("#production-link").click();
    await page.waitForURL(/\/production\.html$/);
    await rows(page).nth(2).waitFor();
    assert.equal(await rows(page).count(), 3);
    assert.match(await page.title(), /line-7/);
    const texts = await rows(page).evaluateAll((trs) => trs.map((tr) => tr.cells[3].textContent));
    assert.ok(texts.every((t) => t.length > 0), "each record shows its marked text");

    // A part marked while the page is open appears without a reload.
    await page.goto(where.url.replace(/#code=.*/, ""));
    await page.waitForFunction(() => window.markuiConsole && window.markuiConsole.connected);
    await page.locator(bar).waitFor();
    await markOnce(page);
    await saveDocuments(page);
    await page.goBack();
    await page.waitForFunction(() => document.querySelectorAll("#records tbody tr").length === 4,
                               null, { timeout: kStepMs });

    // The search by marked text finds the one part.
    const serial = texts[1];
    await page.fill("#text", serial);
    await page.click("#apply");
    await page.waitForFunction(() => document.querySelectorAll("#records tbody tr").length === 1);
    assert.equal(await rows(page).first().locator("td").nth(3).textContent(), serial);
    // A result no run had shows nothing.
    await page.fill("#text", "");
    await page.selectOption("#result", "stopped");
    await page.waitForFunction(() => document.querySelectorAll("#records tbody tr").length === 0);
    assert.equal(await page.textContent("#summary"), "No records.");
    // A bad time says why.
    await page.selectOption("#result", "");
    await page.fill("#from", "yesterday");
    await page.click("#apply");
    await page.waitForFunction(() => document.getElementById("status").textContent.includes("from"));
    await page.fill("#from", "");

    // The export downloads what the filter picks.
    await page.fill("#text", serial);
    await page.click("#apply");
    await page.waitForFunction(() => document.querySelectorAll("#records tbody tr").length === 1);
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#csv")]);
    const file = path.join(scratch, "export.csv");
    await download.saveAs(file);
    const lines = fs.readFileSync(file, "utf8").trim().split("\r\n");
    assert.equal(lines.length, 2, lines.join("\n"));
    assert.match(lines[0], /^id,seq,station,/);
    assert.ok(lines[1].includes(serial) && lines[1].includes("line-7"), lines[1]);
  } catch (e) {
    await reportFailure(e, run, context, path.join(outDir, "production-failed.png"));
  } finally {
    await closeAndStop(context, run);
  }
  fs.rmSync(scratch, { recursive: true, force: true });
  if (process.exitCode !== 1) console.log("production page test: passed");
}

main();
