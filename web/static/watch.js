// The watch page: a read-only terminal (xterm.js) that shows another
// player's game. The host sends the whole screen at once, then every
// change; nothing typed here is sent.
'use strict';

(function () {
  const READABLE_FONT_PX = 14;
  const SMALLEST_FONT_PX = 4;
  const RECONNECT_WAITS = [1, 2, 4, 8, 16, 30];

  const terminalElement = document.getElementById('terminal');
  const connectionElement = document.getElementById('connection');
  const watchersElement = document.getElementById('watchers');
  const player = terminalElement.dataset.player;

  const terminal = new Terminal({
    cols: 80,
    rows: 24,
    fontSize: READABLE_FONT_PX,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", monospace',
    scrollback: 0,
    cursorBlink: false,
    disableStdin: true,
  });

  let socket = null;
  let failedTries = 0;
  let finished = false;
  let reconnectTimer = null;

  function link(href, text) {
    const element = document.createElement('a');
    element.href = href;
    element.textContent = text;
    return element;
  }

  function showState(text, ...links) {
    connectionElement.textContent = text;
    for (const element of links) {
      connectionElement.append(' ', element);
    }
  }

  function showWatchers(count) {
    watchersElement.textContent = count === 1 ? '1 person watching' : count + ' people watching';
  }

  // The screen's font is chosen so that the game's screen fills the room.
  function scaleToWindow() {
    const screen = terminalElement.querySelector('.xterm-screen');
    if (!screen) {
      return;
    }
    const box = terminalElement.getBoundingClientRect();
    const roomWidth = Math.max(1, terminalElement.clientWidth);
    const roomHeight = Math.max(1, window.innerHeight - box.top - 80);
    let font = terminal.options.fontSize;
    const drawn = screen.getBoundingClientRect();
    const fit = Math.min(roomWidth / drawn.width, roomHeight / drawn.height);
    font = Math.max(SMALLEST_FONT_PX, Math.floor(font * fit * 2) / 2);
    terminal.options.fontSize = font;
    for (let step = 0; step < 8 && font > SMALLEST_FONT_PX; ++step) {
      const now = screen.getBoundingClientRect();
      if (now.width <= roomWidth && now.height <= roomHeight) {
        break;
      }
      font -= 0.5;
      terminal.options.fontSize = font;
    }
  }

  function finish(text, ...links) {
    finished = true;
    showState(text, ...links);
    if (socket) {
      const closing = socket;
      socket = null;
      closing.close(1000);
    }
  }

  function handleHostText(text) {
    const [word, ...rest] = text.split(' ');
    if (word === 'size') {
      const columns = parseInt(rest[0], 10);
      const lines = parseInt(rest[1], 10);
      if (columns > 0 && lines > 0) {
        terminal.resize(columns, lines);
        scaleToWindow();
      }
    } else if (word === 'watchers') {
      showWatchers(parseInt(rest[0], 10) || 0);
    } else if (word === 'state') {
      const state = rest[0];
      const detail = rest.slice(1).join(' ');
      if (state === 'playing') {
        failedTries = 0;
        showState('watching ' + player + ' (keys typed here go nowhere)');
      } else if (state === 'ended') {
        finish('the game has ended:', link('/players/' + player + '/games/latest', 'its record and recording'),
               link('/', 'the lobby'));
      } else if (state === 'saved') {
        finish('the game was saved; it goes on when ' + player + ' comes back.', link('/', 'the lobby'));
      } else if (state === 'none') {
        finish(player + ' has no game in progress.', link('/players/' + player, player + '\'s games'),
               link('/', 'the lobby'));
      } else if (state === 'error') {
        finish('the game could not go on (' + detail + ').', link('/', 'the lobby'));
      }
    }
  }

  function connect() {
    reconnectTimer = null;
    const scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
    const current = new WebSocket(scheme + '//' + window.location.host + '/watch/' +
                                  encodeURIComponent(player) + '/socket');
    current.binaryType = 'arraybuffer';
    socket = current;
    showState('connecting');
    current.addEventListener('message', function (event) {
      if (typeof event.data === 'string') {
        handleHostText(event.data);
      } else {
        terminal.write(new Uint8Array(event.data));
      }
    });
    current.addEventListener('close', function () {
      if (socket !== current) {
        return;
      }
      socket = null;
      if (!finished) {
        const wait = RECONNECT_WAITS[Math.min(failedTries, RECONNECT_WAITS.length - 1)];
        failedTries += 1;
        showState('reconnecting in ' + wait + ' s');
        reconnectTimer = window.setTimeout(connect, wait * 1000);
      }
    });
  }

  terminal.open(terminalElement);
  scaleToWindow();
  window.addEventListener('resize', scaleToWindow);
  connect();
})();
