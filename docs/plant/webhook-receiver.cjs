// A webhook receiver to try the plant's alerting with: prints one line per alert Alertmanager
// delivers ("firing MarkuiStationDown Press 2: Station Press 2 (...) does not answer ...").
//   node webhook-receiver.cjs PORT
// Listens on 127.0.0.1 only. The plant's own receiver (a chat bridge, a ticket system) takes
// the same JSON.
'use strict';
const http = require('http');

const port = Number(process.argv[2]);
if (!Number.isInteger(port) || port <= 0 || port > 65535) {
  console.error('usage: node webhook-receiver.cjs PORT');
  process.exit(2);
}
http.createServer((req, res) => {
  let body = '';
  req.on('data', (chunk) => { body += chunk; });
  req.on('end', () => {
    try {
      for (const alert of JSON.parse(body).alerts || []) {
        const { alertname, station = '' } = alert.labels;
        console.log(`${alert.status} ${alertname} ${station}: ${alert.annotations.summary || ''}`);
      }
    } catch (e) {
      console.log(`unreadable notification: ${e.message}`);
    }
    res.end('ok');
  });
}).listen(port, '127.0.0.1');
