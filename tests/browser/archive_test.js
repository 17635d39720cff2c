// The score board and the archive in a real browser against the real host:
// Debian's chromium, headless, driven by playwright-core. A player plays a
// game to its quit; the score board lists the player and links to the
// archive, whose page plays the game's recording in asciinema-player to the
// game's last screen, under the host's content policy.
//
//   node archive_test.js --server GROLT_SERVER --grolt GROLT --web WEB_FOLDER
//
// The browser is `chromium` on the PATH, or the one GROLT_CHROMIUM names.
// With GROLT_SCREENSHOTS=FOLDER the pages are also kept there as pictures.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {
  argument, loadPlaywright, startHost, stopHost, startBrowser, EVENT_TIMEOUT_MS, PASSWORD,
} = require('./support');

const PLAYER = 'Archive_Player';
// The host scrambles its files with this key, so the test can write the
// shared score file as the game writes it.
const FILE_KEY = 'k3y-of-the-tests-f0rty-characters-long!!';
const PROMPTS = [
  { text: '--More--', key: 'Space' },
  { text: '--Press space to continue--', key: 'Space' },
  { text: '[Press return to continue]', key: 'Enter' },
];

async function startKeyedHost(folder) {
  const keyFile = path.join(folder, 'file-key');
  fs.writeFileSync(keyFile, FILE_KEY + '\n');
  return startHost(folder, ['--file-key-file', keyFile]);
}

// The shared score file as the game writes it: ten entries of an 80-byte
// name and a 100-byte line " ending user cause points depth \n", each
// scrambled on its own with the file key.
function writeScoreFile(file, entries) {
  const parts = [];
  for (let place = 0; place < 10; ++place) {
    const entry = entries[place] || { name: '', points: 0, ending: 0, cause: 0, depth: 0 };
    const name = Buffer.alloc(80);
    name.write(entry.name, 'latin1');
    const line = Buffer.alloc(100);
    line.write(' ' + [entry.ending, 42, entry.cause, entry.points, entry.depth].join(' ') + ' \n', 'latin1');
    for (const part of [name, line]) {
      for (let i = 0; i < part.length; ++i) {
        part[i] ^= FILE_KEY.charCodeAt(i % FILE_KEY.length);
      }
      parts.push(part);
    }
  }
  fs.writeFileSync(file, Buffer.concat(parts));
}

// The play page's terminal rows without trailing blanks, and the
// connection's state in words.
function playPage(page) {
  return page.evaluate(function () {
    const rows = document.querySelector('#terminal .xterm-rows');
    return {
      rows: rows ? Array.from(rows.children, function (row) {
        return row.textContent.replace(/\u00a0/g, ' ').trimEnd();
      }) : [],
      said: document.getElementById('connection').textContent,
    };
  });
}

// Waits until the play page passes `check`, looking again each time its
// terminal or its state changes.
async function waitForPlayPage(page, what, check) {
  const deadline = Date.now() + EVENT_TIMEOUT_MS;
  for (;;) {
    const shown = await playPage(page);
    if (check(shown.rows, shown.said)) {
      return shown;
    }
    try {
      await page.waitForFunction(function (before) {
        const rows = document.querySelector('#terminal .xterm-rows');
        return (rows ? rows.textContent : '') + '\n' + document.getElementById('connection').textContent !== before;
      }, shown.rows.join('') + '\n' + shown.said, { timeout: Math.max(1, deadline - Date.now()), polling: 'raf' });
    } catch {
      throw new Error('the play page never showed ' + what + ' (' + shown.said + '):\n' + shown.rows.join('\n'));
    }
  }
}

function shows(rows, text) {
  return rows.some(function (row) { return row.includes(text); });
}

// Quits the game the play page shows, answering what the game asks on the
// way to its end.
async function quitTheGame(page) {
  await waitForPlayPage(page, 'the status line', function (rows) { return shows(rows, 'Level:'); });
  await page.keyboard.type('Q');
  await waitForPlayPage(page, 'the quit question', function (rows) { return shows(rows, 'Really quit?'); });
  await page.keyboard.type('y');
  for (let answered = 0; answered < 10; ++answered) {
    const shown = await waitForPlayPage(page, 'a prompt or the end', function (rows, said) {
      return said.startsWith('the game has ended') || PROMPTS.some(function (prompt) { return shows(rows, prompt.text); });
    });
    if (shown.said.startsWith('the game has ended')) {
      return;
    }
    const prompt = PROMPTS.find(function (one) { return shows(shown.rows, one.text); });
    await page.keyboard.press(prompt.key);
    await waitForPlayPage(page, 'an answer to ' + prompt.text, function (rows, said) {
      return rows.join('\n') !== shown.rows.join('\n') || said !== shown.said;
    });
  }
  throw new Error('the game asked more than ten times before it ended');
}

async function keepPicture(page, name) {
  if (process.env.GROLT_SCREENSHOTS) {
    fs.mkdirSync(process.env.GROLT_SCREENSHOTS, { recursive: true });
    await page.screenshot({ path: path.join(process.env.GROLT_SCREENSHOTS, name + '.png'), fullPage: true });
  }
}

test('a finished game is on the score board and in the archive, and its recording plays to its last screen',
     { timeout: 10 * EVENT_TIMEOUT_MS }, async function () {
  const playwright = loadPlaywright(argument('--web'));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'grolt-archive-browser-'));
  const started = await startKeyedHost(folder);
  let browser = null;
  let stopped = null;
  try {
    browser = await startBrowser(playwright, folder, { width: 1280, height: 900 });
    const page = browser.pages()[0] || await browser.newPage();
    const faults = [];
    page.on('pageerror', function (error) { faults.push('page error: ' + error.message); });
    page.on('console', function (message) {
      if (message.type() === 'error' && /Content Security Policy|Refused to|WebAssembly/.test(message.text())) {
        faults.push('console: ' + message.text());
      }
    });
    // Every file the pages ask for is there (the browser's own icon aside).
    page.on('response', function (response) {
      if (response.status() >= 400 && new URL(response.url()).pathname !== '/favicon.ico') {
        faults.push(response.status() + ' for ' + response.url());
      }
    });

    await page.goto(started.address + '/signup');
    await page.fill('input[name="name"]', PLAYER);
    await page.fill('input[name="password"]', PASSWORD);
    await Promise.all([page.waitForNavigation(), page.click('form[action="/signup"] button[type="submit"]')]);
    assert.equal(new URL(page.url()).pathname, '/play');
    await quitTheGame(page);

    // A quit with no gold never enters the game's list, so the list holds
    // this player's earlier death, written as the game writes it.
    writeScoreFile(path.join(started.data, 'scores', 'grolt52.scr'), [
      { name: PLAYER, points: 150, ending: 0, cause: 'B'.charCodeAt(0), depth: 3 },
      { name: '<script>alert(1)</script>', points: 12, ending: 1, cause: 0, depth: 1 },
    ]);
    const board = await page.goto(started.address + '/scores');
    assert.equal(board.status(), 200);
    const rows = await page.locator('table.scores tbody tr').allTextContents();
    assert.equal(rows.length, 2, rows.join('\n'));
    assert.match(rows[0], new RegExp('^1' + PLAYER + '150killed on level 3 by a bat3$'));
    assert.match(rows[1], /^2<script>alert\(1\)<\/script>12quit on level 11$/, 'the name shows as text');
    await keepPicture(page, 'scores');

    // The board links to the player's archive, whose newest game is the quit.
    await Promise.all([page.waitForNavigation(), page.click('table.scores a[href="/players/' + PLAYER + '"]')]);
    const games = await page.locator('table.games tbody tr').allTextContents();
    assert.equal(games.length, 1, games.join('\n'));
    assert.match(games[0], /UTCquit10Hide$/);
    await keepPicture(page, 'archive');
    await Promise.all([page.waitForNavigation(), page.click('table.games tbody a')]);
    assert.match(await page.locator('pre.record').textContent(), new RegExp('^Grolt: the record of a game\\n\\nName: ' + PLAYER));

    // The recording plays in the page: started by its own button, it runs
    // to its end and stays on the game's last screen.
    const cast = page.locator('#cast');
    await page.waitForSelector('#cast .ap-player', { timeout: EVENT_TIMEOUT_MS });
    await page.click('#cast .ap-player');
    await page.waitForFunction(() => document.getElementById('cast').dataset.state === 'ended',
                               null, { timeout: EVENT_TIMEOUT_MS });
    const lastScreen = await cast.locator('.ap-term').textContent();
    assert.match(lastScreen, /You quit with 0 gold pieces/);
    await keepPicture(page, 'recording');
    assert.deepEqual(faults, []);
  } catch (error) {
    console.error('the host said:\n' + started.output());
    throw error;
  } finally {
    if (browser) {
      await browser.close();
    }
    stopped = await stopHost(started);
    fs.rmSync(folder, { recursive: true, force: true });
  }
  const [code, signal] = stopped;
  assert.equal(signal, null, 'the host stopped by ' + signal + ':\n' + started.output());
  assert.equal(code, 0, 'the host exited with ' + code + ':\n' + started.output());
});
