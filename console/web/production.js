"use strict";
// The production page: the station's latest records, refreshed while the page is open, with
// the filters of the record's query; "Export CSV" downloads every record the filters pick.
(() => {
  const kLatest = 100;
  const kRefreshMs = 2000;
  const fields = ["from", "to", "card", "document", "result", "text"];
  const $ = (id) => document.getElementById(id);
  const body = $("records").tBodies[0];
  // The console page keeps the station's token for this tab; no cookie carries it, so every
  // request names it.
  const token = sessionStorage.getItem("markui-token") || "";
  const headers = { "X-Markui-Token": token };

  function query(extra) {
    const params = new URLSearchParams();
    for (const name of fields) {
      const value = $(name).value.trim();
      if (value) params.set(name, value);
    }
    for (const [name, value] of Object.entries(extra || {})) params.set(name, value);
    return params.toString();
  }

  function cell(row, text) {
    const td = document.createElement("td");
    td.textContent = text;
    row.append(td);
  }

  function originText(origin) {
    if (!origin) return "";
    if (origin.kind !== "multi-file") return origin.kind;
    return `multi-file ${origin.plan} #${origin.item}`;
  }

  function show(answer) {
    const rows = answer.records.map((r) => {
      const row = document.createElement("tr");
      row.dataset.id = r.id;
      cell(row, r.end);
      cell(row, r.card.alias ? `${r.card.id} (${r.card.alias})` : r.card.id);
      cell(row, r.document.title || r.document.path);
      cell(row, r.texts.map((t) => (t.name ? `${t.name}=${t.text}` : t.text)).join("; "));
      cell(row, String(r.parts));
      cell(row, r.result === "error" ? `error ${r.errorCode}` : r.result);
      cell(row, originText(r.origin));
      cell(row, r.paramSet);
      row.className = "result-" + r.result;
      return row;
    });
    body.replaceChildren(...rows);
    $("summary").textContent = rows.length === 0 ? "No records." :
      rows.length >= kLatest ? `The latest ${rows.length} records.` : `${rows.length} records.`;
    if (answer.station) {
      $("station").textContent = answer.station;
      document.title = `Production · ${answer.station}`;
    }
  }

  let busy = false;
  async function refresh() {
    if (busy) return;
    busy = true;
    try {
      if (!token) {
        $("status").textContent = "Open the console in this tab first: it holds the station's token.";
        return;
      }
      const res = await fetch("/production?" + query({ latest: kLatest }),
                              { headers, cache: "no-store" });
      if (!res.ok) {
        $("status").textContent = await res.text();
        return;
      }
      $("status").textContent = "";
      show(await res.json());
    } catch (e) {
      $("status").textContent = "the station does not answer";
    } finally {
      busy = false;
    }
  }

  function filtersChanged() {
    const q = query();
    $("csv").href = "/production.csv" + (q ? "?" + q : "");
    refresh();
  }

  // A plain link cannot send the token: the export is fetched with it and handed to the
  // browser as a file.
  $("csv").addEventListener("click", async (e) => {
    e.preventDefault();
    try {
      const res = await fetch($("csv").href, { headers, cache: "no-store" });
      if (!res.ok) {
        $("status").textContent = await res.text();
        return;
      }
      const url = URL.createObjectURL(await res.blob());
      const save = document.createElement("a");
      save.href = url;
      save.download = "production.csv";
      document.body.append(save);
      save.click();
      save.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    } catch (_) {
      $("status").textContent = "the station does not answer";
    }
  });

  $("filters").addEventListener("submit", (e) => {
    e.preventDefault();
    filtersChanged();
  });
  $("result").addEventListener("change", filtersChanged);
  filtersChanged();
  setInterval(refresh, kRefreshMs);
})();
