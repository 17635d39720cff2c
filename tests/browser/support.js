// What the browser tests share: their command line, Debian's chromium driven
// by playwright-core, and the real host on a port of the kernel's choosing.
//
//   node TEST.js --server GROLT_SERVER --grolt GROLT --web WEB_FOLDER
//
// The browser is `chromium` on the PATH, or the one GROLT_CHROMIUM names.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { once } = require('node:events');

// A path given on the command line, made absolute: the host starts each
// game in the player's folder.
function argument(name) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) {
    throw new Error('missing ' + name + ' (see the top of ' + path.basename(require.main.filename) + ')');
  }
  return path.resolve(process.argv[at + 1]);
}

function findChromium() {
  if (process.env.GROLT_CHROMIUM) {
    return process.env.GROLT_CHROMIUM;
  }
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder, 'chromium');
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error('chromium is not on the PATH (scripts/setup installs it; GROLT_CHROMIUM may name another)');
}

function loadPlaywright(webFolder) {
  const where = path.resolve(webFolder, 'node_modules', 'playwright-core');
  if (!fs.existsSync(where)) {
    throw new Error(where + ' is missing: run scripts/setup (it runs npm ci in web/)');
  }
  return require(where);
}

// The host keeping its data in FOLDER/data, with the test's own options
// after the data folder; resolves with its address once it says where it
// listens.
async function startHost(folder, options = []) {
  const data = path.join(folder, 'data');
  const host = spawn(argument('--server'), [
    '--listen', '127.0.0.1:0', '--data', data, ...options,
    '--grolt', argument('--grolt'), '--web', argument('--web'),
  ], { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  const address = await new Promise(function (resolve, reject) {
    const listen = function (chunk) {
      said += chunk;
      const found = said.match(/^grolt-server: listening on (http:\/\/127\.0\.0\.1:\d+)\/$/m);
      if (found) {
        resolve(found[1]);
      }
    };
    host.stdout.setEncoding('utf8').on('data', listen);
    host.stderr.setEncoding('utf8').on('data', listen);
    host.once('exit', function (code, signal) {
      reject(new Error('the host stopped before it listened (' + (signal || code) + '):\n' + said));
    });
  });
  return { host, address, data, output: function () { return said; } };
}

// Resolves with the host's [exit code, signal].
async function stopHost(started) {
  if (started.host.exitCode !== null || started.host.signalCode !== null) {
    return [started.host.exitCode, started.host.signalCode];
  }
  const exited = once(started.host, 'exit');
  started.host.kill('SIGTERM');
  return exited;
}

// Headless chromium; root has no sandbox to give it.
function chromiumOptions() {
  const asRoot = process.getuid?.() === 0;
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (asRoot) {
    flags.push('--no-sandbox');
  }
  return { executablePath: findChromium(), headless: true, chromiumSandbox: !asRoot, args: flags };
}

// One context with a profile of its own under FOLDER.
async function startBrowser(playwright, folder, viewport) {
  const profile = fs.mkdtempSync(path.join(folder, 'profile-'));
  return playwright.chromium.launchPersistentContext(profile, { ...chromiumOptions(), viewport });
}

// A browser that opens contexts of its own.
function launchBrowser(playwright) {
  return playwright.chromium.launch(chromiumOptions());
}

// Every wait is for an event; this only bounds how long one may take in a
// slow (sanitized) build before the test gives up.
const EVENT_TIMEOUT_MS = 60000;
// The password of the tests' accounts.
const PASSWORD = 'correct horse battery';

module.exports = {
  argument, loadPlaywright, startHost, stopHost, startBrowser, launchBrowser, EVENT_TIMEOUT_MS, PASSWORD,
};
