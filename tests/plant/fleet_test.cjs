// A plant in miniature: three stations on free ports, each told through POST /act to mark a
// number of parts, scraped by the real Prometheus on the loopback interface; the fleet's sum of
// marks and each card's state, as Prometheus's HTTP API answers them, must be what was done.
//   node fleet_test.cjs STATION_BINARY WORK
// Skips (exit 77) only when the prometheus binary is missing. Starts and stops every process
// itself; every wait is bounded.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');

const [station, work] = process.argv.slice(2);
const children = [];
const stations = [];

function findPrometheus() {
  for (const dir of (process.env.PATH || '').split(':').concat(['/usr/bin'])) {
    const file = path.join(dir, 'prometheus');
    if (fs.existsSync(file)) return file;
  }
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits up to `ms` for `probe` to return a value other than undefined.
async function waitFor(what, ms, probe) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    try {
      last = await probe();
      if (last !== undefined) return last;
    } catch (e) {
      last = e.message;
    }
    await sleep(200);
  }
  throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
}

function start(name, file, args) {
  const log = fs.openSync(path.join(work, `${name}.log`), 'w');
  const child = spawn(file, args, { cwd: work, stdio: ['ignore', log, log] });
  child.name = name;
  child.exited = new Promise((r) => child.once('exit', (code, signal) => r({ code, signal })));
  children.push(child);
  return child;
}

const readLog = (name) => fs.readFileSync(path.join(work, `${name}.log`), 'utf8');

async function startStation(index, extraArgs) {
  const name = `station${index}`;
  start(name, station, ['--home', `home${index}`, '--port', '0', '--lang', 'en', ...extraArgs]);
  const text = await waitFor(`${name}'s addresses`, 30000, () => {
    const log = readLog(name);
    return /^metrics: /m.test(log) ? log : undefined;
  });
  const console = /^console: (http:\/\/[^/]+)\//m.exec(text);
  const token = /^console token: (\w+)/m.exec(text);
  const metrics = [...text.matchAll(/^metrics: (http:\/\/\S+)/gm)].map((m) => m[1]);
  return { name, base: console[1], token: token[1], metrics: metrics[metrics.length - 1] };
}

async function act(st, action) {
  const res = await fetch(`${st.base}/act`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Markui-Token': st.token },
    body: JSON.stringify(action),
  });
  const result = await res.json();
  if (!result.ok) throw new Error(`${st.name}: ${JSON.stringify(action)}: ${result.error}`);
}

// Marks `parts` parts on the station's first card from the control bar, as an operator would.
async function markParts(st, parts) {
  await act(st, { kind: 'input', action: 'text', window: 'CDlgMarkMcd', control: 1088, text: String(parts) });
  await act(st, { kind: 'input', action: 'click', window: 'CDlgMarkMcd', control: 1086 });
}

async function scrape(st, headers = {}) {
  const res = await fetch(st.metrics, { headers });
  if (res.status !== 200) throw new Error(`${st.name}: /metrics answered ${res.status}`);
  return res.text();
}

function value(text, series) {
  const line = text.split('\n').find((l) => l.startsWith(series + ' '));
  return line === undefined ? undefined : Number(line.slice(series.length + 1));
}

async function query(prometheus, expr) {
  const res = await fetch(`${prometheus}/api/v1/query?query=${encodeURIComponent(expr)}`);
  const body = await res.json();
  if (body.status !== 'success') throw new Error(`${expr}: ${JSON.stringify(body)}`);
  return body.data.result;
}

// The console's state as a page first sees it: the snapshot its stream opens with.
async function consoleState(st) {
  const stop = new AbortController();
  const res = await fetch(`${st.base}/events`, { headers: { 'X-Markui-Token': st.token }, signal: stop.signal });
  const reader = res.body.getReader();
  let text = '';
  while (!text.includes('\n\n')) {
    const { value, done } = await reader.read();
    if (done) break;
    text += Buffer.from(value).toString('utf8');
  }
  stop.abort();
  return JSON.parse(/^data: (.*)$/m.exec(text)[1]).state;
}

// Marking changed the station's documents, so Ctrl+C asks in the console whether to save them:
// the answer is no, and the station stops cleanly.
async function stopStation(st, child) {
  child.kill('SIGINT');
  await waitFor(`${st.name} to stop`, 20000, async () => {
    if (child.exitCode !== null || child.signalCode !== null) return true;
    const questions = Object.entries((await consoleState(st)).questions || {});
    if (questions.length) await act(st, { kind: 'answer', question: Number(questions[0][0]), button: 'no' });
    return undefined;
  });
}

async function stopAll(stations) {
  for (const st of stations) {
    const child = children.find((c) => c.name === st.name);
    try {
      await stopStation(st, child);
    } catch (e) {
      console.error(`FAILED: ${e.message}`);
    }
  }
  for (const child of children) {
    if (child.exitCode === null && child.signalCode === null) child.kill(child.name === 'prometheus' ? 'SIGTERM' : 'SIGKILL');
    const timer = setTimeout(() => child.kill('SIGKILL'), 15000);
    child.result = await child.exited;
    clearTimeout(timer);
  }
}

async function main() {
  const prometheusBin = findPrometheus();
  if (!prometheusBin) {
    console.log('SKIPPED: the prometheus binary is missing (Debian package prometheus; scripts/setup.sh installs it)');
    return 77;
  }
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const token = 'fleet-test-' + Math.random().toString(36).slice(2);
  fs.writeFileSync(path.join(work, 'metrics.token'), token + '\n');

  // Two stations serve /metrics on the console's port to loopback clients; the third on a
  // listener of its own that wants the bearer token.
  stations.push(
    await startStation(1, []),
    await startStation(2, []),
    await startStation(3, ['--metrics-listen', '127.0.0.1:0', '--metrics-token-file', 'metrics.token']),
  );
  const parts = [1, 2, 3];
  const auth = { Authorization: `Bearer ${token}` };
  await act(stations[2], { kind: 'panel', panel: 'simulator', action: 'door', card: 'SIM-CARD-2', value: 0 });
  for (let i = 0; i < stations.length; ++i) await markParts(stations[i], parts[i]);
  for (let i = 0; i < stations.length; ++i) {
    const headers = i === 2 ? auth : {};
    await waitFor(`${stations[i].name}'s ${parts[i]} marks`, 60000, async () => {
      const text = await scrape(stations[i], headers);
      const done = value(text, 'markui_marks_total{card="SIM-CARD-1"}') === parts[i] &&
                   value(text, 'markui_card_state{card="SIM-CARD-1",state="finished"}') === 1;
      return done ? true : undefined;
    });
  }
  // The token is needed on the third station's listener.
  const refused = await fetch(stations[2].metrics);
  if (refused.status !== 401) throw new Error(`a scrape without the token got ${refused.status}`);

  const promPort = await freePort();
  const prometheus = `http://127.0.0.1:${promPort}`;
  const target = (url) => new URL(url).host;
  const config = [
    'global:',
    '  scrape_interval: 1s',
    'scrape_configs:',
    '  - job_name: open-stations',
    '    static_configs:',
    `      - targets: ['${target(stations[0].metrics)}', '${target(stations[1].metrics)}']`,
    '  - job_name: token-stations',
    '    authorization:',
    '      type: Bearer',
    `      credentials_file: ${path.join(work, 'metrics.token')}`,
    '    static_configs:',
    `      - targets: ['${target(stations[2].metrics)}']`,
    '',
  ].join('\n');
  fs.writeFileSync(path.join(work, 'prometheus.yml'), config);
  start('prometheus', prometheusBin, [
    `--config.file=${path.join(work, 'prometheus.yml')}`,
    `--storage.tsdb.path=${path.join(work, 'data')}`,
    `--web.listen-address=127.0.0.1:${promPort}`,
  ]);

  const total = parts.reduce((a, b) => a + b, 0);
  await waitFor(`the fleet's sum of marks ${total}`, 60000, async () => {
    const up = await query(prometheus, 'sum(up)');
    const sum = await query(prometheus, 'sum(markui_marks_total)');
    return up.length && Number(up[0].value[1]) === 3 && sum.length && Number(sum[0].value[1]) === total
      ? true : undefined;
  });
  const perStation = await query(prometheus, 'sum by (instance) (markui_marks_total)');
  for (let i = 0; i < stations.length; ++i) {
    const row = perStation.find((r) => r.metric.instance === target(stations[i].metrics));
    if (!row || Number(row.value[1]) !== parts[i]) {
      throw new Error(`${stations[i].name}: marks ${row && row.value[1]}, expected ${parts[i]}`);
    }
  }
  const states = await query(prometheus, 'markui_card_state == 1');
  const seen = states.map((r) => `${r.metric.instance} ${r.metric.card} ${r.metric.state}`).sort();
  const expected = stations.flatMap((st) => [
    `${target(st.metrics)} SIM-CARD-1 finished`,
    `${target(st.metrics)} SIM-CARD-2 invalid`,
  ]).sort();
  if (JSON.stringify(seen) !== JSON.stringify(expected)) {
    throw new Error(`card states ${JSON.stringify(seen)}, expected ${JSON.stringify(expected)}`);
  }
  const doors = await query(prometheus, 'markui_card_door_closed == 0');
  const open = doors.map((r) => `${r.metric.instance} ${r.metric.card}`);
  if (JSON.stringify(open) !== JSON.stringify([`${target(stations[2].metrics)} SIM-CARD-2`])) {
    throw new Error(`open doors ${JSON.stringify(open)}`);
  }
  console.log(`fleet of ${stations.length} stations: ${total} marks, states and doors as done`);
  return 0;
}

main()
  .catch((e) => {
    console.error(`FAILED: ${e.message}`);
    for (const child of children) {
      const log = path.join(work, `${child.name}.log`);
      if (fs.existsSync(log)) console.error(`--- ${child.name}\n${fs.readFileSync(log, 'utf8').slice(-2000)}`);
    }
    return 1;
  })
  .then(async (rc) => {
    await stopAll(stations);
    for (const child of children) {
      if (child.name.startsWith('station') && child.result.code !== 0) {
        console.error(`FAILED: ${child.name} ended with ${JSON.stringify(child.result)}`);
        rc = rc === 77 ? rc : 1;
      }
    }
    process.exit(rc);
  });
