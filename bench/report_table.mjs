#!/usr/bin/env node
// Prints the report query timer's JSON lines (bench/report_bench.cpp, on stdin) as one table,
// with the time per 100 000 fact rows so the growth with the data reads at a glance.
import readline from 'node:readline';

const rows = [];
for await (const line of readline.createInterface({ input: process.stdin })) {
  if (!line.startsWith('{')) continue;
  const r = JSON.parse(line);
  rows.push([r.metric, String(r.fact_rows), `${r.groups}${r.truncated ? ' (cut)' : ''}`,
    (r.answer_bytes / 1024).toFixed(0), r.p50_ms.toFixed(1), (r.p50_ms / (r.fact_rows / 100000)).toFixed(1), String(r.runs)]);
}
const head = ['report query', 'fact rows', 'groups', 'answer KiB', 'p50 ms', 'ms per 100k facts', 'runs'];
const w = head.map((h, i) => Math.max(h.length, ...rows.map((l) => l[i].length)));
const print = (l) => console.log(l.map((c, i) => (i === 0 ? c.padEnd(w[i]) : c.padStart(w[i]))).join('  '));
print(head);
console.log(w.map((n) => '-'.repeat(n)).join('  '));
rows.forEach(print);
if (!rows.length) process.exitCode = 1;
