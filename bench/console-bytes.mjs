#!/usr/bin/env node
// Console bytes from the built files (console/dist): what the login route loads before
// first paint (the entry script, its static imports and the style sheets named by
// index.html), every lazily loaded chunk, and the whole asset table — raw and brotli
// (quality 11, as the host embeds them).
//   node bench/console-bytes.mjs [dist]            JSON report on stdout
//   node bench/console-bytes.mjs --check [dist]    compare against bench/budgets.json
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, dirname, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const check = args[0] === '--check';
const dist = (check ? args[1] : args[0]) ?? join(here, '..', 'console', 'dist');

const brotli = (buf) =>
  brotliCompressSync(buf, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
const sizes = (file) => {
  const buf = readFileSync(join(dist, file));
  return { raw: buf.length, brotli: brotli(buf) };
};
// "assets/HomePage-CaEeqzzw.js" -> "HomePage" (the build hash changes with every edit).
const chunkName = (file) =>
  file.replace(/^.*\//, '').replace(/-[A-Za-z0-9_-]{8}\.(js|css)$/, (_, ext) => (ext === 'css' ? '.css' : ''));

const html = readFileSync(join(dist, 'index.html'), 'utf8');
const refs = [...html.matchAll(/(?:src|href)="\/?([^"]+\.(?:js|css))"/g)].map((m) => m[1]);

// Static imports only: `import"./x.js"`, `from"./x.js"`; dynamic `import("./x.js")` is lazy.
const initial = new Set();
const visit = (file) => {
  if (initial.has(file)) return;
  initial.add(file);
  if (!file.endsWith('.js')) return;
  const text = readFileSync(join(dist, file), 'utf8');
  for (const m of text.matchAll(/(?:\bfrom\s*|\bimport\s*)["'](\.{1,2}\/[^"']+\.js)["']/g)) {
    visit(relative(dist, join(dist, dirname(file), m[1])));
  }
};
refs.forEach(visit);

const walk = (dir) =>
  readdirSync(join(dist, dir)).flatMap((name) => {
    const rel = dir ? `${dir}/${name}` : name;
    return statSync(join(dist, rel)).isDirectory() ? walk(rel) : [rel];
  });
const all = walk('');
const lazy = all.filter((f) => f.endsWith('.js') && !initial.has(f));

const sum = (files) =>
  files.map(sizes).reduce((a, b) => ({ raw: a.raw + b.raw, brotli: a.brotli + b.brotli }), { raw: 0, brotli: 0 });
const report = {
  login: { files: [...initial].map(chunkName), ...sum([...initial]) },
  chunks: Object.fromEntries(lazy.map((f) => [chunkName(f), sizes(f)])),
  table: { files: all.length, ...sum(all) },
};

if (!check) {
  console.log(JSON.stringify(report, null, 2));
  process.exit(0);
}

const budgets = JSON.parse(readFileSync(join(here, 'budgets.json'), 'utf8')).console_brotli_bytes;
const problems = [];
const line = (what, got, limit) => {
  const ok = got <= limit;
  console.log(`${ok ? 'ok  ' : 'OVER'} ${what.padEnd(28)} ${String(got).padStart(8)} B brotli  (budget ${limit})`);
  if (!ok) problems.push(what);
};
line('login route JS+CSS', report.login.brotli, budgets.login_route);
// Every lazily loaded chunk — each page's own, the frame's, shared ones — is held to
// lazy_chunk by rule, so pages added later are covered without being listed; the chart
// library has its own budget, and a chunk listed in `chunks` its tighter one.
for (const [name, s] of Object.entries(report.chunks)) {
  const limit = name === budgets.chart_chunk.name ? budgets.chart_chunk.bytes : Math.min(budgets.chunks[name] ?? Infinity, budgets.lazy_chunk);
  line(`chunk ${name}`, s.brotli, limit);
}
if (!(budgets.chart_chunk.name in report.chunks)) {
  console.log(`MISSING chunk ${budgets.chart_chunk.name}: the chart library is expected in a lazily loaded chunk of its own`);
  problems.push(`chunk ${budgets.chart_chunk.name}`);
}
if (problems.length) {
  console.log(`over budget: ${problems.join(', ')} (see bench/budgets.json)`);
  process.exit(1);
}
