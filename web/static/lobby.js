// The lobby on the front page: the host pushes the games in progress and
// the last games that ended over a WebSocket, and the page redraws its two
// tables from them. Without this script the page shows the lists as they
// were when it was made.
'use strict';

(function () {
  const RECONNECT_WAITS = [1, 2, 4, 8, 16, 30];

  const gamesBody = document.querySelector('#games tbody');
  const endedBody = document.querySelector('#ended tbody');
  const noGames = document.getElementById('no-games');
  const noEnded = document.getElementById('no-ended');
  let games = [];
  let receivedAt = 0;
  let failedTries = 0;

  function sinceText(seconds) {
    seconds = Math.max(0, Math.floor(seconds));
    if (seconds < 60) {
      return seconds + ' s';
    }
    const minutes = Math.floor(seconds / 60);
    if (minutes < 60) {
      return minutes + ' min';
    }
    return Math.floor(minutes / 60) + ' h' + (minutes % 60 ? ' ' + (minutes % 60) + ' min' : '');
  }

  function cell(row, text) {
    const element = row.insertCell();
    element.textContent = text === null || text === undefined ? '' : String(text);
    return element;
  }

  function linkCell(row, href, text) {
    const element = row.insertCell();
    const link = document.createElement('a');
    link.href = href;
    link.textContent = text;
    element.append(link);
    return element;
  }

  function lastKeyText(game) {
    return sinceText(game.idle_seconds + (Date.now() - receivedAt) / 1000) + ' ago';
  }

  function showGames() {
    gamesBody.replaceChildren();
    for (const game of games) {
      const row = gamesBody.insertRow();
      row.dataset.watch = game.watch;
      linkCell(row, game.watch, game.name);
      cell(row, game.level);
      cell(row, game.gold);
      cell(row, game.hp === null ? '' : game.hp + '(' + game.hp_max + ')');
      cell(row, lastKeyText(game)).className = 'last-key';
      cell(row, game.watchers);
    }
    noGames.hidden = games.length > 0;
  }

  function showEnded(ended) {
    endedBody.replaceChildren();
    for (const game of ended) {
      const row = endedBody.insertRow();
      linkCell(row, game.archive, game.player);
      cell(row, game.ended_text);
      if (game.link) {
        linkCell(row, game.link, game.result);
      } else {
        cell(row, game.result);
      }
      cell(row, game.level);
      cell(row, game.gold);
    }
    noEnded.hidden = ended.length > 0;
  }

  // The time since each game's last key goes on between the host's news.
  function tick() {
    const cells = gamesBody.querySelectorAll('.last-key');
    games.forEach(function (game, index) {
      if (cells[index]) {
        cells[index].textContent = lastKeyText(game);
      }
    });
  }

  function connect() {
    const scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
    const socket = new WebSocket(scheme + '//' + window.location.host + '/lobby/socket');
    socket.addEventListener('message', function (event) {
      let lists;
      try {
        lists = JSON.parse(event.data);
      } catch (error) {
        return;
      }
      failedTries = 0;
      receivedAt = Date.now();
      games = lists.games || [];
      showGames();
      showEnded(lists.ended || []);
    });
    socket.addEventListener('close', function () {
      const wait = RECONNECT_WAITS[Math.min(failedTries, RECONNECT_WAITS.length - 1)];
      failedTries += 1;
      window.setTimeout(connect, wait * 1000);
    });
  }

  // A click anywhere on a game's row opens its watch page.
  gamesBody.addEventListener('click', function (event) {
    const row = event.target.closest('tr');
    if (row && row.dataset.watch && !event.target.closest('a')) {
      window.location.href = row.dataset.watch;
    }
  });

  window.setInterval(tick, 1000);
  connect();
})();
