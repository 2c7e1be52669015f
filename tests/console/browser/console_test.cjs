"use strict";
// Drives the station's console in Debian's chromium, headless: starts markui-station on a free
// port, checks that foreign requests are refused, loads the page (which trades the token in its
// address for a cookie and runs no inline script), sees the pen panel's rows, clicks a row,
// answers a message box, sees a simulated card's change arrive and saves a screenshot; then
// opens the address a station on the IPv6 loopback prints.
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
function startStation(home, extra = [], host = "127\\.0\\.0\\.1") {
  const child = spawn(station, ["--home", home, "--port", "0", "--lang", "en", ...extra], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const printed = new RegExp(`http://${host}:(\\d+)/\\?token=([0-9a-f]+)`);
  const address = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the station printed no address:\n" + output)),
                             30000);
    const seen = (chunk) => {
      output += chunk;
      const found = output.match(printed);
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

// Stops a station with SIGTERM; resolves with its exit code (or the signal that ended it).
function stopStation(run) {
  run.child.kill("SIGTERM");
  return new Promise((resolve) => {
    if (run.child.exitCode !== null) return resolve(run.child.exitCode);
    const force = setTimeout(() => run.child.kill("SIGKILL"), 10000);
    run.child.on("exit", (code, signal) => {
      clearTimeout(force);
      resolve(signal ? signal : code);
    });
  });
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
  // The printed address trades its token for the page's cookie; scripts keep the header and
  // the query.
  const first = await fetch(`${base}/?token=${token}`, { redirect: "manual" });
  assert.equal(first.status, 303, "the printed address redirects");
  assert.equal(first.headers.get("location"), "/");
  assert.match(first.headers.get("set-cookie"), /HttpOnly; SameSite=Strict; Path=\//);
  const byHeader = await fetch(`${base}/`, { headers: { "X-Markui-Token": token } });
  assert.equal(byHeader.status, 200, "a script's header carries the token");
  const stream = new AbortController();
  const byQuery = await fetch(`${base}/events?token=${token}`, { signal: stream.signal });
  assert.equal(byQuery.status, 200, "a script's query carries the token");
  stream.abort();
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
  const run = startStation(home, ["--listen", "::1"], "\\[::1\\]");
  try {
    const where = await run.address;
    const res = await fetch(where.url, { redirect: "manual" });
    assert.equal(res.status, 303, "the printed IPv6 address opens the page");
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
    const policyErrors = [];
    page.on("console", (m) => {
      if (m.text().includes("Content Security Policy")) policyErrors.push(m.text());
    });
    await page.goto(where.url);
    await page.waitForFunction(() => window.markuiConsole && window.markuiConsole.connected);

    // The token left the address bar for a cookie the page's script cannot read.
    const bare = `http://127.0.0.1:${where.port}/`;
    assert.equal(page.url(), bare, "the address bar still shows the token");
    const cookie = (await context.cookies(bare)).find((c) => c.name === `markui-token-${where.port}`);
    assert.ok(cookie, "the page has no station cookie");
    assert.equal(cookie.httpOnly, true);
    assert.equal(cookie.sameSite, "Strict");
    assert.equal(cookie.path, "/");
    assert.equal(await page.evaluate(() => document.cookie.includes("markui-token")), false);
    await checkScriptPolicy(page, policyErrors);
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
    const status = await stopStation(run);
    if (status !== 0) {
      console.error(`the station did not stop cleanly on SIGTERM (${status}):\n${run.log()}`);
      process.exitCode = 1;
    }
  }
  try {
    await checkIpv6Address(path.join(scratch, "station-v6"));
  } catch (e) {
    console.error(e);
    process.exitCode = 1;
  }
  fs.rmSync(scratch, { recursive: true, force: true });
  if (process.exitCode !== 1) console.log("console browser test: 1 passed, 0 failed");
}

main();
