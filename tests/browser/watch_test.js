// Watching in a real browser against the real host: Debian's chromium,
// headless, driven by playwright-core, with two contexts of their own. A
// player plays in one; a visitor who never signed in finds the game in the
// lobby, opens its watch page and sees each key of the player within a
// second; the lobby follows the game live, and its end.
//
//   node watch_test.js --server GROLT_SERVER --grolt GROLT --web WEB_FOLDER
//
// The browser is `chromium` on the PATH, or the one GROLT_CHROMIUM names.
// With GROLT_SCREENSHOTS=FOLDER the pages are photographed there.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {
  argument, loadPlaywright, startHost, stopHost, launchBrowser, EVENT_TIMEOUT_MS, PASSWORD,
} = require('./support');

const PLAYER = 'Watched_One';
const STATUS_LINE = /Level: *(\d+) +Gold: *(\d+) +Hp: *(\d+)\( *(\d+)\)/;

// Every fault a page reports (a script error, a refused script under the
// pages' policy) fails the test.
function watchForFaults(page, faults) {
  page.on('pageerror', function (error) { faults.push(page.url() + ': ' + error.message); });
  // A failed load is told by its answer below, with its address.
  page.on('console', function (message) {
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) {
      faults.push(page.url() + ': ' + message.text());
    }
  });
  page.on('response', function (response) {
    if (response.status() >= 400 && new URL(response.url()).pathname !== '/favicon.ico') {
      faults.push(response.url() + ': ' + response.status());
    }
  });
}

function terminalRows(page) {
  return page.evaluate(function () {
    const rows = document.querySelector('#terminal .xterm-rows');
    return rows ? Array.from(rows.children, function (row) {
      return row.textContent.replace(/\u00a0/g, ' ').trimEnd();
    }) : [];
  });
}

// Waits until the page's terminal shows the text; resolves with its rows.
async function terminalShows(page, text) {
  await page.waitForFunction(function (wanted) {
    const rows = document.querySelector('#terminal .xterm-rows');
    return rows !== null && rows.textContent.replace(/\u00a0/g, ' ').includes(wanted);
  }, text, { timeout: EVENT_TIMEOUT_MS, polling: 'raf' });
  return terminalRows(page);
}

// Waits until the page's terminal no longer shows the text.
async function terminalLacks(page, text) {
  await page.waitForFunction(function (gone) {
    const rows = document.querySelector('#terminal .xterm-rows');
    return rows !== null && !rows.textContent.replace(/\u00a0/g, ' ').includes(gone);
  }, text, { timeout: EVENT_TIMEOUT_MS, polling: 'raf' });
}

function statusLineOf(rows) {
  return rows.find(function (row) { return STATUS_LINE.test(row); });
}

async function textOf(page, selector, wanted) {
  await page.waitForFunction(function ([where, text]) {
    const element = document.querySelector(where);
    return element !== null && element.textContent.includes(text);
  }, [selector, wanted], { timeout: EVENT_TIMEOUT_MS, polling: 100 });
  return page.textContent(selector);
}

async function photograph(page, name) {
  if (process.env.GROLT_SCREENSHOTS) {
    await page.screenshot({ path: path.join(process.env.GROLT_SCREENSHOTS, name + '.png') });
  }
}

test('a visitor finds a game in the lobby, watches each key of it within a second, and sees it end',
     { timeout: 10 * EVENT_TIMEOUT_MS }, async function () {
  const playwright = loadPlaywright(argument('--web'));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'grolt-watch-browser-'));
  const started = await startHost(folder);
  let browser = null;
  try {
    browser = await launchBrowser(playwright);
    const faults = [];
    const playing = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const visiting = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const player = await playing.newPage();
    const lobby = await visiting.newPage();
    watchForFaults(player, faults);
    watchForFaults(lobby, faults);

    // The player signs up and plays.
    await player.goto(started.address + '/signup');
    await player.fill('#name', PLAYER);
    await player.fill('#password', PASSWORD);
    await Promise.all([player.waitForURL(/\/play$/), player.click('button[type=submit]:not(header *)')]);
    await textOf(player, '#connection', 'connected');
    const firstRows = await terminalShows(player, 'Level: ');
    assert.ok(statusLineOf(firstRows), firstRows.join('\n'));

    // The visitor's lobby lists the game, with the numbers of its status line.
    await lobby.goto(started.address + '/');
    const row = await textOf(lobby, '#games tbody', PLAYER);
    const [, level, gold, hp, hpMax] = statusLineOf(firstRows).match(STATUS_LINE);
    const cells = await lobby.$$eval('#games tbody tr:first-child td', function (tds) {
      return tds.map(function (td) { return td.textContent; });
    });
    assert.deepEqual(cells.slice(0, 4), [PLAYER, level, gold, hp + '(' + hpMax + ')'], row);
    await photograph(lobby, 'lobby');

    // Its row opens the watch page, which shows the player's screen.
    const watcher = await visiting.newPage();
    watchForFaults(watcher, faults);
    await watcher.goto(started.address + '/');
    await textOf(watcher, '#games tbody', PLAYER);
    await Promise.all([watcher.waitForURL(/\/watch\//), watcher.click('#games tbody tr:first-child td:nth-child(3)')]);
    assert.equal(new URL(watcher.url()).pathname, '/watch/' + PLAYER);
    await textOf(watcher, '#connection', 'watching');
    await terminalShows(watcher, 'Level: ');
    await textOf(player, '#watchers', '1 person watching');
    await textOf(lobby, '#games tbody tr:first-child td:nth-child(6)', '1');

    // Each key of the player reaches the watcher within a second.
    const times = [];
    const pack = '--Press space to continue--';
    for (const [key, shown, present] of [['v', 'version', true], ['i', pack, true], [' ', pack, false],
                                         ['?', 'you want help for', true]]) {
      const sent = Date.now();
      await player.keyboard.type(key);
      await (present ? terminalShows(watcher, shown) : terminalLacks(watcher, shown));
      times.push(Date.now() - sent);
    }
    await player.keyboard.press('Escape');
    await terminalLacks(player, 'you want help for');
    console.log('[ figures ] a key of the player shown on the watch page after (ms): ' + times.join(', '));
    for (const time of times) {
      assert.ok(time < 1000, 'a key took ' + time + ' ms to reach the watcher');
    }
    // Keys typed on the watch page go nowhere: had this Q reached the game,
    // the player's ? would have answered its question.
    await watcher.click('#terminal');
    await watcher.keyboard.type('Q');
    await player.keyboard.type('?');
    await terminalShows(player, 'you want help for');
    await player.keyboard.press('Escape');
    // A key right after the Escape would make one escape sequence with it.
    await terminalLacks(player, 'you want help for');
    await photograph(watcher, 'watch');
    await photograph(player, 'play');

    // The player quits: the watch page says so and links to the archive;
    // the lobby lists the game among the ended ones.
    await player.keyboard.type('Q');
    await terminalShows(player, 'eally quit?');
    await player.keyboard.type('y');
    for (let answered = 0; answered < 10; ++answered) {
      // The screen is looked at and then waited on from one and the same
      // reading: a change between two readings would never be waited out.
      const seen = await player.evaluate(function () {
        return document.querySelector('#terminal .xterm-rows').textContent;
      });
      const text = seen.replace(/\u00a0/g, ' ');
      if (text.includes('[Press return to continue]')) {
        await player.keyboard.press('Enter');
        break;
      }
      if (text.includes('--More--') || text.includes('--Press space to continue--')) {
        await player.keyboard.type(' ');
      }
      await player.waitForFunction(function (old) {
        const now = document.querySelector('#terminal .xterm-rows');
        return now !== null && now.textContent !== old;
      }, seen, { timeout: EVENT_TIMEOUT_MS, polling: 'raf' });
    }
    await textOf(watcher, '#connection', 'the game has ended');
    const archiveLink = await watcher.getAttribute('#connection a', 'href');
    assert.equal(archiveLink, '/players/' + PLAYER + '/games/latest');
    await textOf(lobby, '#ended tbody', PLAYER);
    await textOf(lobby, '#no-games', 'No game is in progress');
    assert.equal(await lobby.isVisible('#no-games'), true);
    await photograph(watcher, 'watch-ended');
    await photograph(lobby, 'lobby-ended');
    assert.deepEqual(faults, []);
  } finally {
    if (browser) {
      await browser.close();
    }
    await stopHost(started);
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
