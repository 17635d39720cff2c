// The play page: one terminal (xterm.js) joined to the player's game by a
// WebSocket. The host keeps the game and its screen, so this page keeps
// nothing: whenever it connects, the host sends the whole screen again.
'use strict';

(function () {
  // The game runs on 70x22 up to 80x32; the host clamps to the same.
  const MIN_COLUMNS = 70;
  const MAX_COLUMNS = 80;
  const MIN_LINES = 22;
  const MAX_LINES = 32;
  // The page asks for as many cells as fit at this size; the terminal is then
  // scaled to fill the window, larger or smaller.
  const READABLE_FONT_PX = 14;
  const SMALLEST_FONT_PX = 4;
  // Waits before each try to reconnect, in seconds; the last one repeats.
  const RECONNECT_WAITS = [1, 2, 4, 8, 16, 30];
  // The host takes at most 4096 bytes a message; a code point is at most 4.
  const KEY_CHUNK_CODE_POINTS = 1000;

  const terminalElement = document.getElementById('terminal');
  const connectionElement = document.getElementById('connection');
  const watchersElement = document.getElementById('watchers');

  const terminal = new Terminal({
    cols: MAX_COLUMNS,
    rows: MAX_LINES,
    fontSize: READABLE_FONT_PX,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", monospace',
    scrollback: 0,
    cursorBlink: false,
  });

  let socket = null;
  let sentSize = null;          // [columns, lines] last asked of the host
  let failedTries = 0;          // connections in a row that never played
  let countdownTimer = null;
  let finished = false;         // ended, taken over, full: no reconnecting

  function clamp(value, low, high) {
    return Math.min(high, Math.max(low, value));
  }

  // --- the connection's state, in words ------------------------------------

  function showState(text, action) {
    connectionElement.textContent = text;
    if (action) {
      connectionElement.append(' ', action);
    }
  }

  function button(label, onClick) {
    const element = document.createElement('button');
    element.type = 'button';
    element.textContent = label;
    element.addEventListener('click', onClick);
    return element;
  }

  function playAgainLink() {
    const link = document.createElement('a');
    link.href = '/play';
    link.textContent = 'Play again';
    return link;
  }

  function signInLink() {
    const link = document.createElement('a');
    link.href = '/signin';
    link.textContent = 'Sign in';
    return link;
  }

  function showWatchers(count) {
    if (count === 0) {
      watchersElement.textContent = '';
    } else if (count === 1) {
      watchersElement.textContent = '1 person watching';
    } else {
      watchersElement.textContent = count + ' people watching';
    }
  }

  // --- the terminal's size and scale ---------------------------------------

  function screenElement() {
    return terminalElement.querySelector('.xterm-screen');
  }

  // The room the terminal may fill: the width of its box, the height of the
  // window below its top, less what the page shows under it.
  function availableRoom() {
    const box = terminalElement.getBoundingClientRect();
    const below = document.documentElement.scrollHeight - (window.scrollY + box.bottom);
    return {
      width: Math.max(1, terminalElement.clientWidth),
      height: Math.max(1, window.innerHeight - box.top - Math.max(0, below)),
    };
  }

  // One cell's size at the terminal's current font, as xterm.js draws it.
  function cellSize() {
    const screen = screenElement().getBoundingClientRect();
    return { width: screen.width / terminal.cols, height: screen.height / terminal.rows };
  }

  // The largest screen the window holds at a readable font, within the
  // game's range.
  function wantedSize() {
    const fontNow = terminal.options.fontSize;
    const cell = cellSize();
    const scale = READABLE_FONT_PX / fontNow;
    const room = availableRoom();
    const columns = Math.floor(room.width / (cell.width * scale));
    const lines = Math.floor(room.height / (cell.height * scale));
    return [clamp(columns, MIN_COLUMNS, MAX_COLUMNS), clamp(lines, MIN_LINES, MAX_LINES)];
  }

  // Picks the font at which the terminal's screen fills the room. Cells are
  // whole device pixels, so the first guess is checked and stepped down.
  function scaleToWindow() {
    const room = availableRoom();
    const cell = cellSize();
    const fontNow = terminal.options.fontSize;
    const fit = Math.min(room.width / (cell.width * terminal.cols),
                         room.height / (cell.height * terminal.rows));
    let font = Math.max(SMALLEST_FONT_PX, Math.floor(fontNow * fit * 2) / 2);
    terminal.options.fontSize = font;
    for (let step = 0; step < 8 && font > SMALLEST_FONT_PX; ++step) {
      const screen = screenElement().getBoundingClientRect();
      if (screen.width <= room.width && screen.height <= room.height) {
        break;
      }
      font -= 0.5;
      terminal.options.fontSize = font;
    }
  }

  function sendSize() {
    const [columns, lines] = sentSize;
    send('size ' + columns + ' ' + lines);
  }

  // Fits the terminal to the screen the host is asked for, and that to the
  // window; a new size reaches the game.
  function fitToWindow() {
    const [columns, lines] = wantedSize();
    const changed = !sentSize || sentSize[0] !== columns || sentSize[1] !== lines;
    if (changed) {
      sentSize = [columns, lines];
      terminal.resize(columns, lines);
      if (socket && socket.readyState === WebSocket.OPEN) {
        sendSize();
      }
    }
    scaleToWindow();
  }

  let fitPending = false;
  function fitSoon() {
    if (!fitPending) {
      fitPending = true;
      window.requestAnimationFrame(function () {
        fitPending = false;
        fitToWindow();
      });
    }
  }

  // --- the socket -----------------------------------------------------------

  function send(text) {
    if (socket && socket.readyState === WebSocket.OPEN) {
      socket.send(text);
    }
  }

  function sendKeys(data) {
    const codePoints = Array.from(data);
    for (let start = 0; start < codePoints.length; start += KEY_CHUNK_CODE_POINTS) {
      send('key ' + codePoints.slice(start, start + KEY_CHUNK_CODE_POINTS).join(''));
    }
  }

  function handleHostText(text) {
    const space = text.indexOf(' ');
    const word = space < 0 ? text : text.slice(0, space);
    const rest = space < 0 ? '' : text.slice(space + 1);
    if (word === 'watchers') {
      showWatchers(parseInt(rest, 10) || 0);
      return;
    }
    if (word !== 'state') {
      return;
    }
    const stateSpace = rest.indexOf(' ');
    const state = stateSpace < 0 ? rest : rest.slice(0, stateSpace);
    const detail = stateSpace < 0 ? '' : rest.slice(stateSpace + 1);
    if (state === 'playing') {
      failedTries = 0;
      showState('connected');
    } else if (state === 'ended') {
      finish('the game has ended', playAgainLink());
    } else if (state === 'taken') {
      finish('this game was taken over by another window (' + detail + ')',
             button('Take it back', connectAgain));
    } else if (state === 'signedout') {
      finish('signed out', signInLink());
    } else if (state === 'full') {
      finish('the host is full', button('Try again', connectAgain));
    } else if (state === 'error') {
      finish('the game could not go on (' + detail + ')', button('Try again', connectAgain));
    }
  }

  // A state after which reconnecting by itself would do no good: the page
  // waits for the player.
  function finish(text, action) {
    finished = true;
    showState(text, action);
    if (socket) {
      const closing = socket;
      socket = null;
      closing.close(1000);
    }
  }

  function connect() {
    finished = false;
    const scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
    const current = new WebSocket(scheme + '//' + window.location.host + '/play/socket');
    current.binaryType = 'arraybuffer';
    socket = current;
    showState('connecting');
    current.addEventListener('open', function () {
      showState('connected');
      sendSize();
      terminal.focus();
    });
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
        waitThenReconnect();
      }
    });
  }

  function connectAgain() {
    if (countdownTimer) {
      window.clearInterval(countdownTimer);
      countdownTimer = null;
    }
    if (!socket) {
      connect();
    }
  }

  function waitThenReconnect() {
    let left = RECONNECT_WAITS[Math.min(failedTries, RECONNECT_WAITS.length - 1)];
    failedTries += 1;
    const showCountdown = function () {
      showState('reconnecting in ' + left + ' s', button('Reconnect now', connectAgain));
    };
    showCountdown();
    countdownTimer = window.setInterval(function () {
      left -= 1;
      if (left > 0) {
        showCountdown();
      } else {
        connectAgain();
      }
    }, 1000);
  }

  // --- start ----------------------------------------------------------------

  terminal.open(terminalElement);
  terminal.onData(sendKeys);
  fitToWindow();
  window.addEventListener('resize', fitSoon);
  terminalElement.addEventListener('click', function () { terminal.focus(); });
  connect();
})();
