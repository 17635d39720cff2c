// The play page in a real browser against the real host: Debian's chromium,
// headless, driven by playwright-core. A player signs up, plays, reloads the
// page and finds the same screen, signs out in another tab and back in, then
// quits and reads the score list.
//
//   node play_test.js --server GROLT_SERVER --grolt GROLT --web WEB_FOLDER
//
// The browser is `chromium` on the PATH, or the one GROLT_CHROMIUM names.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {
  argument, loadPlaywright, startHost, stopHost, startBrowser, EVENT_TIMEOUT_MS, PASSWORD,
} = require('./support');

const PLAYER = 'Browser_Player';
// Thirty moves about the first room; walls and doors just stop them.
const THIRTY_KEYS = 'hhhjjjkkkllllyyubbnnhjklhjklhj';
// Texts the game shows while it waits for a particular key.
const PROMPTS = [
  { text: '--More--', key: ' ' },
  { text: '--Press space to continue--', key: ' ' },
  { text: '[Press return to continue]', key: '\r' },
];
const STATUS_LINE = /Level: *\d+ +Gold: *\d+ +Hp: *\d+\(\d+\) +Str: *\d+\(\d+\) +Ac: *-?\d+ +Exp: *\d+\/\d+/;

// What the page shows: the terminal's rows without trailing blanks, the
// connection's state, and both as one string to notice a change by.
function readPage(page) {
  return page.evaluate(function () {
    const rows = document.querySelector('#terminal .xterm-rows');
    const connection = document.getElementById('connection').textContent;
    return {
      raw: (rows ? rows.textContent : '') + '\n' + connection,
      connection,
      rows: rows ? Array.from(rows.children, function (row) {
        return row.textContent.replace(/\u00a0/g, ' ').trimEnd();
      }) : [],
    };
  });
}

// Waits until what the page shows passes `test`, looking again each time
// the terminal or the connection's state changes.
async function waitForPage(page, what, test) {
  const deadline = Date.now() + EVENT_TIMEOUT_MS;
  for (;;) {
    const shown = await readPage(page);
    if (test(shown)) {
      return shown;
    }
    try {
      await page.waitForFunction(function (old) {
        const rows = document.querySelector('#terminal .xterm-rows');
        return (rows ? rows.textContent : '') + '\n' + document.getElementById('connection').textContent !== old;
      }, shown.raw, { timeout: Math.max(1, deadline - Date.now()), polling: 'raf' });
    } catch {
      throw new Error('the page never showed ' + what + '; it shows (' + shown.connection + '):\n' +
                      shown.rows.join('\n'));
    }
  }
}

function showsText(rows, text) {
  return rows.some(function (row) { return row.includes(text); });
}

function screenShows(page, text) {
  return waitForPage(page, JSON.stringify(text), function (shown) { return showsText(shown.rows, text); });
}

function connectionSays(page, text) {
  return waitForPage(page, 'the state "' + text + '"', function (shown) {
    return shown.connection.startsWith(text);
  });
}

function gameEnded(shown) {
  return shown.connection.startsWith('the game has ended');
}

// Types into the terminal as a player does: the keys go to xterm.js's own
// input, and from there through play.js to the host.
async function typeKeys(page, keys) {
  for (const key of keys) {
    if (key === '\r') {
      await page.keyboard.press('Enter');
    } else {
      await page.keyboard.type(key);
    }
  }
}

function promptOn(rows) {
  return PROMPTS.find(function (prompt) { return showsText(rows, prompt.text); });
}

// Waits for `done`, a prompt or the game's end; answers a prompt and waits
// for its answer to show. Resolves with what the page shows once `done` is
// there or the game has ended, else (a prompt answered) with null.
async function answerOnePrompt(page, done) {
  const shown = await waitForPage(page, JSON.stringify(done) + ' or a prompt', function (now) {
    return showsText(now.rows, done) || promptOn(now.rows) !== undefined || gameEnded(now);
  });
  if (showsText(shown.rows, done) || gameEnded(shown)) {
    return shown;
  }
  const prompt = promptOn(shown.rows);
  await typeKeys(page, prompt.key);
  await waitForPage(page, 'an answer to ' + prompt.text, function (now) { return now.raw !== shown.raw; });
  return null;
}

// Answers what the game asks until `done` shows or the game has ended.
async function answerPromptsUntil(page, done, limit) {
  for (let answered = 0; answered <= limit; ++answered) {
    const shown = await answerOnePrompt(page, done);
    if (shown) {
      return shown;
    }
  }
  throw new Error('more than ' + limit + ' prompts before ' + JSON.stringify(done));
}

// Types `key` until `done` shows or the game has ended: a --More-- swallows
// the key typed at it, so after each prompt answered the key is typed again.
async function typeUntil(page, key, done, limit) {
  for (let tries = 0; tries <= limit; ++tries) {
    await typeKeys(page, key);
    const shown = await answerOnePrompt(page, done);
    if (shown) {
      return shown;
    }
  }
  throw new Error('more than ' + limit + ' prompts before ' + JSON.stringify(done));
}

// Thirty keys of play in the game the page shows. The dungeon is new each
// time, and a monster met on the way may kill the player: then the game has
// ended, and the player plays again (a new game) up to a few times.
async function playThirtyKeys(page) {
  for (let game = 1; game <= 3; ++game) {
    await connectionSays(page, 'connected');
    await waitForPage(page, 'the status line', function (shown) { return STATUS_LINE.test(shown.rows.join('\n')); });
    await typeKeys(page, THIRTY_KEYS);
    // The game takes keys in order: once it answers "v" with its version,
    // every move before it has been played.
    const shown = await typeUntil(page, 'v', 'Grolt version', 20);
    if (!gameEnded(shown)) {
      return shown.rows;
    }
    console.error('game ' + game + ' ended in its first thirty keys:\n' + shown.rows.join('\n'));
    await Promise.all([page.waitForNavigation(), page.click('#connection a')]);
  }
  throw new Error('three games ended in their first thirty keys');
}

test('a player signs up, plays in the browser, reloads to the same screen and quits to the score list',
     { timeout: 10 * EVENT_TIMEOUT_MS }, async function () {
  const playwright = loadPlaywright(argument('--web'));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'grolt-browser-'));
  const started = await startHost(folder);
  let browser = null;
  let stopped = null;
  try {
    browser = await startBrowser(playwright, folder, { width: 1280, height: 800 });
    const page = browser.pages()[0] || await browser.newPage();
    const faults = [];
    page.on('pageerror', function (error) { faults.push('page error: ' + error.message); });
    page.on('console', function (message) {
      if (message.type() === 'error' && /Content Security Policy|Refused to/.test(message.text())) {
        faults.push('console: ' + message.text());
      }
    });

    // Sign up: the host answers with the cookie and sends the new player to
    // the play page, which comes under the host's content policy: xterm.js
    // must draw the game with no inline script.
    await page.goto(started.address + '/signup');
    await page.fill('input[name="name"]', PLAYER);
    await page.fill('input[name="password"]', PASSWORD);
    const [answer] = await Promise.all([page.waitForNavigation(),
                                        page.click('form[action="/signup"] button[type="submit"]')]);
    assert.equal(new URL(page.url()).pathname, '/play', 'signed up and sent to play');
    assert.equal(answer.status(), 200);
    assert.match(answer.headers()['content-security-policy'] || '', /script-src 'self'/);
    const played = await playThirtyKeys(page);
    assert.match(played.join('\n'), STATUS_LINE, 'the status line is in the page');
    assert.ok(showsText(played, '@'), 'the player is on the map:\n' + played.join('\n'));
    assert.ok(played.some(function (row) { return /--|\|\./.test(row); }), 'a room is on the map:\n' + played.join('\n'));

    // A reload is a new page and a new socket: the host repaints the game
    // as it is.
    await page.reload();
    await connectionSays(page, 'connected');
    await waitForPage(page, 'the screen from before the reload:\n' + played.join('\n') + '\n', function (shown) {
      return shown.rows.join('\n') === played.join('\n');
    });

    // Signing out in another tab ends this tab's part too; signing in
    // again finds the game as it was.
    const other = await browser.newPage();
    await other.goto(started.address + '/password');
    await Promise.all([other.waitForNavigation(), other.click('form[action="/signout"] button[type="submit"]')]);
    await other.close();
    await connectionSays(page, 'signed out');
    assert.equal(await page.locator('#connection a').getAttribute('href'), '/signin');
    await page.click('#connection a');
    await page.fill('input[name="name"]', PLAYER);
    await page.fill('input[name="password"]', PASSWORD);
    await Promise.all([page.waitForNavigation(), page.click('form[action="/signin"] button[type="submit"]')]);
    await connectionSays(page, 'connected');
    await waitForPage(page, 'the screen from before signing out:\n' + played.join('\n') + '\n', function (shown) {
      return shown.rows.join('\n') === played.join('\n');
    });

    // Quitting: the question, then the ending's screens, then the score list
    // the game prints as it leaves.
    await typeUntil(page, 'Q', 'Really quit?', 5);
    await typeKeys(page, 'y');
    await answerPromptsUntil(page, 'Top Ten Groltists:', 10);
    await connectionSays(page, 'the game has ended');
    await screenShows(page, 'Top Ten Groltists:');
    await screenShows(page, 'Rank    Score   Name');
    assert.equal(await page.locator('#connection a').getAttribute('href'), '/play');

    const playerFolder = path.join(started.data, 'players', PLAYER);
    const kept = fs.readdirSync(playerFolder);
    assert.ok(kept.some(function (name) { return /^grolt-.*\.rec$/.test(name); }), 'a recording in ' + kept);
    assert.ok(kept.some(function (name) { return /\.txt$/.test(name); }), "the ending's record in " + kept);
    assert.ok(!kept.includes('grolt52.sav'), 'no save after an ending');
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
