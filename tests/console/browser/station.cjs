"use strict";
// What the console's browser programs share: starting markui-station on a free port, stopping
// it, finding chromium, and posting an action as the page does.
const { spawn, execFileSync } = require("node:child_process");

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
function startStation(home, extra = ["--lang", "en"], host = "127\\.0\\.0\\.1") {
  const child = spawn(module.exports.station, ["--home", home, "--port", "0", ...extra], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  // The address holds a login code good for one page; the station prints the next address
  // once a page spent it, and the token scripts send on a line of its own.
  const addressPattern = new RegExp(`http://${host}:(\\d+)/#code=[0-9a-f]+`, "g");
  const tokenPattern = /console token: ([0-9a-f]+)/;
  const address = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the station printed no address:\n" + output)),
                             30000);
    const seen = (chunk) => {
      output += chunk;
      const found = output.match(new RegExp(addressPattern.source));
      const token = output.match(tokenPattern);
      if (found && token) {
        clearTimeout(timer);
        resolve({ url: found[0], port: Number(found[1]), token: token[1] });
      }
    };
    child.stdout.on("data", seen);
    child.stderr.on("data", seen);
    child.on("exit", (code) => reject(new Error(`the station ended (${code}):\n${output}`)));
  });
  // The address the station printed last: the one the next page opens.
  const latest = () => (output.match(addressPattern) || []).pop();
  // Resolves once the station printed text matching `pattern` (bounded).
  const printed = (pattern) => new Promise((resolve, reject) => {
    const started = Date.now();
    const look = () => {
      if (pattern.test(output)) return resolve();
      if (Date.now() - started > kStepMs) {
        return reject(new Error(`the station never printed ${pattern}:\n${output}`));
      }
      setTimeout(look, 20);
    };
    look();
  });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve(signal || code)));
  return { child, address, latest, printed, exited, log: () => output };
}

// POST /act as the page does, from inside the page.
function pageAct(page, action) {
  return page.evaluate(async (a) => {
    const res = await fetch("/act", {
      method: "POST",
      headers: { "Content-Type": "application/json",
                 "X-Markui-Token": sessionStorage.getItem("markui-token") },
      body: JSON.stringify(a),
    });
    return res.json();
  }, action);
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

// Chromium, headless, with a profile of its own in `profile`.
async function launchChromium(chromium, profile) {
  const args = ["--headless", "--disable-gpu", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run"];
  if (process.getuid && process.getuid() === 0) {
    args.push("--no-sandbox");  // chromium refuses to run as root inside its sandbox
  }
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args,
    viewport: { width: 1500, height: 900 },
  });
}

// A test that failed: its error, the station's output and a picture of the page in `screenshot`.
async function reportFailure(error, run, context, screenshot) {
  console.error(error);
  console.error("station output:\n" + run.log());
  if (context) {
    await context.pages()[0]?.screenshot({ path: screenshot }).catch(() => {});
  }
  process.exitCode = 1;
}

// Closes the browser and stops the station; a station that does not stop cleanly on SIGTERM
// fails the test.
async function closeAndStop(context, run) {
  if (context) await context.close();
  const status = await stopStation(run);
  if (status !== 0) {
    console.error(`the station did not stop cleanly on SIGTERM (${status}):\n${run.log()}`);
    process.exitCode = 1;
  }
}

module.exports = { station: "", kStepMs, chromiumPath, startStation, stopStation, pageAct,
                   launchChromium, reportFailure, closeAndStop };
