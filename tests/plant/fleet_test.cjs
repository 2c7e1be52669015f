// A plant in miniature: three named stations on free ports, each told through POST /act to mark
// a number of parts, scraped by the real Prometheus on the loopback interface with the shipped
// rules (their waits shortened) and fleet view, its alerts sent to the real Alertmanager with
// the shipped configuration, which delivers them to a webhook receiver this test runs. The
// fleet's figures, as Prometheus's HTTP API and its fleet view answer them, must be what was
// done; a station killed must be paged by its name, and resolved once it is back.
//   node fleet_test.cjs STATION_BINARY DOCS_PLANT_DIR WORK
// Skips (exit 77) only when the prometheus or prometheus-alertmanager binary is missing. Starts
// and stops every process itself; every wait is bounded.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');

const http = require('http');

const [station, plantDocs, work] = process.argv.slice(2);
const began = Date.now();
const children = [];
const stations = [];

function findProgram(name) {
  for (const dir of (process.env.PATH || '').split(':').concat(['/usr/bin'])) {
    const file = path.join(dir, name);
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

async function startStation(index, extraArgs, name = `station${index}`) {
  start(name, station, ['--home', `home${index}`, '--port', '0', '--lang', 'en',
                        '--station-name', `Press ${index}`, ...extraArgs]);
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
    if (!child || child.exitCode !== null || child.signalCode !== null) continue;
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

// Receives what Alertmanager delivers: every notification's body, in order.
function startWebhook(port) {
  const received = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      try {
        received.push(JSON.parse(body));
      } catch (e) {
        received.push({ unreadable: body });
      }
      res.end('ok');
    });
  });
  server.listen(port, '127.0.0.1');
  return { received, server };
}

// The alert `name` for `stationName` with `status` among what the webhook received.
function delivered(webhook, name, stationName, status) {
  for (const note of webhook.received) {
    for (const alert of note.alerts || []) {
      if (alert.labels.alertname === name && alert.labels.station === stationName && alert.status === status) {
        return { note, alert };
      }
    }
  }
  return undefined;
}

async function page(url) {
  const res = await fetch(url);
  const text = await res.text();
  if (res.status !== 200) throw new Error(`${url}: ${res.status} ${text.slice(0, 500)}`);
  return text;
}

// The fleet view's rows by station: up, cards' states, parts, errors, open doors.
function fleetRows(html) {
  const rows = {};
  for (const row of html.split('<tr class="markui-station"').slice(1)) {
    const cell = row.slice(0, row.indexOf('</tr>'));
    const stationName = /data-station="([^"]*)"/.exec(cell)[1];
    rows[stationName] = {
      up: /data-up="(\d)"/.exec(cell)[1] === '1',
      cards: [...cell.matchAll(/data-card="([^"]*)" data-state="([^"]*)"/g)].map((m) => `${m[1]} ${m[2]}`),
      parts: /<td data-parts>([^<]*)<\/td>/.exec(cell)[1],
      errors: /<td data-errors>([^<]*)<\/td>/.exec(cell)[1],
      doors: [...cell.matchAll(/data-open-door="([^"]*)"/g)].map((m) => m[1]),
    };
  }
  return rows;
}

// The shipped rules with their waits shortened, so that the test need not wait minutes.
function quickRules() {
  return fs.readFileSync(path.join(plantDocs, 'alerts.yml'), 'utf8').replace(/for: \d+m/g, 'for: 2s');
}

// The shipped Alertmanager configuration delivering to `url` without its waits.
function quickAlertmanager(url) {
  return fs.readFileSync(path.join(plantDocs, 'alertmanager.yml'), 'utf8')
    .replace(/url: \S+/, `url: ${url}`)
    .replace(/group_wait: \S+/, 'group_wait: 1s')
    .replace(/group_interval: \S+/, 'group_interval: 1s');
}

async function main() {
  const prometheusBin = findProgram('prometheus');
  const alertmanagerBin = findProgram('prometheus-alertmanager') || findProgram('alertmanager');
  if (!prometheusBin || !alertmanagerBin) {
    console.log('SKIPPED: the prometheus or prometheus-alertmanager binary is missing (Debian packages ' +
                'prometheus and prometheus-alertmanager; scripts/setup.sh installs them)');
    return 77;
  }
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const token = 'fleet-test-' + Math.random().toString(36).slice(2);
  fs.writeFileSync(path.join(work, 'metrics.token'), token + '\n');

  // The first station serves /metrics on the console's port to loopback clients; the second on
  // a listener of its own at a port it gets again when it comes back; the third on a listener
  // that wants the bearer token.
  const secondPort = await freePort();
  const secondArgs = ['--metrics-listen', `127.0.0.1:${secondPort}`];
  stations.push(
    await startStation(1, []),
    await startStation(2, secondArgs),
    await startStation(3, ['--metrics-listen', '127.0.0.1:0', '--metrics-token-file', 'metrics.token']),
  );
  const webhookPort = await freePort();
  const webhook = startWebhook(webhookPort);
  const amPort = await freePort();
  fs.writeFileSync(path.join(work, 'alertmanager.yml'),
                   quickAlertmanager(`http://127.0.0.1:${webhookPort}/markui`));
  start('alertmanager', alertmanagerBin, [
    `--config.file=${path.join(work, 'alertmanager.yml')}`,
    `--storage.path=${path.join(work, 'alertmanager-data')}`,
    `--web.listen-address=127.0.0.1:${amPort}`,
    '--cluster.listen-address=',
  ]);

  const promPort = await freePort();
  const prometheus = `http://127.0.0.1:${promPort}`;
  const target = (url) => new URL(url).host;
  fs.writeFileSync(path.join(work, 'alerts.yml'), quickRules());
  const config = [
    'global:',
    '  scrape_interval: 1s',
    '  evaluation_interval: 1s',
    'rule_files: [alerts.yml]',
    'alerting:',
    '  alertmanagers:',
    `    - static_configs: [{targets: ['127.0.0.1:${amPort}']}]`,
    'scrape_configs:',
    '  - job_name: markui-stations',
    '    static_configs:',
    `      - targets: ['${target(stations[0].metrics)}', '${target(stations[1].metrics)}']`,
    '        labels: {line: line-1}',
    '  - job_name: markui-stations-token',
    '    authorization:',
    '      type: Bearer',
    `      credentials_file: ${path.join(work, 'metrics.token')}`,
    '    static_configs:',
    `      - targets: ['${target(stations[2].metrics)}']`,
    '        labels: {line: line-2}',
    '',
  ].join('\n');
  fs.writeFileSync(path.join(work, 'prometheus.yml'), config);
  start('prometheus', prometheusBin, [
    `--config.file=${path.join(work, 'prometheus.yml')}`,
    `--storage.tsdb.path=${path.join(work, 'data')}`,
    `--web.listen-address=127.0.0.1:${promPort}`,
    `--web.console.templates=${path.join(plantDocs, 'consoles')}`,
    `--web.console.libraries=${path.join(plantDocs, 'console_libraries')}`,
  ]);

  // The plant's Prometheus watches the stations before they mark, as it does on the shop floor,
  // so that what they mark counts in this shift.
  await waitFor('every station scraped and named', 60000, async () => {
    const named = await query(prometheus, 'count(markui:station:up == 1 and on (job, instance) markui:station_name)');
    return named.length && Number(named[0].value[1]) === 3 ? true : undefined;
  });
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

  const total = parts.reduce((a, b) => a + b, 0);
  await waitFor(`the fleet's sum of marks ${total}`, 60000, async () => {
    const up = await query(prometheus, 'sum(up)');
    const sum = await query(prometheus, 'sum(markui_marks_total)');
    const named = await query(prometheus, 'count(markui:station_name)');
    return up.length && Number(up[0].value[1]) === 3 && sum.length && Number(sum[0].value[1]) === total &&
      named.length && Number(named[0].value[1]) === 3 ? true : undefined;
  });
  const perStation = await query(prometheus,
    'sum by (station) (markui_marks_total * on (job, instance) group_left (station) markui:station_name)');
  for (let i = 0; i < stations.length; ++i) {
    const row = perStation.find((r) => r.metric.station === `Press ${i + 1}`);
    if (!row || Number(row.value[1]) !== parts[i]) {
      throw new Error(`${stations[i].name}: marks ${row && row.value[1]}, expected ${parts[i]}`);
    }
  }
  const states = await query(prometheus, 'markui_card_state == 1');
  const seen = states.map((r) => `${r.metric.instance} ${r.metric.card} ${r.metric.state}`).sort();
  const expected = stations.flatMap((st) => [
    `${target(st.metrics)} SIM-CARD-1 finished`,
    `${target(st.metrics)} SIM-CARD-2 idle`,
  ]).sort();
  if (JSON.stringify(seen) !== JSON.stringify(expected)) {
    throw new Error(`card states ${JSON.stringify(seen)}, expected ${JSON.stringify(expected)}`);
  }
  const doors = await query(prometheus, 'markui_card_door_closed == 0');
  const open = doors.map((r) => `${r.metric.instance} ${r.metric.card}`);
  if (JSON.stringify(open) !== JSON.stringify([`${target(stations[2].metrics)} SIM-CARD-2`])) {
    throw new Error(`open doors ${JSON.stringify(open)}`);
  }

  // The fleet view, as Prometheus serves it: every station by its name with its figures. The
  // parts count since the shift began; a shift that began during the test counts fewer.
  const shiftSeconds = Number((await query(prometheus, 'floor(((vector(time()) - 6 * 3600) % 86400) % (16 * 3600))'))[0].value[1]);
  const wholeTest = shiftSeconds > (Date.now() - began) / 1000 + 5;
  const rows = fleetRows(await page(`${prometheus}/consoles/markui-fleet.html`));
  for (let i = 0; i < stations.length; ++i) {
    const row = rows[`Press ${i + 1}`];
    const want = {
      up: true,
      cards: ['SIM-CARD-1 finished', 'SIM-CARD-2 idle'],
      parts: wholeTest ? String(parts[i]) : row && row.parts,
      errors: '0',
      doors: i === 2 ? ['SIM-CARD-2'] : [],
    };
    if (JSON.stringify(row) !== JSON.stringify(want)) {
      fs.writeFileSync(path.join(work, 'fleet.html'), await page(`${prometheus}/consoles/markui-fleet.html`));
      throw new Error(`fleet view: Press ${i + 1} shows ${JSON.stringify(row)}, expected ${JSON.stringify(want)}`);
    }
  }
  if (Object.keys(rows).length !== 3) throw new Error(`fleet view rows ${JSON.stringify(Object.keys(rows))}`);
  const stationPage = await page(`${prometheus}/consoles/markui-station.html?station=${encodeURIComponent('Press 3')}`);
  for (const needle of ['id="markui-station-name">Press 3<', 'data-card="SIM-CARD-1"', 'data-card="SIM-CARD-2"',
                        'markui-graph-marks', 'markui-graph-runs', 'markui-graph-lag', 'PromConsole.Graph']) {
    if (!stationPage.includes(needle)) throw new Error(`the station's page lacks ${needle}`);
  }
  // The view's scripts and styles are Prometheus's own: each must be served.
  for (const asset of [...stationPage.matchAll(/(?:src|href)="(\/classic\/static\/[^"]+)"/g)].map((m) => m[1])) {
    await page(`${prometheus}${asset}`);
  }
  if (!(await page(`${prometheus}/consoles/markui-station.html?station=nobody`)).includes('markui-unknown')) {
    throw new Error('the page of a station nobody scrapes says nothing of it');
  }

  // One station dies: its alert reaches the receiver by the station's name, and is resolved
  // once the station is back.
  const killed = children.find((c) => c.name === 'station2');
  killed.kill('SIGKILL');
  await killed.exited;
  const fired = await waitFor('Press 2 paged as down', 60000, async () =>
    delivered(webhook, 'MarkuiStationDown', 'Press 2', 'firing'));
  if (fired.note.groupLabels.station !== 'Press 2' || fired.alert.labels.instance !== target(stations[1].metrics)) {
    throw new Error(`the page came as ${JSON.stringify(fired.note)}`);
  }
  const down = fleetRows(await page(`${prometheus}/consoles/markui-fleet.html`))['Press 2'];
  if (!down || down.up) throw new Error(`fleet view with Press 2 down: ${JSON.stringify(down)}`);
  for (const other of ['Press 1', 'Press 3']) {
    if (delivered(webhook, 'MarkuiStationDown', other, 'firing')) throw new Error(`${other} paged as down`);
  }
  stations[1] = await startStation(2, secondArgs, 'station2-again');
  await waitFor('Press 2 resolved', 60000, async () => delivered(webhook, 'MarkuiStationDown', 'Press 2', 'resolved'));
  webhook.server.close();
  console.log(`fleet of ${stations.length} stations: ${total} marks, states, doors and the fleet view as done; ` +
              `a station down paged and resolved (${((Date.now() - began) / 1000).toFixed(1)} s)`);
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
      if (child.name.startsWith('station') && child !== children.find((c) => c.name === 'station2') &&
          child.result.code !== 0) {
        console.error(`FAILED: ${child.name} ended with ${JSON.stringify(child.result)}`);
        rc = rc === 77 ? rc : 1;
      }
    }
    process.exit(rc);
  });
