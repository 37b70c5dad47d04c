'use strict';
// Every js, mjs and sh block of the README, CONTRIBUTING.md and docs/*.md runs as printed, in an
// empty project that has argonite in node_modules. Each block is marked <!-- run -->,
// <!-- run where: NEED --> (skipped with its reason where NEED, one of `needs` below, is
// missing) or <!-- skip: reason -->; an unmarked one fails. `//=> text` (js) or `#=> text` (sh)
// at the end of a line: an output line, in order, must begin with text.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { missingBuild } = require('./helpers');

const root = path.resolve(__dirname, '../..');
const pages = ['README.md', 'CONTRIBUTING.md',
  ...fs.readdirSync(path.join(root, 'docs')).filter((f) => f.endsWith('.md')).sort().map((f) => `docs/${f}`)];

// What a block marked <!-- run where: NEED --> needs: false when it is there, else the reason.
const needs = {
  'crypto.argon2Sync': () => typeof require('node:crypto').argon2Sync === 'function' ? false
    : `crypto.argon2Sync is not in Node ${process.version}`,
  'the WebAssembly build': () => missingBuild('wasm'),
};

function snippets(markdown) {
  const blocks = [];
  const fence = /^```(\w*)\n([\s\S]*?)^```$/gm;
  for (let match; (match = fence.exec(markdown));) {
    const [, lang, body] = match;
    if (!['js', 'mjs', 'sh'].includes(lang)) continue;
    const before = markdown.slice(0, match.index).trimEnd().split('\n').at(-1);
    const marker = before.match(/^<!-- (run|run where: .+|skip: .+) -->$/)?.[1] ?? null;
    const line = markdown.slice(0, match.index).split('\n').length + 1;
    blocks.push({ lang, body, marker, line });
  }
  return blocks;
}

function expectations(body, lang) {
  const mark = lang === 'sh' ? ' #=> ' : ' //=> ';
  return body.split('\n').filter((l) => l.includes(mark)).map((l) => l.slice(l.indexOf(mark) + mark.length));
}

const blocks = pages.flatMap((page) => snippets(fs.readFileSync(path.join(root, page), 'utf8'))
  .map((block) => ({ ...block, page })));

test('every js, mjs and sh block is marked to run or to skip', () => {
  assert.deepEqual(blocks.filter((b) => !b.marker).map((b) => `${b.page}:${b.line}`), []);
  const where = blocks.filter((b) => b.marker.startsWith('run where: '));
  assert.deepEqual(where.filter((b) => !needs[b.marker.slice('run where: '.length)])
    .map((b) => `${b.page}:${b.line} ${b.marker}`), []);
  for (const page of ['README.md', 'docs/api.md']) {
    assert.ok(blocks.some((b) => b.page === page && b.marker === 'run'), `nothing runs in ${page}`);
  }
});

// GitHub's anchor of a heading.
const slug = (heading) => heading.trim().toLowerCase().replace(/[^\w\- ]/g, '').replace(/ /g, '-');

test('links between the pages lead to a file and a heading that exist', () => {
  const broken = [];
  for (const page of pages) {
    const text = fs.readFileSync(path.join(root, page), 'utf8').replace(/^```[\s\S]*?^```$/gm, '');
    for (const [, target] of text.matchAll(/\]\(([^)\s]+)\)/g)) {
      if (/^[a-z]+:/.test(target)) continue;
      const [file, anchor] = target.split('#');
      const linked = file ? path.join(path.dirname(path.join(root, page)), file) : path.join(root, page);
      if (!fs.existsSync(linked)) {
        broken.push(`${page}: ${target}`);
      } else if (anchor !== undefined) {
        const headings = fs.readFileSync(linked, 'utf8').match(/^#+ .*$/gm) ?? [];
        if (!headings.some((h) => slug(h.replace(/^#+ /, '')) === anchor)) broken.push(`${page}: ${target}`);
      }
    }
  }
  assert.deepEqual(broken, []);
});

// The page has no bundler to resolve names: every file the import map names must be where an
// install puts it.
test('the import map of the browser page names files an install has', () => {
  const page = fs.readFileSync(path.join(root, 'docs', 'wasm.md'), 'utf8');
  const map = page.match(/<script type="importmap">\n([\s\S]*?)<\/script>/);
  assert.ok(map, 'docs/wasm.md shows no import map');
  const { imports } = JSON.parse(map[1]);
  assert.ok(imports['argonite/wasm'] && imports['@emnapi/core'] && imports['@emnapi/runtime']);
  for (const [name, url] of Object.entries(imports)) {
    assert.match(url, /^\/node_modules\//, name);
    const [, pkg, rest] = url.match(/^\/node_modules\/((?:@[^/]+\/)?[^/]+)\/(.*)$/);
    const file = path.join(pkg === 'argonite' ? root : path.join(root, 'node_modules', pkg), rest);
    assert.ok(fs.existsSync(file), `${name}: ${url} is not in an install (${file})`);
    assert.equal(fs.statSync(file).isDirectory(), url.endsWith('/'), url);
  }
});

test('snippets of the README and the docs', async (t) => {
  const project = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-readme-'));
  t.after(() => fs.rmSync(project, { recursive: true, force: true }));
  fs.mkdirSync(path.join(project, 'node_modules', '.bin'), { recursive: true });
  fs.symlinkSync(root, path.join(project, 'node_modules', 'argonite'));
  fs.symlinkSync(path.join('..', 'argonite', 'bin', 'argonite.js'), path.join(project, 'node_modules', '.bin', 'argonite'));

  for (const [i, block] of blocks.entries()) {
    const name = `${block.page}:${block.line} (${block.lang})`;
    if (block.marker.startsWith('skip: ')) {
      await t.test(name, { skip: block.marker.slice('skip: '.length) }, () => {});
      continue;
    }
    const need = block.marker.startsWith('run where: ') && needs[block.marker.slice('run where: '.length)]();
    await t.test(name, { skip: need }, () => {
      let run;
      if (block.lang === 'sh') {
        run = spawnSync('bash', ['-e', '-o', 'pipefail', '-c', block.body], { cwd: project, encoding: 'utf8', timeout: 120000 });
      } else {
        const file = path.join(project, `snippet-${i}.${block.lang}`);
        fs.writeFileSync(file, block.body);
        run = spawnSync(process.execPath, [file], { cwd: project, encoding: 'utf8', timeout: 120000 });
      }
      assert.equal(run.status, 0, `exit ${run.status}\n${run.stdout}${run.stderr}`);
      const lines = run.stdout.split('\n');
      let at = 0;
      for (const expected of expectations(block.body, block.lang)) {
        const found = lines.findIndex((l, n) => n >= at && l.startsWith(expected));
        assert.ok(found >= 0, `no output line beginning "${expected}" in:\n${run.stdout}`);
        at = found + 1;
      }
    });
  }
});
