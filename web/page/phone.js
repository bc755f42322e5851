// What a phone needs of the page besides the game: the screen kept awake while a run is played
// (a tilt game is played without touching the screen, so the phone's screen timeout would dim
// and lock it mid-run), and full screen from the first tap.
(function() {
  'use strict';

  // ---- awake -------------------------------------------------------------------------------------
  // The game (web/WakeLock.cpp) says when it wants the screen awake: while a run is in play in a
  // visible tab, not paused. A browser without the Screen Wake Lock API plays on without it; one
  // that refuses (battery saver, no permission) is asked again at the next change.
  var awake = Module.tcAwake = {
    wanted: false,
    held: false,       // a lock is held now
    requests: 0,       // asked for, for tests
    releases: 0
  };
  var sentinel = null, asking = false;

  function follow() {
    var api = navigator.wakeLock;
    if (awake.wanted && !sentinel && !asking && api && document.visibilityState == 'visible') {
      asking = true;
      awake.requests++;
      api.request('screen').then(function(lock) {
        asking = false;
        sentinel = lock;
        awake.held = true;
        lock.addEventListener('release', function() {  // by us, or by the browser (tab hidden)
          if (sentinel === lock) { sentinel = null; awake.held = false; }
        });
        follow();  // no longer wanted meanwhile
      }, function(e) {
        asking = false;
        console.info('page: the screen may dim while playing (' + (e.message || e) + ')');
      });
    } else if (!awake.wanted && sentinel) {
      var lock = sentinel;
      sentinel = null;
      awake.held = false;
      awake.releases++;
      lock.release().catch(function() {});
    }
  }

  awake.set = function(on) {
    awake.wanted = !!on;
    follow();
  };
  document.addEventListener('visibilitychange', follow);

  // ---- full screen ---------------------------------------------------------------------------------
  // On a phone's browser the address and tool bars take a tenth of a portrait screen, and the page
  // scrolls them away only on a swipe the game never lets through: the first tap takes the page to
  // full screen and locks it to portrait where the browser allows (Chrome on Android; Safari on an
  // iPhone has no full screen for pages, and keeps its bars). Desktop browsers (a mouse, not a
  // touch screen) and an installed app (already full screen) are left as they are; a player who
  // leaves full screen stays out of it.
  var phone = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  var installed = window.matchMedia && (window.matchMedia('(display-mode: fullscreen)').matches ||
                                        window.matchMedia('(display-mode: standalone)').matches) ||
                  navigator.standalone === true;
  var root = document.documentElement;
  Module.tcFullScreen = {phone: phone, installed: installed, asked: false};
  function firstTap() {
    window.removeEventListener('touchend', firstTap, true);
    if (!phone || installed || !root.requestFullscreen || document.fullscreenElement) return;
    Module.tcFullScreen.asked = true;
    root.requestFullscreen({navigationUI: 'hide'}).then(function() {
      if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('portrait');
    }).catch(function() {});  // not allowed here: the page plays as it is
  }
  window.addEventListener('touchend', firstTap, true);
})();
