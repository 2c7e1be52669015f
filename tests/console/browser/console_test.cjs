"use strict";
// Drives the station's console in Debian's chromium, headless: starts markui-station on a free
// port, checks that foreign requests are refused, loads the page, sees the pen panel's rows,
// clicks a row, answers a message box, sees a simulated card's change arrive, marks from the
// control bar (status window, part counter) and saves a screenshot.
//   node console_test.cjs STATION_BINARY OUTPUT_DIR
const { chromium } = require("playwright-core");
const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const assert = require("node:assert/strict");

const [station, outDir] = process.argv.slice(2);
const kStepMs = 15000;

function chromiumPath() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch (_) {
      // try the next name
    }
  }
  throw new Error("no chromium on PATH (install Debian's chromium)");
}

// Starts the station and resolves with its address once it printed it.
function startStation(home) {
  const child = spawn(station, ["--home", home, "--port", "0", "--lang", "en"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const address = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the station printed no address:\n" + output)),
                             30000);
    const seen = (chunk) => {
      output += chunk;
      const found = output.match(/http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+)/);
      if (found) {
        clearTimeout(timer);
        resolve({ url: found[0], port: Number(found[1]), token: found[2] });
      }
    };
    child.stdout.on("data", seen);
    child.stderr.on("data", seen);
    child.on("exit", (code) => reject(new Error(`the station ended (${code}):\n${output}`)));
  });
  return { child, address, log: () => output };
}

async function checkRefusals({ port, token }) {
  const base = `http://127.0.0.1:${port}`;
  const cases = [
    { what: "no token", url: `${base}/`, init: {} },
    { what: "wrong token", url: `${base}/?token=0000`, init: {} },
    { what: "stream without token", url: `${base}/events`, init: {} },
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
  const own = await fetch(`${base}/?token=${token}`);
  assert.equal(own.status, 200, "the station's own page loads with the token");
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "markui-console-"));
  const run = startStation(path.join(scratch, "station"));
  let context = null;
  try {
    const where = await run.address;
    await checkRefusals(where);

    const args = ["--headless", "--disable-gpu", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run"];
    if (process.getuid && process.getuid() === 0) {
      args.push("--no-sandbox");  // chromium refuses to run as root inside its sandbox
    }
    context = await chromium.launchPersistentContext(path.join(scratch, "profile"), {
      executablePath: chromiumPath(),
      headless: true,
      args,
      viewport: { width: 1500, height: 900 },
    });
    const page = context.pages()[0] || (await context.newPage());
    page.setDefaultTimeout(kStepMs);
    await page.goto(where.url);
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
    for (const what of skipped) console.log("skipped: " + what);
    console.log("console browser test: 1 passed, 0 failed");
  } catch (e) {
    console.error(e);
    console.error("station output:\n" + run.log());
    if (context) {
      await context.pages()[0]?.screenshot({ path: path.join(outDir, "console-failed.png") })
        .catch(() => {});
    }
    process.exitCode = 1;
  } finally {
    if (context) await context.close();
    run.child.kill("SIGTERM");
    const status = await new Promise((resolve) => {
      if (run.child.exitCode !== null) return resolve(run.child.exitCode);
      const force = setTimeout(() => run.child.kill("SIGKILL"), 10000);
      run.child.on("exit", (code, signal) => {
        clearTimeout(force);
        resolve(signal ? signal : code);
      });
    });
    if (status !== 0) {
      console.error(`the station did not stop cleanly on SIGTERM (${status}):\n${run.log()}`);
      process.exitCode = 1;
    }
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main();
