// One tab at a time per site. Every tab of the site shares one store (IndexedDB), and the game
// keeps its settings in memory while it plays, so two tabs playing at once would each write over
// what the other wrote. The tab that plays holds the site's lock; another tab shows, over its
// canvas, "Tavrilo Candy is open in another tab" and a "Play here" button, and starts no game.
// "Play here" asks the playing tab to give the game up: that tab stops its game, waits until
// everything it wrote is in IndexedDB, lets the lock go and shows the same message; the asking
// tab then loads the store and starts. A tab that gave the game up starts again when its own
// "Play here" is pressed (a new page, which loads what the other tab wrote).
//
// The lock is a Web Lock where the browser has them (released by the browser itself when a tab
// closes or dies); elsewhere a BroadcastChannel stands in: a tab asks whether any tab plays and
// plays when no answer comes within kAskMs (a tie between two asking tabs goes to the lower id).
// Without either, every tab plays (one console line says so).
(function() {
  'use strict';
  var NAME = 'tavrilo-candy-store';
  var PLAY_HERE = 'tavrilo-candy-play-here';  // sessionStorage: this tab's restart was "Play here"
  var kAskMs = 250, kYieldWaitMs = 3000, kClaimMs = 6000;
  var page = Module.tcPage;
  var id = Math.random().toString(36).slice(2, 10) + '-' + Date.now().toString(36);
  var locks = navigator.locks && typeof navigator.locks.request == 'function' ? navigator.locks : null;
  var channel = null;
  try { channel = typeof BroadcastChannel == 'function' ? new BroadcastChannel(NAME) : null; } catch (e) {}
  var tabs = Module.tcTabs = {
    mode: locks ? 'locks' : channel ? 'channel' : 'none',
    playing: false,      // this tab holds the lock (its game may run)
    gaveUp: false,       // this tab played and gave the game to another
    id: id
  };
  var start = null;      // starts this tab's game, once
  var releaseLock = null;
  var asking = null;     // while asking on the channel: {held, others}

  function post(message) { if (channel) channel.postMessage(message); }

  function play() {
    tabs.playing = true;
    page.gameStarting();
    var go = start;
    start = null;
    if (go) go();
  }

  function elsewhere() {
    page.showMessage('Tavrilo Candy is open in another tab', 'Play here', function() {
      if (tabs.gaveUp) {
        try { sessionStorage.setItem(PLAY_HERE, '1'); } catch (e) {}
        location.reload();
      } else {
        claim();
      }
    });
  }

  // Another tab takes the game: stop it here, let every write reach the store, then the lock.
  function giveUp() {
    if (!tabs.playing || tabs.gaveUp) return;
    tabs.gaveUp = true;
    Module.ccall('tc_page_stop', null, [], []);
    var flushed = Module.tcStore && Module.tcStore.flush ? Module.tcStore.flush() : Promise.resolve();
    flushed.catch(function() {}).then(function() {
      tabs.playing = false;
      if (releaseLock) { releaseLock(); releaseLock = null; }
      post({t: 'gone', id: id});
      elsewhere();
    });
  }

  if (channel) {
    channel.onmessage = function(event) {
      var m = event.data || {};
      if (m.t == 'yield' && m.id != id) giveUp();
      if (m.t == 'ask' && m.id != id) {
        if (tabs.playing) post({t: 'held', id: id});
        if (asking) asking.others.push(m.id);
      }
      if (m.t == 'held' && asking) asking.held = true;
    };
  }

  // ---- the Web Lock ------------------------------------------------------------------------------

  function holdLock(lock) {
    if (!lock) return elsewhere();
    return new Promise(function(resolve) {
      releaseLock = resolve;
      play();
    });
  }

  // A lock request's end in failure. Stolen by a tab whose polite request went unanswered (this
  // tab was frozen, hung, or never heard it): this tab has already lost the store and stops
  // without another write. An aborted polite request is no failure.
  function lockLost(e) {
    if (tabs.playing) {
      tabs.playing = false;
      tabs.gaveUp = true;
      releaseLock = null;
      Module.ccall('tc_page_stop', null, [], []);
      elsewhere();
    } else if (e && e.name != 'AbortError') {
      console.warn('page: the tab lock failed (' + e + ')');
    }
  }

  function lockRequest(options) {
    locks.request(NAME, options, holdLock).catch(lockLost);
  }

  // ---- the channel's stand-in --------------------------------------------------------------------

  // Resolves true when no tab answered that it plays (and no lower-id tab asked at the same time).
  function askChannel() {
    asking = {held: false, others: []};
    post({t: 'ask', id: id});
    return new Promise(function(resolve) {
      setTimeout(function() {
        var a = asking;
        asking = null;
        resolve(!a.held && a.others.every(function(other) { return other > id; }));
      }, kAskMs);
    });
  }

  // ---- taking the game ---------------------------------------------------------------------------

  function claim() {
    post({t: 'yield', id: id});
    if (locks) {
      // Waits for the playing tab to let go; one that does not answer (no channel there, or hung)
      // has the lock taken from it after kYieldWaitMs.
      var granted = false, polite = typeof AbortController == 'function' ? new AbortController() : null;
      locks.request(NAME, polite ? {signal: polite.signal} : {}, function(lock) {
        granted = true;
        return holdLock(lock);
      }).catch(lockLost);
      setTimeout(function() {
        if (granted) return;
        if (polite) polite.abort();
        lockRequest({steal: true});
      }, kYieldWaitMs);
      return;
    }
    var until = Date.now() + kClaimMs;
    (function again() {
      askChannel().then(function(free) {
        if (free || Date.now() > until) play();
        else again();
      });
    })();
  }

  // Runs startGame once this tab may play.
  tabs.acquire = function(startGame) {
    start = startGame;
    var restartedToPlay = false;
    try {
      restartedToPlay = sessionStorage.getItem(PLAY_HERE) == '1';
      sessionStorage.removeItem(PLAY_HERE);
    } catch (e) {}
    if (tabs.mode == 'none') {
      console.info('page: this browser cannot tell tabs apart; every tab plays on the same store');
      play();
    } else if (restartedToPlay) {
      claim();
    } else if (locks) {
      lockRequest({ifAvailable: true});
    } else {
      askChannel().then(function(free) { if (free) play(); else elsewhere(); });
    }
  };
})();
