"use strict";
// The console page's costs in headless chromium, on a station of CARDS cards (bench_console_serve):
//  - a click until the DOM shows it: a simulated card's input switched from the page (a DOM
//    click on its button) until the button shows the new state, at rest and during a multi-card
//    run of every card (median, 99th percentile);
//  - a page following that run: how far behind the station's newest change it is (median and
//    largest lag), whether it ever lost its stream, and how long a page loaded during the run
//    takes to show the desk.
//   node bench.cjs SERVE_BINARY CARDS [RUN_SECONDS]
const { chromium } = require("playwright-core");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { launchChromium, pageAct } = require("../../../tests/console/browser/station.cjs");

const [serve, cardsText, secondsText] = process.argv.slice(2);
const cards = Number(cardsText);
const runSeconds = Number(secondsText || 15);

function startServe(home) {
  const child = spawn(serve, [home, String(cards)], { stdio: ["pipe", "pipe", "inherit"] });
  const address = new Promise((resolve, reject) => {
    let output = "";
    child.stdout.on("data", (chunk) => {
      output += chunk;
      const found = output.match(/http:\/\/127\.0\.0\.1:(\d+)\/#token=([0-9a-f]+)/);
      if (found) resolve({ url: found[0], port: Number(found[1]), token: found[2] });
    });
    child.on("exit", (code) => reject(new Error(`the station ended (${code}): ${output}`)));
  });
  return { child, address };
}

// The station's own stream, read here as fast as it comes: when each change number appeared.
function readStream({ port, token }) {
  const seen = [];  // [seq, ms]
  const stop = new AbortController();
  (async () => {
    const res = await fetch(`http://127.0.0.1:${port}/events?token=${token}`, { signal: stop.signal });
    const decoder = new TextDecoder();
    let pending = "";
    for await (const chunk of res.body) {
      pending += decoder.decode(chunk, { stream: true });
      let end;
      while ((end = pending.indexOf("\n\n")) >= 0) {
        const event = pending.slice(0, end);
        pending = pending.slice(end + 2);
        const m = event.match(/^data: \{"seq":(\d+)|"seq":(\d+)/m);
        if (m) seen.push([Number(m[1] || m[2]), Date.now()]);
      }
    }
  })().catch(() => {});
  return { seen, stop: () => stop.abort() };
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] : NaN;
};

// A DOM click on the first card's input 0 until the button shows the new state, n times.
async function clickLatencies(page, n) {
  return page.evaluate(async (count) => {
    const times = [];
    const button = () => document.querySelector('#sim section.card button.bit[data-bit="0"]');
    for (let i = 0; i < count; i++) {
      const was = button().classList.contains("on");
      const shown = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          const b = button();
          if (b && b.classList.contains("on") !== was) {
            observer.disconnect();
            resolve(performance.now());
          }
        });
        observer.observe(document.getElementById("sim"),
                         { subtree: true, childList: true, attributes: true });
      });
      const start = performance.now();
      button().click();
      times.push((await shown) - start);
      await new Promise((r) => setTimeout(r, 20));
    }
    return times;
  }, n);
}

// Samples the page's change number every 10 ms (late when its main thread is busy, which is
// what is measured): when each number first showed.
async function startPageSampler(page) {
  await page.evaluate(() => {
    window.benchSeen = [];
    let last = -1;
    window.benchSampler = setInterval(() => {
      const seq = window.markuiConsole.seq;
      if (seq !== last) {
        last = seq;
        window.benchSeen.push([seq, Date.now()]);
      }
    }, 10);
  });
}

// For each change the station sent, how long until the page showed it or a later one.
function lags(station, pageSeen) {
  const out = [];
  let j = 0;
  for (const [seq, at] of station) {
    while (j < pageSeen.length && pageSeen[j][0] < seq) j++;
    if (j >= pageSeen.length) break;
    out.push(Math.max(0, pageSeen[j][1] - at));
  }
  return out;
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "markui-console-bench-"));
  const station = startServe(path.join(scratch, "station"));
  let context = null;
  try {
    const where = await station.address;
    context = await launchChromium(chromium, path.join(scratch, "profile"));
    const page = context.pages()[0] || (await context.newPage());
    let streams = 0;
    page.on("request", (r) => { if (r.url().includes("/events")) streams++; });
    await page.goto(where.url);
    await page.waitForFunction(() => window.markuiConsole && window.markuiConsole.connected);
    await page.waitForSelector("#sim section.card");
    await page.waitForTimeout(1000);
    const clicks = Number(process.env.BENCH_CLICKS || 60);
    const rest = await clickLatencies(page, clicks);
    const report = { cards, documentsPerCard: cards > 2 ? 4 : "stock" };
    report.clickAtRestMs = { median: percentile(rest, 0.5), p99: percentile(rest, 0.99) };

    // A run of every card and document, long enough to outlast the measurement.
    const bar = "CDlgMarkMcd";
    await pageAct(page, { kind: "input", action: "check", window: bar, control: 30044, state: 0 });
    await pageAct(page, { kind: "input", action: "text", window: bar, control: 1088, text: "100000" });
    const reader = readStream(where);
    await page.waitForTimeout(500);
    await startPageSampler(page);
    const from = Date.now();
    await pageAct(page, { kind: "input", action: "click", window: bar, control: 1086 });
    await page.waitForTimeout(2000);
    if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
    report.cardsMarking = await page.evaluate(() =>
      window.markuiConsole.state.panels.simulator.cards.filter((c) => c.state === 2).length);
    const during = await clickLatencies(page, Math.ceil(clicks / 2));
    report.clickDuringRunMs = { median: percentile(during, 0.5), p99: percentile(during, 0.99) };
    // A page opened during the run.
    const second = await context.newPage();
    const opened = Date.now();
    await second.goto(where.url);
    await second.waitForFunction(() => window.markuiConsole && window.markuiConsole.connected &&
                                 document.querySelector("#desk .window"), null, { timeout: 60000 });
    report.pageLoadedDuringRunMs = Date.now() - opened;
    await second.close();
    const left = runSeconds * 1000 - (Date.now() - from);
    if (left > 0) await page.waitForTimeout(left);
    const pageSeen = await page.evaluate(() => window.benchSeen);
    reader.stop();
    const stationSeen = reader.seen.filter(([, at]) => at >= from);
    const seconds = (Date.now() - from) / 1000;
    const lag = lags(stationSeen, pageSeen);
    report.run = {
      seconds: Math.round(seconds),
      stationChangesPerS: Math.round(stationSeen.length / seconds),
      pageLagMs: { median: percentile(lag, 0.5), p99: percentile(lag, 0.99), max: percentile(lag, 1) },
      streamsOpened: streams,
      streamLost: streams > 1,
    };
    await pageAct(page, { kind: "input", action: "click", window: "CDlgMarkMulStatus", control: 2 });
    console.log(JSON.stringify(report, null, 1));
  } finally {
    if (context) await context.close();
    station.child.stdin.end();
    await new Promise((r) => { station.child.on("exit", r); setTimeout(() => { station.child.kill("SIGKILL"); r(); }, 10000); });
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
