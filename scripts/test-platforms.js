#!/usr/bin/env node
'use strict';
// The JavaScript suites in every runtime of every target, and each target's prebuilt binary from
// the packed tarball in its runtime with nothing else installed. Runtimes come from npm into
// .cache/runtimes (scripts/runtimes.js); other architectures run under qemu-user, Windows under
// wine64 (32-bit Windows under wine). Each part is timed; the closing table gives each runtime's summary line.
//   node scripts/test-platforms.js [--fast | --emulated] [--only PART[,PART]] [--list]
// Parts: js-<runtime> (the suites in that runtime), packed-x64 and packed-emulated (the tarball
// in each runtime). --fast: the x64 runtimes (npm test); --emulated: the rest (npm run
// test:platforms), which first builds every target's prebuilt binary.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ensure } = require('./runtimes');

const root = path.resolve(__dirname, '..');
const cache = path.join(root, '.cache');
const wine = '/usr/lib/wine/wine64';
// 32-bit Windows programs: wine32's loader, in the same (64-bit) prefix.
const wine32 = '/usr/lib/wine/wine';
const allJs = () => fs.readdirSync(path.join(root, 'test', 'js')).filter((f) => f.endsWith('.test.js')).sort();
// Where the whole suite would take too long or needs the host's tools: hashing, verification,
// async calls and aborts, raw hashing, buffers, errors, decoding.
const CORE = ['hashing', 'verification', 'async', 'raw_hashing', 'buffers', 'errors', 'decoding', 'libc']
  .map((name) => `${name}.test.js`);
// Not for a packed copy: the checkout's build/ (exports), npm (package), the README's commands
// and the type tests' project.
const CHECKOUT = ['exports', 'package', 'readme', 'types'].map((name) => `${name}.test.js`);
const MINUTES = 60_000;
// Prints the native binary the loader takes in a packed copy, or throws (no WebAssembly).
const probe = "'native: ' + require('path').relative('.', require('./lib/binding').load({ native: true }).file)" +
  ".split(require('path').sep).join('/')";

// Bun's musl builds run through Debian's musl loader with a libstdc++ for musl on their library
// path (scripts/musl-host.sh).
function muslHost(arch) {
  const made = spawnSync('bash', [path.join(root, 'scripts', 'musl-host.sh'), arch], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`scripts/musl-host.sh ${arch} failed:\n${made.stderr}`);
  return made.stdout.trim();
}

const CROSS_ROOTS = {
  'linux-ppc64': ['qemu-ppc64le', '/usr/powerpc64le-linux-gnu'],
  'linux-s390x': ['qemu-s390x', '/usr/s390x-linux-gnu'],
};

// How each runtime is started: a prefix before its executable, and extra environment.
function launcher(runtime) {
  if (runtime.target === 'linux-x64-musl') return { prefix: [], env: { LD_LIBRARY_PATH: muslHost('x86_64') } };
  if (runtime.target === 'linux-arm64-musl') {
    return { prefix: ['qemu-aarch64', '-L', '/'],
      env: { LD_LIBRARY_PATH: muslHost('aarch64'), ARGONITE_TEST_EMULATOR: 'qemu-aarch64 -L /' } };
  }
  if (runtime.target === 'linux-arm64') {
    return { prefix: ['qemu-aarch64', '-L', '/'], env: { ARGONITE_TEST_EMULATOR: 'qemu-aarch64 -L /' } };
  }
  if (runtime.target === 'linux-arm') {
    return { prefix: ['qemu-arm', '-L', '/'], env: { ARGONITE_TEST_EMULATOR: 'qemu-arm -L /' } };
  }
  // POWER and IBM Z: the C and C++ runtimes of Debian's cross packages (scripts/test-cross.sh).
  const cross = CROSS_ROOTS[runtime.target];
  if (cross) {
    const [emulator, sysroot] = cross;
    return { prefix: [emulator, '-L', sysroot], env: { ARGONITE_TEST_EMULATOR: `${emulator} -L ${sysroot}` } };
  }
  if (runtime.target.startsWith('win32-')) {
    return { prefix: [runtime.target === 'win32-ia32' ? wine32 : wine], env: { WINEPREFIX: path.join(cache, 'wine'), WINEDEBUG: '-all' },
      toFile: true };
  }
  return { prefix: [] };
}

// Runs a command with a time bound; under wine its output goes to a file (a pipe gives EBADF).
function run(command, args, { cwd = root, env = {}, timeout = 10 * MINUTES, toFile = false } = {}) {
  const started = Date.now();
  let outFile = null;
  let stdio = ['ignore', 'pipe', 'pipe'];
  if (toFile) {
    outFile = path.join(os.tmpdir(), `argonite-platforms-${process.pid}-${Date.now()}.log`);
    const fd = fs.openSync(outFile, 'w');
    stdio = ['ignore', fd, fd];
  }
  const result = spawnSync(command, args, { cwd, env: { ...process.env, ...env }, stdio, timeout,
    encoding: 'utf8', maxBuffer: 256 << 20, killSignal: 'SIGKILL' });
  let output = `${result.stdout ?? ''}${result.stderr ?? ''}`;
  if (outFile) {
    fs.closeSync(stdio[1]);
    output = fs.readFileSync(outFile, 'utf8');
    fs.rmSync(outFile, { force: true });
  }
  if (result.error && result.error.code === 'ETIMEDOUT') output += `\n(timed out after ${timeout} ms)`;
  else if (result.error) output += `\n(cannot run ${command}: ${result.error.message})`;
  return { status: result.status, output, ms: Date.now() - started };
}

function wineReady() {
  const prefix = path.join(cache, 'wine');
  if (fs.existsSync(path.join(prefix, '.argonite-win10'))) return;
  fs.mkdirSync(prefix, { recursive: true });
  const done = run(wine, ['winecfg', '/v', 'win10'], { env: launcher({ target: 'win32-x64' }).env, timeout: 5 * MINUTES });
  if (done.status !== 0) throw new Error(`winecfg /v win10 failed:\n${done.output}`);
  fs.writeFileSync(path.join(prefix, '.argonite-win10'), '');
}

// One summary from TAP (node), bun's or deno's own reporter.
function summary(output) {
  const tap = (key) => Number(output.match(new RegExp(`^# ${key} (\\d+)$`, 'gm'))?.map((l) => l.split(' ')[2])
    .reduce((a, n) => a + Number(n), 0) ?? NaN);
  if (/^# tests \d+$/m.test(output)) {
    return { pass: tap('pass'), fail: tap('fail') + tap('cancelled'), skip: tap('skipped'),
      line: `tests ${tap('tests')}, pass ${tap('pass')}, fail ${tap('fail')}, cancelled ${tap('cancelled')}, skipped ${tap('skipped')}` };
  }
  const bun = output.match(/^\s*(\d+) pass\n(?:\s*(\d+) skip\n)?(?:\s*(\d+) todo\n)?\s*(\d+) fail\n(?:.*\n)*?Ran (\d+) tests? across (\d+) files?/m);
  if (bun) {
    return { pass: +bun[1], fail: +bun[4], skip: +(bun[2] ?? 0),
      line: `${bun[1]} pass, ${bun[2] ?? 0} skip, ${bun[4]} fail; ran ${bun[5]} tests across ${bun[6]} files` };
  }
  const deno = output.match(/^(ok|FAILED) \| (\d+) passed(?: \((\d+) steps\))? \| (\d+) failed(?: \((\d+) steps\))?(?: \| (\d+) ignored[^(\n]*(?:\((\d+) steps\))?)?/m);
  if (deno) {
    return { pass: +deno[2], fail: +deno[4], skip: +(deno[6] ?? 0), line: deno[0].replace(/\s*\([\d.]+m?s\)$/, '') };
  }
  return { pass: 0, fail: 1, skip: 0, line: 'no summary found' };
}

// The failed tests of a TAP run with what they say, else the end of the output.
function failureText(output) {
  const lines = output.split('\n');
  const blocks = [];
  lines.forEach((line, i) => {
    if (/^\s*not ok /.test(line)) blocks.push(lines.slice(i, i + 40).join('\n'));
  });
  return blocks.length ? blocks.join('\n') : lines.slice(-400).join('\n');
}

// A copy of the package as npm packs it, plus the suites: the loader finds no build/ there and
// takes the prebuilt binary of the target it runs on.
const packed = new Map();
function pack(targets) {
  const key = targets.join(',');
  if (packed.has(key)) return packed.get(key);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'argonite-platforms-'));
  process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
  // The package's check before packing looks at these targets' binaries only.
  const result = spawnSync('npm', ['pack', '--json', '--pack-destination', work],
    { cwd: root, encoding: 'utf8', env: { ...process.env, ARGONITE_PACK_TARGETS: targets.join(',') } });
  if (result.status !== 0) throw new Error(`npm pack failed:\n${result.stdout}${result.stderr}`);
  // The pack step may print its notes before npm's JSON.
  const [{ filename }] = JSON.parse(result.stdout.slice(result.stdout.indexOf('\n[') + 1 || 0));
  const tarball = path.join(work, filename);
  const unpack = (dir) => {
    fs.mkdirSync(dir, { recursive: true });
    const tar = spawnSync('tar', ['-xzf', tarball, '-C', dir, '--strip-components=1']);
    if (tar.status !== 0) throw new Error(`cannot unpack ${tarball}`);
  };
  const stage = path.join(work, 'stage');
  unpack(stage);
  fs.cpSync(path.join(root, 'test', 'js'), path.join(stage, 'test', 'js'), { recursive: true });
  // The project's own dev dependencies (typescript for the types suite), as a checkout has them.
  fs.symlinkSync(path.join(root, 'node_modules'), path.join(stage, 'node_modules'));
  // The empty project: only argonite, unpacked as npm would install it, and the smoke script.
  const app = path.join(work, 'app');
  unpack(path.join(app, 'node_modules', 'argonite'));
  for (const script of ['smoke.cjs', 'cross_check.cjs']) {
    fs.copyFileSync(path.join(root, 'test', 'platforms', script), path.join(app, script));
  }
  packed.set(key, { stage, app, filename });
  return packed.get(key);
}

function jsPart(name, files, where) {
  return {
    name: `js-${name}`,
    run() {
      const runtime = ensure(name);
      const how = launcher(runtime);
      if (runtime.target.startsWith('win32-')) wineReady();
      const cwd = where === 'stage' ? pack(require('./targets.json')).stage : root;
      const list = (files ?? allJs()).map((f) => path.join('test', 'js', f));
      let results;
      let loaded = null;
      if (where === 'stage') {
        // The native binary alone first (no WebAssembly fallback hides a binary that fails).
        const probed = run(how.prefix[0] ?? runtime.exe, [...how.prefix.slice(1), ...(how.prefix.length ? [runtime.exe] : []),
          '-e', `console.log(${probe})`], { cwd, env: how.env, toFile: how.toFile, timeout: 5 * MINUTES });
        loaded = probed.output.match(/^native: (.*)$/m)?.[1] ?? null;
        if (loaded !== `prebuilds/${runtime.target}/argonite.node`) {
          return { ok: false, line: `no native binary loaded for ${runtime.target}`, output: probed.output };
        }
      }
      if (name.startsWith('bun')) {
        const command = [...how.prefix, runtime.exe, 'test', '--timeout', '120000', ...list.map((f) => `./${f}`)];
        results = [run(command[0], command.slice(1), { cwd, env: how.env, timeout: 20 * MINUTES })];
      } else if (name === 'deno') {
        // The addon needs read and ffi; the suites also start the reference tool and children.
        results = [run(runtime.exe, ['test', '--no-check', '--unstable-detect-cjs', '--allow-read', '--allow-ffi',
          '--allow-run', '--allow-env', '--allow-write', ...list], { cwd, env: { NO_COLOR: '1' } })];
      } else if (how.prefix.length === 0) {
        results = [run(runtime.exe, ['--test', '--test-reporter=tap', ...list], { cwd })];
      } else {
        // One file at a time in one emulated process (node --test would start each file as a
        // child, which qemu-user cannot run without binfmt_misc).
        results = list.map((file) => run(how.prefix[0], [...how.prefix.slice(1), runtime.exe,
          '--test-reporter=tap', file], { cwd, env: how.env, toFile: how.toFile, timeout: 15 * MINUTES }));
      }
      const counts = results.map((r) => summary(r.output));
      // What to show on failure: the runs that failed, each whole.
      const output = results.filter((r, i) => r.status !== 0 || counts[i].fail > 0)
        .map((r) => r.output).join('\n');
      const total = counts.reduce((a, c) => ({ pass: a.pass + c.pass, fail: a.fail + c.fail, skip: a.skip + c.skip }),
        { pass: 0, fail: 0, skip: 0 });
      const failed = results.some((r) => r.status !== 0) || total.fail > 0;
      const line = counts.length === 1 ? counts[0].line
        : `${list.length} files: pass ${total.pass}, fail ${total.fail}, skipped ${total.skip}`;
      return { ok: !failed, line: `${runtime.spec.replace(/(.)@.*$/, '$1')}@${runtime.version}${loaded ? `, ${loaded}` : ''}: ${line}`, output };
    },
  };
}

function referenceRaw() {
  const cli = spawnSync('argon2', ['somesaltsomesalt', '-id', '-t', '1', '-k', '64', '-p', '1', '-l', '16', '-r'],
    { input: 'password', encoding: 'utf8' });
  return cli.status === 0 ? cli.stdout.trim() : null;
}

const packedPart = (name, packedRuntimes) => ({
  name,
  run() {
    const targets = [...new Set(packedRuntimes.map((entry) => ensure(entry.split(':')[0]).target))];
    const { app, filename } = pack(targets.length === 1 ? targets : require('./targets.json'));
    const expected = referenceRaw();
    const lines = [];
    let ok = true;
    let output = '';
    for (const entry of packedRuntimes) {
      const [name, variant] = entry.split(':');
      const runtime = ensure(name);
      const how = launcher(runtime);
      if (runtime.target.startsWith('win32-')) wineReady();
      let exe = runtime.exe;
      if (variant === 'renamed') {
        // A host not named node.exe: the addon's Node-API imports must still find it.
        exe = path.join(path.dirname(runtime.exe), 'host.exe');
        if (!fs.existsSync(exe)) fs.copyFileSync(runtime.exe, exe);
      }
      const args = name === 'deno' ? ['run', '--allow-read', '--allow-ffi', 'smoke.cjs'] : ['smoke.cjs'];
      const result = how.prefix.length
        ? run(how.prefix[0], [...how.prefix.slice(1), exe, ...args], { cwd: app, env: how.env, toFile: how.toFile, timeout: 5 * MINUTES })
        : run(exe, args, { cwd: app, env: { NO_COLOR: '1', ...how.env }, timeout: 5 * MINUTES });
      let report = null;
      try {
        report = JSON.parse(result.output.trim().split('\n').filter((l) => l.startsWith('{')).pop());
      } catch {}
      const right = result.status === 0 && report?.ok && report.file === `node_modules/argonite/prebuilds/${runtime.target}/argonite.node` &&
        (expected === null || report.raw === expected);
      ok &&= right;
      lines.push(`${entry} (${path.basename(exe)}): ${right ? 'ok' : 'FAILED'} ${report?.file ?? ''} ${report ? `${report.platform}-${report.arch}` : ''} ${result.ms} ms`);
      if (!right) output += `\n-- ${entry}\n${result.output}`;
    }
    return { ok, line: `${filename}, reference bytes ${expected ?? '(no argon2 tool)'}\n    ${lines.join('\n    ')}`, output };
  },
});

const prebuildAll = {
  name: 'prebuild-all',
  run() {
    const result = run(process.execPath, [path.join(root, 'scripts', 'prebuild.js'), '--all'], { timeout: 30 * MINUTES });
    const checks = result.output.split('\n').filter((l) => /^prebuild \S+: /.test(l));
    return { ok: result.status === 0, line: `\n    ${checks.join('\n    ')}`, output: result.output };
  },
};

// A cross target's native tests (scripts/test-cross.sh): GoogleTest's and ctest's summaries.
const nativeCross = (target) => ({
  name: `native-${target}`,
  run() {
    const result = run('bash', [path.join(root, 'scripts', 'test-cross.sh'), target], { timeout: 30 * MINUTES });
    const lines = result.output.split('\n').filter((l) =>
      /^\[(==========|  PASSED  |  FAILED  |  SKIPPED  )\] \d+ tests?|^\d+% tests passed|^seeded sweep digest: |^kernels in the sweep: /.test(l));
    return { ok: result.status === 0, line: lines.join('; ') || 'no summary', output: result.output };
  },
});

// Hashes made on this machine verified, and raw hashes recomputed, in each emulated runtime,
// and the tables made there checked here (test/platforms/cross_check.cjs).
const crossCheckPart = (name, emulatedRuntimes) => ({
  name,
  run() {
    const { app } = pack(require('./targets.json'));
    const here = (table) => run(process.execPath, ['cross_check.cjs', ...(table ? [table] : [])], { cwd: app });
    const parse = (result) => {
      try {
        return JSON.parse(result.output.trim().split('\n').filter((l) => l.startsWith('{')).pop());
      } catch {
        return null;
      }
    };
    const save = (report, label) => {
      const file = path.join(app, `table-${label}.json`);
      fs.writeFileSync(file, JSON.stringify(report));
      return file;
    };
    const made = here(null);
    const own = parse(made);
    if (made.status !== 0 || !own) return { ok: false, line: `no table from ${process.arch}`, output: made.output };
    const table = save(own, 'host');
    const lines = [];
    let ok = true;
    let output = '';
    for (const name of emulatedRuntimes) {
      const runtime = ensure(name);
      const how = launcher(runtime);
      if (runtime.target.startsWith('win32-')) wineReady();
      const there = run(how.prefix[0], [...how.prefix.slice(1), runtime.exe, 'cross_check.cjs', table],
        { cwd: app, env: how.env, toFile: how.toFile, timeout: 10 * MINUTES });
      const theirs = parse(there);
      const back = theirs ? here(save(theirs, name)) : null;
      const checkedBack = back ? parse(back) : null;
      const right = there.status === 0 && theirs?.failures.length === 0 && theirs.checked === own.rows.length &&
        back?.status === 0 && checkedBack?.failures.length === 0 && checkedBack.checked === theirs.rows.length;
      ok &&= right;
      lines.push(`${own.arch} -> ${theirs?.arch ?? name}: ${theirs ? `${theirs.checked} rows, ${theirs.failures.length} failed` : 'no report'}; ` +
        `${theirs?.arch ?? name} -> ${own.arch}: ${checkedBack ? `${checkedBack.checked} rows, ${checkedBack.failures.length} failed` : 'not checked'} ` +
        `(${there.ms} ms there)`);
      if (!right) output += `\n-- ${name}\n${there.output}\n${back?.output ?? ''}`;
    }
    return { ok, line: `\n    ${lines.join('\n    ')}`, output };
  },
});

// The suites against the packed x64 binary in a Debian 11 root (glibc 2.31, older than the
// system that built it), in Node from npm: scripts/bullseye-root.sh makes the root once. The
// root sees the staged package, the runtimes and the project's node_modules at the paths they
// have here, through bind mounts in a mount namespace of its own, gone when the run ends.
function bullseyePart(name) {
  return {
    name: `js-bullseye-${name}`,
    run() {
      if (process.getuid?.() !== 0) return { ok: true, line: 'skipped: needs root (debootstrap, chroot)', output: '' };
      const made = run('bash', [path.join(root, 'scripts', 'bullseye-root.sh')], { timeout: 20 * MINUTES });
      if (made.status !== 0) return { ok: false, line: 'no Debian 11 root', output: made.output };
      const chroot = path.join(cache, 'bullseye-root');
      const runtime = ensure(name);
      const { stage } = pack(['linux-x64']);
      // The staged copy lies in the temporary folder.
      const binds = [root, fs.realpathSync(os.tmpdir())];
      const quote = (text) => `'${text.replace(/'/g, `'\\''`)}'`;
      const list = allJs().filter((f) => !CHECKOUT.includes(f)).map((f) => path.join('test', 'js', f));
      const script = [
        'set -e',
        `mount -t proc proc ${quote(path.join(chroot, 'proc'))}`,
        `mount --rbind /dev ${quote(path.join(chroot, 'dev'))}`,
        ...binds.map((dir) => `mkdir -p ${quote(chroot + dir)} && mount --bind ${quote(dir)} ${quote(chroot + dir)}`),
        `cd ${quote(stage)}`,
        // First the native binary alone (no WebAssembly fallback), then the suites.
        `exec chroot ${quote(chroot)} /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 TMPDIR=${quote(os.tmpdir())} ` +
          `sh -c ${quote(`cd ${quote(stage)} && ${quote(runtime.exe)} -p ${quote(probe)} && ` +
            `exec ${quote(runtime.exe)} --test --test-reporter=tap ${list.map(quote).join(' ')}`)}`,
      ].join('\n');
      const result = run('unshare', ['--mount', '--propagation', 'private', '--fork', 'sh', '-c', script], { timeout: 20 * MINUTES });
      const glibc = run('chroot', [chroot, '/usr/bin/ldd', '--version']).output.split('\n')[0].replace(/^ldd /, '');
      const count = summary(result.output);
      const loaded = result.output.match(/^native: (.*)$/m)?.[1] ?? 'no native binary loaded';
      return { ok: result.status === 0 && count.fail === 0 && loaded === 'prebuilds/linux-x64/argonite.node',
        line: `${runtime.spec.replace(/(.)@.*$/, '$1')}@${runtime.version} on ${glibc}, ${loaded}: ${count.line}`,
        output: result.output };
    },
  };
}

// The tarball installed by npm 11, pnpm 10 and 12, Yarn 4 (Plug'n'Play) and Bun, with the
// bundles of each layout (test/platforms/layouts.test.js).
const layouts = {
  name: 'layouts',
  run() {
    const result = run(process.execPath, ['--test', '--test-reporter=tap', path.join(root, 'test', 'platforms', 'layouts.test.js')], { timeout: 60 * MINUTES });
    const count = summary(result.output);
    return { ok: result.status === 0 && count.fail === 0, line: count.line, output: result.output };
  },
};

const fast = [
  jsPart('node18'), jsPart('node20'), jsPart('node22'), jsPart('node24'),
  // The README's snippets expect Node's console formatting (Bun quotes strings in arrays its way).
  jsPart('bun', allJs().filter((f) => f !== 'readme.test.js')), jsPart('deno', CORE),
  packedPart('packed-x64', ['node18', 'node20', 'node22', 'node24', 'bun', 'deno']),
];
const emulated = [
  prebuildAll,
  nativeCross('win64'), nativeCross('win32'), nativeCross('ppc64le'), nativeCross('s390x'),
  // The 32-bit processes also meet the sizes beyond one object (address_space).
  jsPart('node20-arm64', CORE, 'stage'), jsPart('node22-arm64', CORE, 'stage'),
  jsPart('node20-arm', [...CORE, 'address_space.test.js'], 'stage'),
  jsPart('node22-win', CORE, 'stage'), jsPart('node22-win-x86', [...CORE, 'address_space.test.js'], 'stage'),
  // POWER and IBM Z: also what the WebAssembly build does there (no Wasm SIMD; big-endian).
  ...['node18-ppc64', 'node20-ppc64', 'node18-s390x', 'node20-s390x'].map((name) => jsPart(name, [...CORE, 'wasm_hosts.test.js'], 'stage')),
  packedPart('packed-emulated', ['node20-arm64', 'node22-arm64', 'node20-arm', 'node22-win', 'node22-win:renamed',
    'node18-ppc64', 'node20-ppc64', 'node18-s390x', 'node20-s390x', 'node22-win-x86']),
  crossCheckPart('cross-check', ['node20-s390x', 'node20-ppc64', 'node22-win-x86']),
  bullseyePart('node18'), bullseyePart('node20'),
  // musl: Bun's musl builds, as no Node for musl runs here (scripts/musl-host.sh).
  jsPart('bun-musl', allJs().filter((f) => !CHECKOUT.includes(f)), 'stage'), jsPart('bun-musl-arm64', CORE, 'stage'),
  packedPart('packed-musl', ['bun-musl', 'bun-musl-arm64']),
  layouts,
];

if (require.main === module) {
  const argv = process.argv.slice(2);
  const parts = argv.includes('--fast') ? fast : argv.includes('--emulated') ? emulated : [...fast, ...emulated];
  const onlyAt = argv.indexOf('--only');
  const only = onlyAt >= 0 ? new Set(argv[onlyAt + 1].split(',')) : null;
  if (argv.includes('--list')) {
    for (const part of parts) console.log(part.name);
    process.exit(0);
  }
  const table = [];
  let failed = 0;
  for (const part of parts) {
    if (only && !only.has(part.name)) continue;
    console.log(`\n== ${part.name}`);
    const started = Date.now();
    let result;
    try {
      result = part.run();
    } catch (error) {
      result = { ok: false, line: error.message, output: '' };
    }
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    if (!result.ok) {
      failed++;
      console.log(failureText(result.output));
    }
    console.log(`${part.name}: ${result.ok ? 'ok' : 'FAILED'} in ${seconds} s: ${result.line}`);
    table.push(`${result.ok ? 'ok    ' : 'FAILED'} ${part.name.padEnd(18)} ${seconds.padStart(6)} s  ${result.line}`);
  }
  console.log(`\n${table.join('\n')}\nplatform parts: ${table.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}
