// The archive's game page: the game's recording played by asciinema-player
// from the host's asciicast of it. The speed, pause and scrubbing are the
// player's own. The state of the playback is kept on the element
// (data-state: "loading", "playing", "paused", "ended", "failed"), for the
// page's style and its tests.
'use strict';

(function () {
  const castElement = document.getElementById('cast');
  if (castElement === null || typeof AsciinemaPlayer === 'undefined') return;

  castElement.dataset.state = 'loading';
  const player = AsciinemaPlayer.create(castElement.dataset.cast, castElement, {
    fit: 'width',
    preload: true,
    // A game's pauses while the player thought are kept, but none longer
    // than this many seconds.
    idleTimeLimit: 3,
    terminalFontFamily: '"DejaVu Sans Mono", "Liberation Mono", monospace',
  });
  for (const state of ['playing', 'pause', 'ended']) {
    player.addEventListener(state, () => {
      castElement.dataset.state = state === 'pause' ? 'paused' : state;
    });
  }
  player.addEventListener('error', () => {
    castElement.dataset.state = 'failed';
  });
})();
